#pragma once
// Small pictures beside the interface's counters, drawn once in the game's
// own colours: a fish beside the fish, a diamond beside the diamonds.

#include <memory>

#include "platform/engine/engine.h"

namespace ui {

const std::shared_ptr<engine::Sprite>& FishIcon();
const std::shared_ptr<engine::Sprite>& DiamondIcon();

}  // namespace ui
