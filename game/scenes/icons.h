#pragma once
// Small pictures beside the interface's counters, drawn once in the game's
// own colours: a fish beside the fish, a diamond beside the diamonds, a
// tick beside what is chosen.

#include <memory>

#include "platform/engine/engine.h"

namespace ui {

const std::shared_ptr<engine::Sprite>& FishIcon();
const std::shared_ptr<engine::Sprite>& DiamondIcon();
// A ticked disc: beside what is on, owned or worn.
const std::shared_ptr<engine::Sprite>& TickIcon();

}  // namespace ui
