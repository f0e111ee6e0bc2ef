#include "game/scenes/single_player.h"

namespace scenes {

void BuildStoreContent(engine::World&, SinglePlayerScene&) {}

}  // namespace scenes
