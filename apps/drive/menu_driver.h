#pragma once
// Drives the menu of one world the way a player's finger would: taps and
// typing on named widgets, each followed by a few frames, at the pace it is
// given (real time for bots against a server, none for tests on fakes).

#include <functional>
#include <optional>
#include <string>

#include "apps/drive/pace.h"
#include "platform/engine/world.h"

class Database;

namespace drive {

inline constexpr double kOverlaySeconds = 15;  // longest wait for the loading overlay to go
inline constexpr int kFramesPerAction = 3;     // frames stepped after each tap or typing

// What a tap or typing makes sure of before it reaches the widget.
enum class TapCheck {
  kExists,     // the widget exists
  kReachable,  // it is shown and a finger at its centre reaches it (else the covering widget is named)
};

class MenuDriver {
 public:
  explicit MenuDriver(engine::World& world, Pace pace, TapCheck check = TapCheck::kReachable);

  engine::World& World() { return world_; }

  // Taps the widget `name`; false with a problem when it cannot be tapped.
  bool Tap(const std::string& name);
  bool Tap(engine::Obj widget, const std::string& name);
  // Types `text` into the field `name`.
  bool Type(const std::string& name, const std::string& text);
  // Signs in through the menu's sign-in form.
  bool SignInThroughForm(const std::string& email, const std::string& password);

  void Frames(int n = kFramesPerAction);
  // Steps frames until `done` holds or `max_seconds` pass (on the wall clock
  // at real-time pace, of game time otherwise); true when `done` held.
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

  // What the last failed step found.
  const std::string& Problem() const { return problem_; }
  void SetProblem(std::string problem) { problem_ = std::move(problem); }

 private:
  void Frame();
  bool Reachable(engine::Obj widget, const std::string& name);
  bool Fail(std::string problem);

  engine::World& world_;
  Pace pace_;
  TapCheck check_;
  std::string problem_;
};

}  // namespace drive
