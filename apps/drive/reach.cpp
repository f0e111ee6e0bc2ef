/*
 * Tells whether a tap at a widget's centre would land on it by asking the input system what lies
 * there, and words the reason when it would not.
 */
#include "apps/drive/reach.h"

#include "platform/engine/widgets.h"

namespace drive {

engine::Obj TopWidgetAt(engine::World& world, engine::Obj widget) {
  if (!widget || !widget.IsShownInHierarchy()) return {};
  auto component = widget.GetComponent<engine::Widget>();
  return component ? world.GetInput().WidgetAt(component->Center()) : engine::Obj{};
}

std::optional<std::string> WhyUnreachable(engine::World& world, engine::Obj widget, const std::string& name) {
  if (!widget) return "no widget " + name;
  if (!widget.IsShownInHierarchy()) return name + " is hidden";
  engine::Obj top = TopWidgetAt(world, widget);
  // Only the widget itself counts, so a child that takes the input at its centre also covers it.
  if (top == widget) return std::nullopt;
  return name + " is covered by " + (top ? PathOf(top) : std::string("nothing"));
}

std::string PathOf(engine::Obj o) {
  std::string path = o.Name();
  for (engine::Obj p = o.Parent(); p; p = p.Parent()) path = p.Name() + "/" + path;
  return path;
}

}  // namespace drive
