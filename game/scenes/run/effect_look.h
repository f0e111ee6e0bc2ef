#pragma once
// What a particle effect looks like in the window: a model shown while the
// effect plays (the glow around the boat's bow while a harpoon drives it).

#include "platform/engine/engine.h"

namespace scenes::run {

class ShowWhilePlaying : public engine::Component {
 public:
  engine::Ref<engine::ParticleEffect> effect;
  engine::Obj look;  // shown exactly while the effect plays

  void OnLateFrame() override;
};

// Gives the effect `effect` the model `model`, under the effect's object.
void LookWhilePlaying(engine::World& world, engine::Ref<engine::ParticleEffect> effect, const char* model);

}  // namespace scenes::run
