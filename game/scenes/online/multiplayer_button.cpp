#include "game/online/MuiltyplayerMode.h"
#include "game/scenes/menu/menu_parts.h"
#include "game/scenes/online/online_scene.h"
#include "game/scenes/ui_builder.h"
#include "game/shell/LoadingIcon.h"
#include "game/shell/shown_while.h"

namespace scenes::online {

using engine::Obj;

engine::Ref<MuiltyplayerMode> BuildMultiplayerButton(engine::World& world, Obj menu) {
  // Between the gift card and the settings, over the store row.
  const engine::Vec2 at{540, kMenuUpperRow};
  Obj button = ui::Button(world, menu, "MuiltyplayerButton", "", at, {}, 320, 110);
  Obj caption = ui::Text(world, button, "Text", "Online race", at, 36, 320, 110);
  caption.Require<engine::Label>().align = engine::TextAlign::Centered;
  Obj icon = ui::Panel(world, button, "LoadingIcon", {at.x - 130, at.y}, 50, 50, {1, 1, 1, 0.9f}, false);
  icon.AddComponent<LoadingIcon>();
  icon.Hide();
  Obj text = ui::Text(world, button, "LoadingText", "Looking for a race...", {at.x + 20, at.y}, 28, 260, 110);
  text.Hide();
  // While matching, the way back sits just above the row.
  Obj cancel = ui::Button(world, menu, "CancaleButton", "Cancel", {at.x, at.y - 130}, {}, 300, 100);
  cancel.Hide();

  // The controller's object survives scene loads, with the white cover that
  // hides the switch to the race scene.
  Obj holder = world.CreateObject("Muiltyplayer");
  Obj cover = ui::Panel(world, holder, "WhiteScreen", {540, 960}, 1080, 1920, {1, 1, 1, 1});
  auto cover_animator = ui::Animated(holder);
  holder.AddComponent<shown_while>([&](shown_while& s) {
    s.animator = cover_animator;
    s.target = cover;
    s.shown = [](const engine::Animator& a) { return a.GetBool("Run"); };
  });
  cover.Hide();
  auto fresh = holder.AddComponent<MuiltyplayerMode>([&](MuiltyplayerMode& m) {
    m.MuiltyplayerButton = button;
    m.WhiteScreen = cover_animator;
    m.LoadingIcon = icon;
    m.LoadingText = text;
    m.CancaleButton = cancel;
    m.Text = caption;
  });
  // A controller that survived from an earlier menu stays the live one; this
  // menu's widgets become its widgets.
  engine::Ref<MuiltyplayerMode> live = MuiltyplayerMode::playerInstance ? MuiltyplayerMode::playerInstance : fresh;
  if (live.Get() != fresh.Get()) {
    live->MuiltyplayerButton = button;
    live->LoadingIcon = icon;
    live->LoadingText = text;
    live->CancaleButton = cancel;
    live->Text = caption;
  }
  button.Require<engine::Button>().on_click.AddListener([live] {
    if (live) live->Muiltyplayer();
  });
  cancel.Require<engine::Button>().on_click.AddListener([live] {
    if (live) live->CacaleConnecting();
  });
  return live;
}

}  // namespace scenes::online
