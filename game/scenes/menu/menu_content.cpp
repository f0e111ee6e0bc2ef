// The main menu of "SinglePlayer": the profile controller, the authentication
// controller, the name and currency labels, the picture, and the windows
// built in the other menu_*.cpp files.

#include "game/account/Database.h"
#include "game/account/VorkanAuth.h"
#include "game/online/MuiltyplayerMode.h"
#include "game/scenes/online/online_scene.h"
#include "game/scenes/icons.h"
#include "game/scenes/menu/menu_catalogs.h"
#include "game/scenes/menu/menu_parts.h"
#include "game/scenes/run/run_results.h"
#include "game/scenes/ui_builder.h"
#include "game/shell/ErrorsMasseges.h"

namespace scenes {

namespace {

// The menu's top bar: name, currencies, picture, sign-in button and the menu buttons.
void BuildTopBar(engine::World& world, MenuParts& parts) {
  engine::Obj name = ui::Text(world, parts.menu, "MainName", "", {540, 120}, 40);
  ui::Icon(world, parts.menu, "MenuFishIcon", {240, 200}, 52, ui::FishIcon());
  engine::Obj fish = ui::Text(world, parts.menu, "MenuFishText", "0", {320, 200}, 36, 160);
  ui::Icon(world, parts.menu, "MenuDiamondIcon", {720, 200}, 46, ui::DiamondIcon());
  engine::Obj diamonds = ui::Text(world, parts.menu, "MenuDimoundText", "0", {800, 200}, 36, 160);
  // The default avatar until the profile's own picture is shown.
  engine::Obj picture = ui::Icon(world, parts.menu, "Profile_Image", {120, 120}, 160, AvatarPictures().front());
  // The picture takes the tap that opens the profile: a clear button lies over it.
  engine::Obj up_image = ui::Button(world, parts.menu, "UpImage", "", {120, 120}, {}, 170, 170);
  up_image.Require<engine::Image>().color = {1, 1, 1, 0};
  engine::Obj notification = ui::Panel(world, parts.menu, "Notification", {200, 60}, 40, 40, {1, 0, 0, 1}, false);
  notification.Hide();
  // The secondary actions in two rows above Start (the gift card and settings
  // buttons make the upper row).
  engine::Obj shop = ui::Secondary(ui::Button(world, parts.menu, "ShopButton", "Store", {200, kMenuLowerRow}));
  engine::Obj bag = ui::Secondary(ui::Button(world, parts.menu, "BagButton", "Bag", {540, kMenuLowerRow}));
  engine::Obj masseges = ui::Secondary(ui::Button(world, parts.menu, "MassegesButton", "Friends", {880, kMenuLowerRow}));
  parts.gift_button = ui::Secondary(ui::Button(world, parts.menu, "GiftButton", "Gift card", {200, kMenuUpperRow}));
  parts.settings_button =
      ui::Secondary(ui::Button(world, parts.menu, "SettingsButton", "Settings", {880, kMenuUpperRow}));
  masseges.Require<engine::Button>().interactable = false;  // until the profile is loaded

  auto database = parts.database;
  database->Keep(up_image.Require<engine::Button>().on_click.AddListener([database] { database->ShowInfoInProfile(true); }));
  parts.auth->MainName = name;
  parts.auth->UpImage = up_image;
  database->Fish = fish;
  database->Dimound = diamonds;
  database->Profile_Image = picture;
  database->Notification = notification;
  database->shop = shop;
  database->bag = bag;
  database->masseges = masseges;
}

// The offers to watch an ad for fish or diamonds, under the counters they add
// to, each with its badge; made with the menu so that its windows lie over them.
void BuildAdOffers(engine::World& world, SinglePlayerScene& scene, MenuParts& parts) {
  auto offer = [&](const char* name, const char* caption, engine::Vec2 at) {
    engine::Obj button = ui::Secondary(ui::Button(world, parts.menu, name, caption, at, {}, 360, 90));
    ui::Animated(button);
    ui::Panel(world, button, "Badge", {at.x + 170, at.y - 40}, 30, 30, {1, 0, 0, 1}, false);
    return button;
  };
  scene.ad_fish_offer = offer("WatchAdFish", "Watch: +fish", {260, 310});
  scene.ad_diamond_offer = offer("WatchAdDiamonds", "Watch: +diamonds", {800, 310});
}

// The last run's catch and distance, on a panel between the counters and the
// boat, shown after the reload that ends a run.
void BuildLastRunPanel(engine::World& world, MenuParts& parts) {
  constexpr engine::Color kPanel{1, 1, 1, 0.92f}, kInk{0.106f, 0.149f, 0.192f, 1};
  engine::Obj panel = ui::Panel(world, parts.menu, "LastRun", {540, 500}, 760, 170, kPanel, false);
  auto label = [&](const char* name, const char* text, engine::Vec2 at, int size, float width) {
    engine::Obj o = ui::Text(world, panel, name, text, at, size, width, 60);
    o.Require<engine::Label>().color = kInk;
    o.Require<engine::Label>().align = engine::TextAlign::Centered;
    return o.GetComponent<engine::Label>();
  };
  label("LastRunTitle", "Last run", {540, 450}, 32, 700);
  ui::Icon(world, panel, "LastRunFishIcon", {250, 530}, 48, ui::FishIcon());
  auto fish = label("LastRunFish", "0", {340, 530}, 40, 130);
  ui::Icon(world, panel, "LastRunDiamondIcon", {470, 530}, 44, ui::DiamondIcon());
  auto diamonds = label("LastRunDiamonds", "0", {555, 530}, 40, 120);
  auto distance = label("LastRunDistance", "", {720, 530}, 40, 200);
  panel.Hide();
  world.CreateObject("LastRunShower", parts.menu).AddComponent<run::LastRunPanel>([&](run::LastRunPanel& p) {
    p.panel = panel;
    p.fish = fish;
    p.diamonds = diamonds;
    p.distance = distance;
  });
}

}  // namespace

void BuildMenuContent(engine::World& world, SinglePlayerScene& scene) {
  MenuParts parts;
  parts.menu = world.CreateObject("MainMenu", scene.canvas);
  scene.menu = parts.menu;
  engine::Obj controllers = world.CreateObject("Database", parts.menu);
  scene.database = controllers.AddComponent<Database>([&](Database& db) { db.Avatars = AvatarPictures(); });
  parts.database = scene.database;
  parts.auth = world.CreateObject("VorkanAuth", parts.menu).AddComponent<VorkanAuth>([&](VorkanAuth& auth) {
    auth.db = scene.database;
  });
  scene.database->TAuth = parts.auth;

  BuildErrorBox(world, scene);
  scene.database->error_box_massege = scene.errors;
  parts.auth->error_box = scene.error_box;

  BuildTopBar(world, parts);
  scene.matchmaking = online::BuildMultiplayerButton(world, parts.menu);
  parts.auth->MuiltyplayerScript = scene.matchmaking;
  BuildAdOffers(world, scene, parts);
  BuildLastRunPanel(world, parts);
  scene.shop_button = scene.database->shop;
  scene.bag_button = scene.database->bag;
  BuildSettingsWindow(world, scene, parts);
  BuildGiftWindow(world, scene, parts);
  BuildFriendsWindow(world, scene, parts);
  BuildProfileViewer(world, scene, parts);
  BuildInvitationPopup(world, scene, parts);
  BuildSignInForms(world, scene, parts);  // after the settings and gift buttons: its windows cover them
  BuildLoadingOverlay(world, scene, parts);  // last: it covers the whole menu
}

}  // namespace scenes
