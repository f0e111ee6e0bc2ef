/*
 * Decides each late frame whether a button shows, by testing its centre against the other raycast
 * targets; the decision runs on a separate gate object, so hiding the button does not hide its own
 * gate.
 */
#include "game/scenes/show_when_uncovered.h"

namespace scenes {

void ShowWhenUncovered::OnLateFrame() {
  if (!button) return;
  auto* own = button.GetComponent<engine::Widget>().Get();
  if (!own) return;
  engine::World& world = GetWorld();
  const engine::Vec2 centre = own->Center();
  const std::uint64_t order = world.ObjectOrder(button.Id());
  bool covered = false;
  for (const engine::Ref<engine::Widget>& w : world.FindComponents<engine::Widget>()) {
    const engine::Widget* widget = w.Get();
    if (!widget || widget == own || !widget->raycast_target || !widget->Contains(centre)) continue;
    const engine::Obj o = widget->Object();
    // Without the ancestor test, a panel holding the button would count as its cover.
    if (world.ObjectOrder(o.Id()) >= order || world.IsAncestor(o.Id(), button.Id())) continue;
    covered = true;
    break;
  }
  button.SetShown(!covered);
}

void ShowWhileUncovered(engine::World& world, engine::Obj parent, engine::Obj button) {
  world.CreateObject(button.Name() + "Gate", parent).AddComponent<ShowWhenUncovered>([&](ShowWhenUncovered& g) {
    g.button = button;
  });
}

}  // namespace scenes
