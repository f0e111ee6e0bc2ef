#pragma once
// Drives the menu of one headless game the way a player's finger would: taps
// and typing on named widgets, frames stepped at the pace of real time (the
// server answers in real time), and the bots' error result line.

#include <functional>
#include <optional>
#include <string>

#include "apps/vorkan/game_app.h"
#include "platform/cloud/auth_service.h"
#include "platform/engine/world.h"

class Database;

namespace app {

inline constexpr double kOverlaySeconds = 15;  // longest wait for the loading overlay to go
inline constexpr int kFramesPerAction = 3;     // frames stepped after each tap or typing

// What a tap or typing makes sure of before it reaches the widget.
enum class TapCheck {
  kNone,     // the widget exists
  kCovered,  // nothing else takes input at its centre (the covering widget is named)
  kShown,    // it is shown and nothing else takes input at its centre (named by its path)
};

class MenuDriver {
 public:
  explicit MenuDriver(Game& game, TapCheck check = TapCheck::kCovered);

  engine::World& World() { return world_; }

  // Taps the widget `name`; false with a problem when it cannot be tapped.
  bool Tap(const std::string& name);
  bool Tap(engine::Obj widget, const std::string& name);
  // Types `text` into the field `name`.
  bool Type(const std::string& name, const std::string& text);
  // Signs in through the menu's sign-in form.
  bool SignInThroughForm(const std::string& email, const std::string& password);

  void Frames(int n = kFramesPerAction);
  // Steps frames until `done` holds or `max_seconds` pass; true when `done` held.
  bool RunUntil(const std::function<bool()>& done, double max_seconds);
  // Steps one frame, then waits for the loading overlay to go.
  bool WaitOverlay();

  // The raised error key, if the error box is shown.
  std::optional<std::string> RaisedError() const;
  // The menu's profile controller, if there is one.
  Database* Db() const;
  // The menu's profile controller once it holds a loaded, named profile
  // (and is not `not_this`, a menu from before a reload).
  Database* Loaded(const Database* not_this = nullptr) const;

  // Prints `error key="<key>"<more>` on standard error and returns the exit code 1.
  int PrintError(const std::string& key, const std::string& more = "");
  // Prints the last problem as the error line.
  int Fail() { return PrintError(problem_); }
  void SetProblem(std::string problem) { problem_ = std::move(problem); }

 private:
  void Frame();
  bool Reachable(engine::Obj widget, const std::string& name);
  bool Problem(std::string problem);

  Game& game_;
  engine::World& world_;
  TapCheck check_;
  std::string problem_;
};

// The names from the root down to `o`, joined by '/'.
std::string PathOf(engine::Obj o);

// `text` with '"' and '\\' escaped, for a quoted value of a result line.
std::string Escaped(const std::string& text);

// The game options of a bot that drives the menu: the "SinglePlayer" scene,
// and nothing printed but the result line.
GameOptions MenuOptions(const GameOptions& options);

// The account a former run left signed in on this data folder, if any.
std::optional<cloud::AuthUser> SignedInAccount(Game& game);

}  // namespace app
