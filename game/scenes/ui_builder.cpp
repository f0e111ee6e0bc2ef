/*
 * Assembles interface objects from engine components: a visible piece is placed under its parent
 * by one shared helper, then given a Widget for its size and the components that draw it or take
 * input. Larger pieces reuse smaller ones, so a button's caption is a text object and an icon is a
 * panel with a sprite.
 */
#include "game/scenes/ui_builder.h"

#include "game/scenes/captions.h"
#include "game/scenes/palette.h"

namespace ui {

using engine::Obj;

namespace {
Obj Place(engine::World& world, Obj parent, const std::string& name, engine::Vec2 at) {
  Obj o = world.CreateObject(name, parent);
  // `at` stays a screen position under a parent too: a child centred on its parent gets the
  // parent's own coordinates, not {0, 0}.
  o.SetPosition({at.x, at.y, 0});
  return o;
}
}  // namespace

Obj Canvas(engine::World& world, const std::string& name) { return world.CreateObject(name); }

Obj Text(engine::World& world, Obj parent, const std::string& name, const std::string& text, engine::Vec2 at,
         int font_size, float width, float height) {
  Obj o = Place(world, parent, name, at);
  o.AddComponent<engine::Widget>([&](engine::Widget& w) {
    w.width = width;
    w.height = height;
    // Lets a tap on a caption reach the button under it.
    w.raycast_target = false;
  });
  o.AddComponent<engine::Label>([&](engine::Label& l) {
    l.text = Caption(world, text);
    // A translated caption sits where its English one would: centred.
    if (l.text != text) l.align = engine::TextAlign::Centered;
    l.font_size = font_size;
  });
  return o;
}

Obj Button(engine::World& world, Obj parent, const std::string& name, const std::string& caption, engine::Vec2 at,
           std::function<void()> on_click, float width, float height) {
  Obj o = Place(world, parent, name, at);
  o.AddComponent<engine::Widget>([&](engine::Widget& w) {
    w.width = width;
    w.height = height;
  });
  o.AddComponent<engine::Image>([](engine::Image& i) { i.color = palette::kPrimary; });
  auto button = o.AddComponent<engine::Button>();
  // Without a handler no listener is added; one can still be added to the Button component later.
  if (on_click) button->on_click.AddListener(std::move(on_click));
  // The child's name matters: Secondary() finds the caption as "Text". An empty caption makes no
  // child.
  if (!caption.empty())
    Text(world, o, "Text", caption, at, 36, width, height).Require<engine::Label>().align = engine::TextAlign::Centered;
  return o;
}

Obj Secondary(Obj button) {
  button.Require<engine::Image>().color = palette::kSecondary;
  // A button built without a caption only has its image recoloured.
  if (Obj text = button.Child("Text")) text.Require<engine::Label>().color = palette::kOnSecondary;
  return button;
}

Obj Field(engine::World& world, Obj parent, const std::string& name, engine::Vec2 at, const std::string& placeholder,
          engine::ContentType type, float width, float height) {
  Obj o = Place(world, parent, name, at);
  o.AddComponent<engine::Widget>([&](engine::Widget& w) {
    w.width = width;
    w.height = height;
  });
  o.AddComponent<engine::Image>();
  o.AddComponent<engine::InputField>([&](engine::InputField& f) {
    f.content_type = type;
    f.placeholder = Caption(world, placeholder);
  });
  return o;
}

Obj Panel(engine::World& world, Obj parent, const std::string& name, engine::Vec2 at, float width, float height,
          engine::Color color, bool blocks) {
  Obj o = Place(world, parent, name, at);
  o.AddComponent<engine::Widget>([&](engine::Widget& w) {
    w.width = width;
    w.height = height;
    w.raycast_target = blocks;
  });
  o.AddComponent<engine::Image>([&](engine::Image& i) { i.color = color; });
  return o;
}

Obj Icon(engine::World& world, Obj parent, const std::string& name, engine::Vec2 at, float size,
         std::shared_ptr<engine::Sprite> sprite) {
  // The widget is square, so other shapes need their height set afterwards, as BuildLogo does:
  // width 640 gives 640 * 200 / 320 = 400.
  Obj o = Panel(world, parent, name, at, size, size, {1, 1, 1, 1}, false);
  o.Require<engine::Image>().sprite = std::move(sprite);
  return o;
}

engine::Ref<engine::Animator> Animated(Obj object) {
  // Reusing an animator already there keeps a repeated call from adding a second one.
  if (auto a = object.GetComponent<engine::Animator>()) return a;
  return object.AddComponent<engine::Animator>();
}

}  // namespace ui
