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
  engine::Obj picture = ui::Panel(world, parts.menu, "Profile_Image", {120, 120}, 160, 160, {1, 1, 1, 1}, false);
  engine::Obj up_image = ui::Button(world, parts.menu, "UpImage", "", {120, 120}, {}, 170, 170);
  engine::Obj notification = ui::Panel(world, parts.menu, "Notification", {200, 60}, 40, 40, {1, 0, 0, 1}, false);
  notification.Hide();
  engine::Obj shop = ui::Button(world, parts.menu, "ShopButton", "Store", {200, 1750});
  engine::Obj bag = ui::Button(world, parts.menu, "BagButton", "Bag", {540, 1750});
  engine::Obj masseges = ui::Button(world, parts.menu, "MassegesButton", "Friends", {880, 1750});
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
