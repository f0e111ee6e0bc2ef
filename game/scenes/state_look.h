#pragma once
// Buttons that show the state they set, at a glance: a switch or choice
// that is on is filled in the primary colour with a tick left of its
// caption; one that is off is pale, without the tick. A switch with one
// caption per state (the gender switch: "Male" / "Female") says its state
// in words instead.

#include <functional>
#include <string>

#include "platform/engine/engine.h"

namespace scenes {

class ShowsState : public engine::Component {
 public:
  std::function<bool(engine::World&)> on;  // whether the button's state is on now
  std::function<std::string()> caption_of;  // the English caption of the state now; none: the caption stays
  engine::Obj tick;                         // shown while on
  engine::Ref<engine::Image> image;
  engine::Ref<engine::Label> caption;

  void OnLateFrame() override;
};

// Makes `button` show whether `on` holds.
void ShowState(engine::World& world, engine::Obj button, std::function<bool(engine::World&)> on);
// Makes `button` say its state with the caption `caption_of` gives, filled.
void ShowStateInWords(engine::World& world, engine::Obj button, std::function<std::string()> caption_of);

}  // namespace scenes
