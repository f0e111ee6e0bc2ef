/*
 * Finds menu widgets by name, checks with Reachable that a finger could get to them, sends the tap
 * or text, then steps a few frames so the menu can react. A failed tap, typing or overlay wait
 * returns false and leaves its reason in problem_, which Fail prints, so a caller can chain steps
 * and report once. RunUntil steps frames while it waits, and gives up without setting a reason.
 */
#include "apps/vorkan/menu_driver.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "game/account/Database.h"
#include "game/shell/ErrorsMasseges.h"
#include "game/shell/SignInInfo.h"
#include "game/shell/scene_names.h"

namespace app {

MenuDriver::MenuDriver(Game& game, TapCheck check) : game_(game), world_(game.World()), check_(check) {}

bool MenuDriver::Tap(const std::string& name) { return Tap(world_.Find(name), name); }

bool MenuDriver::Tap(engine::Obj widget, const std::string& name) {
  if (!Reachable(widget, name)) return false;
  world_.GetInput().Tap(widget);
  Frames();
  return true;
}

bool MenuDriver::Type(const std::string& name, const std::string& text) {
  engine::Obj field = world_.Find(name);
  if (!Reachable(field, name)) return false;
  world_.GetInput().TypeInto(field, text);
  Frames();
  return true;
}

bool MenuDriver::SignInThroughForm(const std::string& email, const std::string& password) {
  // && stops at the first step that fails, so problem_ names that widget and nothing is typed or
  // tapped after it.
  return Tap("UpSignInButton") && Type("LoginEmail", email) && Type("LoginPassword", password) && Tap("LoginButton");
}

// A finger at the centre of `widget` reaches the topmost widget that takes input there.
bool MenuDriver::Reachable(engine::Obj widget, const std::string& name) {
  switch (check_) {
    case TapCheck::kNone:
      if (!widget) return Problem("no widget " + name);
      return true;
    case TapCheck::kCovered: {
      if (!widget) return Problem("no widget " + name);
      auto component = widget.GetComponent<engine::Widget>();
      // A widget without an engine::Widget component has no centre to probe, so it is reported as
      // covered by "nothing".
      engine::Obj top = component ? world_.GetInput().WidgetAt(component->Center()) : engine::Obj{};
      if (!(top == widget)) return Problem(name + " is covered by " + (top ? top.Name() : std::string("nothing")));
      return true;
    }
    case TapCheck::kShown: {
      // A widget that exists but is hidden gets the same problem text as a missing one.
      if (!widget || !widget.IsShownInHierarchy()) return Problem("no widget " + name);
      engine::Obj top = world_.GetInput().WidgetAt(widget.Require<engine::Widget>().Center());
      if (top != widget) return Problem(name + " is covered by " + (top ? PathOf(top) : std::string("nothing")));
      return true;
    }
  }
  return true;
}

void MenuDriver::Frames(int n) {
  for (int i = 0; i < n; ++i) Frame();
}

bool MenuDriver::RunUntil(const std::function<bool()>& done, double max_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
  // The condition is tested only after a frame, so a max_seconds of 0 returns false without
  // stepping or calling `done`.
  while (std::chrono::steady_clock::now() < deadline) {
    Frame();
    if (done()) return true;
  }
  return false;
}

bool MenuDriver::WaitOverlay() {
  Frames(1);
  // RunUntil steps again before its first look, so at least two frames pass before the overlay
  // counts as gone.
  if (RunUntil([&] { return !world_.Find("LoadingOverlay"); }, kOverlaySeconds)) return true;
  return Problem("the loading overlay did not go");
}

std::optional<std::string> MenuDriver::RaisedError() const {
  if (!world_.Find("ErrorBox")) return std::nullopt;
  auto box = world_.FindComponent<ErrorsMasseges>();
  if (!box || !box->Active()) return std::nullopt;
  return box->err;
}

Database* MenuDriver::Db() const { return world_.FindComponent<Database>().Get(); }

Database* MenuDriver::Loaded(const Database* not_this) const {
  Database* db = Db();
  // not_this is only compared, never dereferenced, so it may point to a menu that is already
  // destroyed.
  if (!db || db == not_this || !SignInInfo::IsDataLoaded) return nullptr;
  if (!db->UpdateInfo || db->UpdateInfo->Name.empty()) return nullptr;
  return db;
}

int MenuDriver::PrintError(const std::string& key, const std::string& more) {
  std::printf("error key=\"%s\"%s\n", Escaped(key).c_str(), more.c_str());
  return 1;
}

void MenuDriver::Frame() {
  const double frame = 1.0 / game_.Options().fps;
  world_.Step(frame);
  // The sleep follows the step, so a frame lasts 1/fps plus the step's own time; fps must not be
  // zero.
  std::this_thread::sleep_for(std::chrono::duration<double>(frame));
}

bool MenuDriver::Problem(std::string problem) {
  problem_ = std::move(problem);
  return false;
}

std::string PathOf(engine::Obj o) {
  std::string path = o.Name();
  // Walks up and prepends each parent: "Button", then "Panel/Button", then "Canvas/Panel/Button".
  for (engine::Obj p = o.Parent(); p; p = p.Parent()) path = p.Name() + "/" + path;
  return path;
}

std::string Escaped(const std::string& text) {
  std::string escaped;
  // The backslash is escaped too, so a reader can tell an escaped quote from a literal backslash;
  // say "hi" becomes say \"hi\".
  for (char c : text) escaped += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  return escaped;
}

GameOptions MenuOptions(const GameOptions& options) {
  GameOptions menu = options;
  menu.start_scene = kSinglePlayerSceneIndex;
  menu.quiet = true;     // the result line is the bot's only output
  return menu;
}

std::optional<cloud::AuthUser> SignedInAccount(Game& game) {
  auto* auth = game.World().GetServices().Get<cloud::AuthService>();
  // A missing service and a signed-out user both come back as nullopt.
  return auth ? auth->CurrentUser() : std::nullopt;
}

}  // namespace app
