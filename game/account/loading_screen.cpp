/*
 * Runs the menu's loading overlay. The first frame starts a repeated profile load for a signed-in
 * player and picks the tip. OnFrame then watches the countdown and the shared SignInInfo flags to
 * decide when to hide. Every hide goes through ScheduleHide, which starts at most one routine for
 * each of the two delays.
 */
#include "game/account/loading_screen.h"

#include "game/account/Database.h"
#include "game/shell/ErrorsMasseges.h"
#include "game/shell/SignInInfo.h"
#include "game/shell/interface_locale.h"
#include "platform/engine/world.h"

namespace {
constexpr int kTips = 7;
constexpr double kFirstReload = 5.0;      // s after the first frame
constexpr double kReloadInterval = 1.0;   // s between reloads
constexpr double kHideAfterLoad = 0.5;    // s, with the closing animation
constexpr double kHideSignedOut = 2.0;    // s, without it
}  // namespace

void loading_screen::OnFirstFrame() {
  if (SignInInfo::IsPlayerSignIn) {
    reload_ = InvokeRepeating([this] { ReloadData(); }, kFirstReload, kReloadInterval);
    reloading_ = true;
  }
  const int tip = GetRandom().Range(0, kTips);
  const bool arabic = ArabicInterface(GetWorld());
  std::vector<engine::Obj>& tips = arabic ? Arabic_info : English_info;
  for (std::size_t i = 0; i < tips.size(); ++i)
    if (tips[i]) tips[i].SetShown(static_cast<int>(i) == tip);
}

void loading_screen::ReloadData() {
  if (SignInInfo::IsDataLoaded) {
    // reload_ is a valid id only while reloading_ is true, so the flag guards the cancel.
    if (reloading_) CancelInvoke(reload_);
    reloading_ = false;
    return;
  }
  if (Database* database = db.Get()) database->LoadData();
}

void loading_screen::OnFrame() {
  _timer -= GetTime().DeltaTime();
  if (_timer <= 0) {
    PlayHide();
    ScheduleHide(kHideAfterLoad);
    engine::Guarded([this] {
      box_error.Object().Show();
      box_error->ShowError("NoNetworkInStart");
    });
  }
  // While a signed-in player's profile is still loading, only the timeout above can hide the
  // overlay.
  if (SignInInfo::IsPlayerSignIn && !SignInInfo::IsDataLoaded) return;
  if (SignInInfo::IsPlayerSignIn) {
    PlayHide();
    ScheduleHide(kHideAfterLoad);
  } else {
    ScheduleHide(kHideSignedOut);
  }
}

void loading_screen::PlayHide() {
  if (auto animator = Object().GetComponent<engine::Animator>()) animator->SetBool("Hide", true);
}

// The delay picks the flag by exact comparison, so callers pass one of the two constants; another
// value would share the late flag.
void loading_screen::ScheduleHide(double seconds) {
  // A later schedule of the same delay always expires after the first one,
  // so one of each is enough.
  bool& scheduled = seconds == kHideAfterLoad ? hide_soon_ : hide_late_;
  // OnFrame asks again on each frame; without this flag each of those calls would start another
  // routine.
  if (scheduled) return;
  scheduled = true;
  StartRoutine(HideLater(seconds));
}

engine::Routine loading_screen::HideLater(double seconds) {
  co_await engine::Wait(seconds);
  Object().Hide();
}
