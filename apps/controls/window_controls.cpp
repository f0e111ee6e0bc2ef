/*
 * Turns the window's keys and focus changes into pointer input for the game, once per frame. The
 * hook handles focus first, then back presses, then steering, so a pause tap is sent before the
 * steering keys are read. Steering persists across frames in state that the hook owns, while the
 * back button is looked up afresh from the widgets on screen.
 */
#include "apps/controls/window_controls.h"

#include <memory>
#include <string_view>

#include "game/scenes/run/run_scene.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/setting_keys.h"
#include "platform/engine/widgets.h"

namespace app {

namespace {

// The steering keys hold the controls as a finger of their own, so the mouse stays free.
constexpr int kKeysPointer = 90;

// Matches by object name, with case, so a window's button answers Escape only if its name fits:
// "CloseShop" and "ShopClose" pass, "Resume" only as the whole name.
bool ClosesAWindow(std::string_view name) {
  return name.starts_with("Close") || name.starts_with("Cancel") || name.ends_with("Close") || name == "Resume";
}

// True when a tap at the centre of `o` reaches it.
bool Reachable(engine::World& world, engine::Obj o) {
  auto widget = o.GetComponent<engine::Widget>();
  return widget && world.GetInput().WidgetAt(widget->Center()) == o;
}

}  // namespace

engine::Obj BackButton(engine::World& world) {
  engine::Obj best;
  std::pair<std::uint64_t, std::uint64_t> best_order{};
  for (const auto& ref : world.FindComponents<engine::Button>()) {
    engine::Button* b = ref.Get();
    if (!b || !b->interactable) continue;
    engine::Obj o = b->Object();
    if (!ClosesAWindow(o.Name()) || !Reachable(world, o)) continue;
    auto order = world.StackingOrder(o.Id());
    // Pairs compare by their first number, then by the second; on a tie the button found first
    // stays.
    if (!best || order > best_order) {
      best = o;
      best_order = order;
    }
  }
  if (best) return best;
  engine::Obj pause = world.Find("PauseButton");
  if (pause && PlayerSet::GameStart && Reachable(world, pause)) return pause;
  return {};
}

void InstallWindowControls(window::Window& window, bool pause_on_focus_loss, std::function<void(bool)> on_focus) {
  struct State {
    std::shared_ptr<input::Steering> thumb;
    int steering = 0;
  };
  auto state = std::make_shared<State>();
  window.SetFrameHook([state, pause_on_focus_loss, on_focus](engine::World& world, const window::Window::Keys& keys) {
    if (on_focus && keys.focus_lost) on_focus(false);
    if (on_focus && keys.focus_gained) on_focus(true);
    if (keys.focus_lost && pause_on_focus_loss && PlayerSet::GameStart) {
      engine::Obj pause = world.Find("PauseButton");
      if (pause && Reachable(world, pause)) world.GetInput().Tap(pause);
    }
    // Each press looks again, since the tap before it may have changed which button is on top.
    for (int i = 0; i < keys.back_presses; ++i)
      if (engine::Obj back = BackButton(world)) world.GetInput().Tap(back);
    // The keys steer only while a run goes on, through the control on screen.
    const int steering = PlayerSet::GameStart ? keys.steering : 0;
    // Only a change moves the thumb: from -1 to 1 the old one lifts before a new one is made, and
    // the mode setting is read again then. A run that ends turns steering to 0, which also lifts
    // it.
    if (steering != state->steering) {
      if (state->thumb) state->thumb->Lift();
      state->thumb.reset();
      state->steering = steering;
      if (steering != 0)
        state->thumb = scenes::run::ThumbForMode(world, world.GetSettings().GetInt(setting_keys::kMode), kKeysPointer);
    }
    if (state->thumb && steering != 0) state->thumb->Steer(static_cast<float>(steering));
  });
}

}  // namespace app
