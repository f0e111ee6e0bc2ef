#include "game/scenes/single_player.h"

namespace scenes {

void BuildAppearanceContent(engine::World&, SinglePlayerScene&) {}

}  // namespace scenes
