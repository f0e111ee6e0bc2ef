// The menu's error box, loading overlay, settings window and gift-card window.

#include "game/account/Database.h"
#include "game/account/VorkanAuth.h"
#include "game/account/loading_screen.h"
#include "game/scenes/menu/menu_catalogs.h"
#include "game/scenes/menu/menu_parts.h"
#include "game/scenes/state_look.h"
#include "game/scenes/ui_builder.h"
#include "game/shell/Audio_Manger.h"
#include "game/shell/ChooseGameMode.h"
#include "game/shell/ErrorsMasseges.h"
#include "game/shell/LoadingIcon.h"
#include "game/shell/MusicANDSound.h"
#include "game/shell/ShowAndHideWindows.h"
#include "game/shell/setting_keys.h"

namespace scenes {

namespace {

using engine::Obj;

// Sizes the text table and drives the loop that makes the panels. A new error needs this number
// raised and its text added at the end: a text too few would leave a null pointer, one too many
// does not compile.
constexpr int kErrorPanels = 17;
constexpr int kGiftCards = 3;

// The texts of the error panels, by panel index.
constexpr const char* kErrorTexts[kErrorPanels] = {
    "Please enter your e-mail address.",
    "No account uses this e-mail address.",
    "The password is wrong.",
    "The e-mail address is not valid.",
    "Something went wrong. Please try again.",
    "This e-mail address already has an account.",
    "Please enter a password.",
    "Please enter your name.",
    "You do not have enough fish or diamonds.",
    "No network: your profile could not be loaded.",
    "Please sign in first.",
    "Please accept the terms first.",
    "No player has this ID.",
    "You already sent a request to this player, or you are friends.",
    "Please enter the card code.",
    "This card code is not valid or was already used.",
    "Something went wrong.",
};

}  // namespace

// Must run before BuildLoadingOverlay, which copies scene.errors. The panels are put in the list
// in index order, so the place of a text in kErrorTexts is the number of its error.
void BuildErrorBox(engine::World& world, SinglePlayerScene& scene) {
  Obj box = ui::Panel(world, scene.canvas, "ErrorBox", {540, 960}, 900, 500, {0.3f, 0, 0, 0.95f});
  std::vector<Obj> panels;
  for (int i = 0; i < kErrorPanels; ++i) {
    // All the panels share one position, so each starts hidden and no more than one should be
    // visible at a time.
    Obj panel = ui::Text(world, box, "ErrorPanel" + std::to_string(i), kErrorTexts[i], {540, 900}, 36, 850, 200);
    panel.Hide();
    panels.push_back(panel);
  }
  ui::Button(world, box, "ErrorClose", "OK", {540, 1120}, [box] { box.Hide(); });
  scene.errors = box.AddComponent<ErrorsMasseges>([&](ErrorsMasseges& e) { e.Errors = panels; });
  scene.error_box = box;
  box.Hide();
}

// Covers the whole 1080 by 1920 screen and, unlike the windows in this file, is not hidden after
// building, so the menu starts out behind it.
void BuildLoadingOverlay(engine::World& world, SinglePlayerScene& scene, MenuParts& parts) {
  Obj overlay = ui::Panel(world, parts.menu, "LoadingOverlay", {540, 960}, 1080, 1920, {0.05f, 0.1f, 0.15f, 1});
  scene.loading_overlay = overlay;
  ui::Animated(overlay);
  Obj icon = ui::Panel(world, overlay, "LoadingIcon", {540, 1500}, 120, 120, {1, 1, 1, 1}, false);
  icon.AddComponent<LoadingIcon>();
  std::vector<Obj> english, arabic;
  const LoadingTipTexts& tips = LoadingTips();
  // The English list sets the count and the Arabic one is read with the same index, so it must be
  // at least as long. Tip `i` should say the same in both, as the pair shares a number and a
  // position.
  for (std::size_t i = 0; i < tips.english.size(); ++i) {
    english.push_back(ui::Text(world, overlay, "TipEn" + std::to_string(i), tips.english[i], {540, 1200}, 32, 950));
    arabic.push_back(ui::Text(world, overlay, "TipAr" + std::to_string(i), tips.arabic[i], {540, 1200}, 32, 950));
    english.back().Hide();
    arabic.back().Hide();
  }
  overlay.AddComponent<loading_screen>([&](loading_screen& l) {
    l.db = parts.database;
    // Copies the handle as it stands now, so the error box has to be built earlier or the loading
    // screen would have no way to raise an error.
    l.box_error = scene.errors;
    l.English_info = english;
    l.Arabic_info = arabic;
  });
}

void BuildSettingsWindow(engine::World& world, SinglePlayerScene& scene, MenuParts& parts) {
  Obj window = ui::Panel(world, parts.menu, "SettingsWindow", {540, 960}, 1000, 1200, {0.1f, 0.2f, 0.3f, 0.95f});
  window.Hide();

  // The sound switches: the audio manager writes their first-start defaults
  // and applies them; the window's two toggles change them.
  scene.audio = world.CreateObject("AudioManager", parts.menu).AddComponent<Audio_Manger>();
  Obj sound = ui::Button(world, window, "SoundToggle", "Sound", {300, 500});
  Obj music = ui::Button(world, window, "MusicToggle", "Music", {780, 500});
  auto switches = window.AddComponent<MusicANDSound>([&](MusicANDSound& m) {
    m.Sound = ui::Animated(sound);
    m.Music = ui::Animated(music);
    m.AudioManger = scene.audio;
  });
  // The number is the argument of Set_Sound: 0 for the sound switch, 1 for the music switch. It is
  // copied with `which = which` because a lambda could not capture a structured binding by name
  // before C++20.
  for (const auto& [button, which] : {std::pair{sound, 0}, std::pair{music, 1}}) {
    switches->Keep(button.Require<engine::Button>().on_click.AddListener([switches, which = which] { switches->Set_Sound(which); }));
  }
  // A switch is on while its stored setting is.
  for (const auto& [button, key] : {std::pair{sound, setting_keys::kAudio}, std::pair{music, setting_keys::kMusic}}) {
    // The look is read from the stored setting and not from the button, so it stays right however
    // the setting was changed. Exactly 1 counts as on.
    ShowState(world, button, [key = key](engine::World& w) { return w.GetSettings().GetInt(key) == 1; });
  }

  Obj direction_buttons = ui::Button(world, window, "ModeButtons", "Buttons", {200, 700});
  Obj dynamic_joystick = ui::Button(world, window, "ModeDynamicJoystick", "Joystick", {540, 700});
  Obj fixed_joystick = ui::Button(world, window, "ModeFixedJoystick", "Fixed joystick", {880, 700});
  auto chooser = window.AddComponent<ChooseGameMode>([&](ChooseGameMode& c) {
    c.buttons = {ui::Animated(direction_buttons), ui::Animated(dynamic_joystick), ui::Animated(fixed_joystick)};
  });
  // The mode number does not follow the order on screen: from left to right the buttons stand for
  // 1, 0 and 2. The same number goes to SetMode and is compared with the stored kMode, so a pair
  // must be changed as a whole.
  const std::pair<Obj, int> modes[] = {{direction_buttons, 1}, {dynamic_joystick, 0}, {fixed_joystick, 2}};
  for (const auto& [button, mode] : modes) {
    chooser->Keep(button.Require<engine::Button>().on_click.AddListener([chooser, mode = mode] { chooser->SetMode(mode); }));
    ShowState(world, button,
              [mode = mode](engine::World& w) { return w.GetSettings().GetInt(setting_keys::kMode) == mode; });
  }
  // The window is shown first and the chooser then brings its buttons in line with the mode. The
  // chooser is tested because it does not keep this listener; without it the window still opens.
  parts.settings_button.Require<engine::Button>().on_click.AddListener([window, chooser] {
    window.Show();
    if (ChooseGameMode* c = chooser.Get()) c->ShowMode();
  });
  auto auth = parts.auth;
  Obj sign_out = ui::Secondary(ui::Button(world, window, "SignOutButton", "Sign out", {540, 1000}));
  // SignOut has to come before Reload, so that what is loaded again starts from the signed-out
  // state.
  auth->Keep(sign_out.Require<engine::Button>().on_click.AddListener([auth] {
    auth->SignOut();
    auth->Reload();
  }));
  ui::Secondary(ui::Button(world, window, "CloseSettings", "Back", {540, 1400}, [window] { window.Hide(); }));
}

// Hands the gift widgets to the Database controller, which must already exist. Redeeming calls its
// CheckGift, and the code field, result text and card pictures are the ones stored here.
void BuildGiftWindow(engine::World& world, SinglePlayerScene& scene, MenuParts& parts) {
  (void)scene;
  Database& db = *parts.database;
  Obj window = ui::Panel(world, parts.menu, "GiftsWindow", {540, 960}, 1000, 900, {0.1f, 0.2f, 0.3f, 0.95f});
  window.Hide();
  auto animator = ui::Animated(window);
  auto closer = window.AddComponent<ShowAndHideWindows>([&](ShowAndHideWindows& s) { s.an = animator; });
  db.GiftsWindow = window;
  db.GiftCode = ui::Field(world, window, "GiftCode", {540, 800}, "Card code");
  db.FinalGiftCode = ui::Text(world, window, "FinalGiftCode", "", {540, 920}, 36, 800);
  Obj redeem = ui::Button(world, window, "RedeemGift", "Redeem", {540, 1080});
  auto database = parts.database;
  db.Keep(redeem.Require<engine::Button>().on_click.AddListener([database] { database->CheckGift(); }));
  Obj close = ui::Secondary(ui::Button(world, window, "CloseGifts", "Back", {540, 1250}));
  closer->Keep(close.Require<engine::Button>().on_click.AddListener([closer] { closer->Hide(); }));
  // The closing component works on this same animator, so "Hide" is cleared before the window is
  // shown. A flag left over from the last closing would otherwise still apply to the reopened
  // window.
  parts.gift_button.Require<engine::Button>().on_click.AddListener([window, animator] {
    if (animator) animator->SetBool("Hide", false);
    window.Show();
  });

  // The card pictures sit three levels below the panel that shows them.
  Obj cards_panel = ui::Panel(world, parts.menu, "GiftCardsPanel", {540, 960}, 1000, 900, {0.1f, 0.3f, 0.2f, 0.95f});
  cards_panel.Hide();
  // The frame and the row carry no widget; they are there for the depth. A card's parents are row,
  // frame and panel, and removing one of them would change what lies three levels up.
  Obj frame = world.CreateObject("GiftCardsFrame", cards_panel);
  Obj row = world.CreateObject("GiftCardsRow", frame);
  // The list belongs to the controller and may still hold cards from an earlier build. Without
  // clearing it, the new cards would start at index 3 instead of 0.
  db.GiftsCards.clear();
  for (int i = 0; i < kGiftCards; ++i) {
    Obj card = ui::Panel(world, row, "GiftCard" + std::to_string(i), {540, 900}, 600, 400, {1, 1, 1, 1}, false);
    card.Hide();
    db.GiftsCards.push_back(card);
  }
  ui::Button(world, cards_panel, "GiftCardsClose", "OK", {540, 1300}, [cards_panel] { cards_panel.Hide(); });
}

}  // namespace scenes
