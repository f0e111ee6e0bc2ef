/*
 * Shows a model for as long as a particle effect plays, by checking the effect every late frame.
 */
#include "game/scenes/run/effect_look.h"

#include "game/scenes/palette.h"

namespace scenes::run {

void ShowWhilePlaying::OnLateFrame() {
  // An effect that no longer exists counts as not playing, so its model is hidden.
  const engine::ParticleEffect* playing = effect.Get();
  look.SetShown(playing && playing->IsPlaying());
}

void LookWhilePlaying(engine::World& world, engine::Ref<engine::ParticleEffect> effect, const char* model) {
  engine::Obj holder = effect->Object();
  engine::Obj look = world.CreateObject("Glow", holder);
  look.AddComponent<engine::Shape>([&](engine::Shape& s) {
    s.model = model;
    s.color = palette::kModelTint;
  });
  // Hidden at once, so the model does not show before the first check.
  look.Hide();
  holder.AddComponent<ShowWhilePlaying>([&](ShowWhilePlaying& s) {
    s.effect = effect;
    s.look = look;
  });
}

}  // namespace scenes::run
