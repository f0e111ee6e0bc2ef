#pragma once
// The profile viewer's panel, shared by the menu and the race: the card of
// one player with its add-friend, copy-ID and close buttons (hidden until
// opened), and a racer's card that opens it on a tap.

#include <array>
#include <functional>
#include <memory>

#include "game/social/show_profile.h"
#include "platform/engine/engine.h"

namespace scenes {

// The viewer panel "ShowProfile" under `parent`; `male_female` are the gender icons.
engine::Ref<show_profile> BuildProfileViewerPanel(engine::World& world, engine::Obj parent,
                                                  const std::array<std::shared_ptr<engine::Sprite>, 2>& male_female);
// Makes the panel `card` take taps: each runs `on_tap`.
void OpenOnTap(engine::Obj card, std::function<void()> on_tap);

}  // namespace scenes
