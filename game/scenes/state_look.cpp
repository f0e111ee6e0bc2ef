/*
 * Attaches a component to a button that recolours its image, toggles its tick and rewrites its
 * caption in the late frame from callbacks, so the look follows the state whoever changes it. Both
 * entry points share one helper and differ in the tick and in which callback they set.
 */
#include "game/scenes/state_look.h"

#include "game/scenes/captions.h"
#include "game/scenes/icons.h"
#include "game/scenes/palette.h"
#include "game/scenes/ui_builder.h"

namespace scenes {

namespace {

constexpr engine::Color kOffColour{0.89f, 0.92f, 0.94f, 1};  // pale: the choice not taken
constexpr float kTickSize = 46;

engine::Ref<ShowsState> AddShowsState(engine::World& world, engine::Obj button, bool with_tick) {
  const engine::Widget& widget = button.Require<engine::Widget>();
  const engine::Vec2 centre = widget.Center();
  engine::Obj tick;
  if (with_tick) {
    // The tick's left edge sits 14 inside the button's: a button 300 wide centred at 540 starts at
    // 390, so the tick is centred at 427.
    tick = ui::Icon(world, button, "Tick", {centre.x - widget.width / 2 + kTickSize * 0.5f + 14, centre.y}, kTickSize,
                    ui::TickIcon());
    // The caption moves right of the tick.
    if (engine::Obj text = button.Child("Text"))
      if (engine::Widget* w = text.GetComponent<engine::Widget>().Get()) {
        // For that button room is 60, leaving a caption 240 wide centred at 570, from 450 to 690.
        const float room = kTickSize + 14;
        w->width = widget.width - room;
        text.SetPosition({centre.x + room / 2, centre.y, 0});
      }
  }
  return button.AddComponent<ShowsState>([&](ShowsState& s) {
    s.tick = tick;
    s.image = button.GetComponent<engine::Image>();
    if (engine::Obj text = button.Child("Text")) s.caption = text.GetComponent<engine::Label>();
  });
}

}  // namespace

void ShowsState::OnLateFrame() {
  // Without an `on` callback, as with worded switches, the button stays filled.
  const bool now = on ? on(GetWorld()) : true;
  if (engine::Image* i = image.Get()) i->color = now ? palette::kPrimary : kOffColour;
  if (tick) tick.SetShown(now);
  if (caption_of)
    if (engine::Label* label = caption.Get()) {
      std::string text = ui::Caption(GetWorld(), caption_of());
      if (label->text != text) label->text = std::move(text);
    }
}

void ShowState(engine::World& world, engine::Obj button, std::function<bool(engine::World&)> on) {
  AddShowsState(world, button, true)->on = std::move(on);
}

void ShowStateInWords(engine::World& world, engine::Obj button, std::function<std::string()> caption_of) {
  AddShowsState(world, button, false)->caption_of = std::move(caption_of);
}

}  // namespace scenes
