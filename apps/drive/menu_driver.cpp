/*
 * Plays menu steps against a world by finding a widget, checking it, sending the input and
 * stepping frames so the game can respond. Steps return false on failure and leave the reason in
 * the stored problem text, which a later success does not clear. Waiting is built on the same
 * single-frame step, so the pace decides whether a limit counts frames or wall-clock time.
 */
#include "apps/drive/menu_driver.h"

#include <chrono>
#include <thread>

#include "apps/drive/reach.h"
#include "game/account/Database.h"
#include "game/shell/ErrorsMasseges.h"
#include "game/shell/SignInInfo.h"

namespace drive {

MenuDriver::MenuDriver(engine::World& world, Pace pace, TapCheck check) : world_(world), pace_(pace), check_(check) {}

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

// The chain stops at the first step that fails, whose problem remains. True means the login button
// was tapped, not that the sign-in succeeded.
bool MenuDriver::SignInThroughForm(const std::string& email, const std::string& password) {
  return Tap("UpSignInButton") && Type("LoginEmail", email) && Type("LoginPassword", password) && Tap("LoginButton");
}

bool MenuDriver::Reachable(engine::Obj widget, const std::string& name) {
  if (!widget) return Fail("no widget " + name);
  if (check_ == TapCheck::kExists) return true;
  if (auto why = WhyUnreachable(world_, widget, name)) return Fail(*why);
  return true;
}

void MenuDriver::Frames(int n) {
  for (int i = 0; i < n; ++i) Frame();
}

bool MenuDriver::RunUntil(const std::function<bool()>& done, double max_seconds) {
  if (!pace_.real_time) {
    // At 60 frames per second, 15 seconds gives 900 frames. The condition is tested only after a
    // frame, so a limit of 0 returns false even if it already holds.
    const auto frames = static_cast<long long>(max_seconds * pace_.fps);
    for (long long i = 0; i < frames; ++i) {
      Frame();
      if (done()) return true;
    }
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    Frame();
    if (done()) return true;
  }
  return false;
}

bool MenuDriver::WaitOverlay() {
  // With the frame RunUntil steps itself, the overlay is first looked for after two frames, which
  // gives one just asked for time to appear.
  Frames(1);
  if (RunUntil([&] { return !world_.Find("LoadingOverlay"); }, kOverlaySeconds)) return true;
  return Fail("the loading overlay did not go");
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
  // The loaded flag is not tied to one controller, so after a reload `not_this` is what rules out
  // the old one.
  if (!db || db == not_this || !SignInInfo::IsDataLoaded) return nullptr;
  if (!db->UpdateInfo || db->UpdateInfo->Name.empty()) return nullptr;
  return db;
}

void MenuDriver::Frame() {
  const double frame = 1.0 / pace_.fps;
  world_.Step(frame);
  // The sleep comes on top of the time the step took, so real-time frames last a little longer
  // than 1/fps.
  if (pace_.real_time) std::this_thread::sleep_for(std::chrono::duration<double>(frame));
}

bool MenuDriver::Fail(std::string problem) {
  problem_ = std::move(problem);
  return false;
}

}  // namespace drive
