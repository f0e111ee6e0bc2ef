#include <functional>

#include "game/scenes/icons.h"
#include "game/scenes/run/run_scene.h"
#include "game/scenes/ui_builder.h"
#include "game/run/set_time_scal.h"
#include "game/shell/HideAfterTime.h"
#include "game/shell/ShowAndHideWindows.h"
#include "game/shell/delete_after.h"
#include "game/shell/screen_touch.h"
#include "game/shell/static_vars.h"
#include "game/shell/setting_keys.h"
#include "platform/input/hold_button.h"
#include "platform/input/joystick.h"

namespace scenes::run {

using engine::Obj;
using engine::World;

namespace {

Obj Stick(World& world, Obj parent, const char* name, engine::Vec2 at, float w, float h, bool dynamic) {
  Obj o = ui::Panel(world, parent, name, at, w, h, {1, 1, 1, 0.25f});
  // The dynamic stick centres itself where the thumb lands: on the device's own pointer position.
  if (dynamic) o.AddComponent<screen_touch>();
  if (dynamic) o.AddComponent<input::DynamicJoystick>([](input::Joystick& j) { j.handle_range = 140; });
  else o.AddComponent<input::FixedJoystick>([](input::Joystick& j) { j.handle_range = 140; });
  o.Hide();
  return o;
}

Obj Arrow(World& world, Obj parent, const char* name, engine::Vec2 at) {
  Obj o = ui::Panel(world, parent, name, at, 340, 340, {1, 1, 1, 0.35f});
  o.AddComponent<input::HoldButton>();
  ui::Animated(o);
  return o;
}

// The run's start turns the menu's interface away (on a phone it slides off
// the screen), so nothing of it lies over the run's controls: every interface
// element under the canvas other than the run's own is hidden; controllers
// without a widget (the profile controller, sign-in) go on running.
void PutMenuAway(Obj canvas, Obj hud_root) {
  std::function<void(Obj)> away = [&](Obj o) {
    if (o == hud_root) return;
    if (o.GetComponent<engine::Widget>()) {
      o.Hide();
      return;
    }
    for (Obj child : o.Children()) away(child);
  };
  for (Obj child : canvas.Children()) away(child);
}

}  // namespace

RunHud BuildRunHud(World& world, Obj canvas) {
  RunHud hud;
  hud.root = world.CreateObject(kHud, canvas);
  ui::Animated(hud.root);
  ui::Icon(world, hud.root, "FishIcon", {70, 90}, 64, ui::FishIcon());
  hud.fish_text = ui::Text(world, hud.root, "FishText", "0", {160, 90}, 48, 240, 70);
  ui::Icon(world, hud.root, "DiamondIcon", {70, 170}, 56, ui::DiamondIcon());
  hud.diamond_text = ui::Text(world, hud.root, "DimoundText", "0", {160, 170}, 48, 240, 70);
  hud.dynamic_joystick = Stick(world, hud.root, kDynamicJoystick, {540, 1420}, 1080, 1000, true);
  hud.fixed_joystick = Stick(world, hud.root, kFixedJoystick, {540, 1620}, 380, 380, false);
  hud.arrows = world.CreateObject(kArrows, hud.root);
  ui::Animated(hud.arrows);
  hud.right_button = Arrow(world, hud.arrows, kRightButton, {860, 1640});
  hud.left_button = Arrow(world, hud.arrows, kLeftButton, {220, 1640});
  hud.arrows.Hide();
  // The main action: the largest button, alone at the bottom centre under the menu's rows.
  hud.start_button = ui::Button(world, hud.root, kStartButton, "Start", {540, 1745}, {}, 600, 170);
  // Shown when the run starts: "Go!" goes for good after a moment, the steering hint hides a little later.
  hud.go_banner = ui::Text(world, hud.root, kGoBanner, "Go!", {540, 700}, 96, 400, 140);
  hud.go_banner.AddComponent<delete_after>([](delete_after& d) { d.Delete_After_ = 1.5f; });
  hud.go_banner.Hide();
  hud.steer_hint = ui::Text(world, hud.root, kSteerHint, "Steer left and right", {540, 850}, 44, 800, 80);
  hud.steer_hint.AddComponent<HideAfterTime>([](HideAfterTime& h) { h.time = 4; });
  hud.steer_hint.Hide();

  hud.pause_button = ui::Button(world, hud.root, "PauseButton", "II", {1000, 90}, {}, 110, 110);
  hud.pause_button.Hide();  // until the run starts: the menu has nothing to pause
  hud.pause_window = ui::Panel(world, hud.root, "PauseWindow", {540, 960}, 900, 600, {0, 0, 0, 0.7f});
  ui::Animated(hud.pause_window);
  ui::Button(world, hud.pause_window, "Resume", "Resume", {540, 1060});
  hud.pause_window.Hide();
  // The pause window keeps the game frozen while it is open (the revive
  // window freezes it through the boat, which also lets it go on).
  hud.pause_window.AddComponent<set_time_scal>();

  // The revive offer: what it costs (one ad) and two clear choices side by side.
  hud.revive_window = ui::Panel(world, hud.root, kReviveWindow, {540, 960}, 940, 620, {1, 1, 1, 1});
  auto window_animator = ui::Animated(hud.revive_window);
  hud.revive_window.AddComponent<ShowAndHideWindows>([&](ShowAndHideWindows& s) { s.an = window_animator; });
  ui::Text(world, hud.revive_window, "Title", "Continue?", {540, 760}, 64, 800, 90).Require<engine::Label>().align =
      engine::TextAlign::Centered;
  ui::Text(world, hud.revive_window, "Price", "Watch a short ad to go on from here.", {540, 880}, 36, 840, 110)
      .Require<engine::Label>()
      .align = engine::TextAlign::Centered;
  hud.watch_ad = ui::Button(world, hud.revive_window, kWatchAd, "Watch an ad", {310, 1110}, {}, 420, 160);
  hud.decline = ui::Secondary(ui::Button(world, hud.revive_window, kDecline, "No thanks", {770, 1110}, {}, 420, 160));
  // The revive reward's object, held for the scene.
  hud.revive_window.AddComponent<static_vars>([&](static_vars& s) { s.Rewoard_To_Revive = hud.watch_ad; });
  hud.revive_window.Hide();
  return hud;
}

void WireRunHud(const RunHud& hud, engine::Ref<opritions> op, engine::Ref<CharacterScript> boat) {
  auto listen = [](Obj button, std::function<void()> fn) {
    button.Require<engine::Button>().on_click.AddListener(std::move(fn));
  };
  Obj start = hud.start_button, arrows = hud.arrows, root = hud.root, go = hud.go_banner, hint = hud.steer_hint,
      pause = hud.pause_button;
  listen(start, [op, boat, start, arrows, root, go, hint, pause] {
    op->StartGame(true);
    boat->GameStart();
    start.Hide();
    pause.Show();
    if (go) go.Show();
    hint.Show();
    if (Obj canvas = root.Parent()) PutMenuAway(canvas, root);
    // The arrows' "Set" animation brings them on screen in the button mode.
    if (start.GetWorld().GetSettings().GetInt(setting_keys::kMode) == 1) arrows.Show();
  });
  auto press = [boat](Obj button, int dir) {
    auto& hold = button.Require<input::HoldButton>();
    hold.on_press.AddListener([boat, dir] { boat->FirstMode(dir); });
    hold.on_release.AddListener([boat] { boat->FirstMode(0); });
  };
  press(hud.right_button, 1);
  press(hud.left_button, -1);

  listen(hud.pause_button, [op] { op->pause(); });
  listen(hud.pause_window.Child("Resume"), [op] { op->resume(); });

  // The ad button is wired with the ads (BuildAdsContent).
  listen(hud.decline, [boat] { boat->ReloadScence(); });
}

RunObjects FindRunObjects(World& world) {
  RunObjects r;
  r.character = world.Find("Character");
  if (r.character) r.boat = r.character.GetComponent<CharacterScript>();
  if (Obj op = world.Find("Op")) r.op = op.GetComponent<opritions>();
  r.hud = world.Find(kHud);
  return r;
}

std::shared_ptr<input::Steering> ThumbForMode(World& world, int mode, int pointer_id) {
  RunObjects r = FindRunObjects(world);
  switch (mode) {
    case 0:
      return std::make_shared<input::JoystickThumb>(world, r.Part(kDynamicJoystick), pointer_id);
    case 2:
      return std::make_shared<input::JoystickThumb>(world, r.Part(kFixedJoystick), pointer_id);
    case 1: {
      Obj arrows = r.Part(kArrows);
      return std::make_shared<input::ButtonThumb>(world, arrows.Child(kRightButton), arrows.Child(kLeftButton), 0.25f,
                                                  pointer_id);
    }
    default:
      return nullptr;
  }
}

}  // namespace scenes::run
