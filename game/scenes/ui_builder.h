#pragma once
// Helpers that build interface objects for scene content: a canvas, labels,
// buttons, input fields, panels. Positions are screen pixels of a
// 1080 x 1920 portrait screen (origin top left). Captions and placeholders
// are given in English and shown in the interface's language (captions.h).

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/engine.h"

namespace ui {

// The root of a scene's interface.
engine::Obj Canvas(engine::World& world, const std::string& name = "Canvas");
// A shown label.
engine::Obj Text(engine::World& world, engine::Obj parent, const std::string& name, const std::string& text,
                 engine::Vec2 at, int font_size = 36, float width = 600, float height = 60);
// A button with a caption; `on_click` runs when it is tapped. Buttons are made
// in the primary colour (the main action of a screen or window); Secondary()
// turns one into a secondary action.
engine::Obj Button(engine::World& world, engine::Obj parent, const std::string& name, const std::string& caption,
                   engine::Vec2 at, std::function<void()> on_click = {}, float width = 320, float height = 110);
// Gives `button` the secondary actions' colour (a caption in white on blue); returns it.
engine::Obj Secondary(engine::Obj button);
// A text input field; `placeholder` says what it wants while it is empty.
engine::Obj Field(engine::World& world, engine::Obj parent, const std::string& name, engine::Vec2 at,
                  const std::string& placeholder, engine::ContentType type = engine::ContentType::Standard,
                  float width = 700, float height = 100);
// A panel (an image rectangle) that blocks input behind it when `blocks` is set.
engine::Obj Panel(engine::World& world, engine::Obj parent, const std::string& name, engine::Vec2 at, float width,
                  float height, engine::Color color = {1, 1, 1, 1}, bool blocks = true);
// A picture of `size` pixels a side that takes no taps.
engine::Obj Icon(engine::World& world, engine::Obj parent, const std::string& name, engine::Vec2 at, float size,
                 std::shared_ptr<engine::Sprite> sprite);
// An object with an animator (for windows and buttons whose state the scene animates).
engine::Ref<engine::Animator> Animated(engine::Obj object);

}  // namespace ui
