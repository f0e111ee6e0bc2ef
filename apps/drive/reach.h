#pragma once
// What a finger reaches on the screen: the topmost widget under a widget's
// centre, and the names that say which widget covers another.

#include <optional>
#include <string>

#include "platform/engine/world.h"

namespace drive {

// The topmost widget that takes input at the centre of `widget`, as a tap
// there would find it; empty when `widget` is missing, hidden or no widget.
engine::Obj TopWidgetAt(engine::World& world, engine::Obj widget);

// Why a tap on `widget` (called `name` in the message) would not reach it:
// "no widget <name>", "<name> is hidden", "<name> is covered by <path>";
// nothing when it would.
std::optional<std::string> WhyUnreachable(engine::World& world, engine::Obj widget, const std::string& name);

// The names from the root down to `o`, joined by '/'.
std::string PathOf(engine::Obj o);

}  // namespace drive
