/*
 * Lays out the profile window piece by piece, then hands those pieces to a show_profile component
 * on the window, which the add-friend and copy-ID buttons call. The window is hidden as soon as it
 * is made, and its contents are built under it while it is out of sight.
 */
#include "game/scenes/profile_viewer_panel.h"

#include "game/scenes/menu/menu_catalogs.h"
#include "game/scenes/ui_builder.h"
#include "game/social/show_profile.h"

namespace scenes {

using engine::Obj;

engine::Ref<show_profile> BuildProfileViewerPanel(engine::World& world, Obj parent,
                                                  const std::array<std::shared_ptr<engine::Sprite>, 2>& male_female) {
  // The pieces below are placed in the same coordinates as this window, not from its corner: the
  // picture shares its centre column, x 540.
  Obj window = ui::Panel(world, parent, "ShowProfile", {540, 960}, 900, 1200, {0.12f, 0.22f, 0.32f, 0.97f});
  window.Hide();
  Obj picture = ui::Panel(world, window, "PresonalImage", {540, 560}, 220, 220, {1, 1, 1, 1}, false);
  Obj gender = ui::Panel(world, window, "ProfileGender", {690, 470}, 40, 40, {1, 1, 1, 1}, false);
  Obj flag = ui::Panel(world, window, "ProfileFlag", {390, 470}, 60, 40, {1, 1, 1, 1}, false);
  Obj name = ui::Text(world, window, "ProfileName", "", {540, 720}, 44, 700);
  ui::Text(world, window, "ProfileFishTitle", "Fish", {340, 820}, 32, 300);
  Obj fish = ui::Text(world, window, "ProfileFish", "0", {740, 820}, 32, 300);
  ui::Text(world, window, "ProfileWinsTitle", "Wins", {340, 890}, 32, 300);
  Obj wins = ui::Text(world, window, "ProfileWins", "0", {740, 890}, 32, 300);
  ui::Text(world, window, "ProfileRateTitle", "Win rate", {340, 960}, 32, 300);
  Obj rate = ui::Text(world, window, "ProfileRate", "-", {740, 960}, 32, 300);
  Obj id = ui::Text(world, window, "ProfileID", "", {540, 1040}, 32, 600);
  Obj add = ui::Button(world, window, "AddFriendButton", "Add friend", {340, 1170});
  Obj copy = ui::Button(world, window, "CopyIDButton", "Copy ID", {740, 1170});
  auto viewer = window.AddComponent<show_profile>([&](show_profile& v) {
    v.AddFriendButton = add;
    v.Avatars = AvatarPictures();
    // The order is reversed here: Sex[0] takes the second icon passed in and Sex[1] the first.
    v.Sex = {male_female[1], male_female[0]};
    v.Gender = gender;
    v.PresonalImage = picture;
    v.Name = name;
    v.flag = flag;
    v.Fish = fish;
    v.NumberOfWins = wins;
    v.ProbabilityOfWin = rate;
    v.IDUser = id;
    v.Flags = CountryFlags();
  });
  // The buttons are connected only now because their handlers need the finished viewer; they
  // capture the reference by value, since the local is gone by the time of a tap.
  viewer->Keep(add.Require<engine::Button>().on_click.AddListener([viewer] { viewer->AddFriend(); }));
  viewer->Keep(copy.Require<engine::Button>().on_click.AddListener([viewer] { viewer->CopyID(); }));
  // Closing only hides the window, so the same viewer can be shown again.
  ui::Button(world, window, "CloseProfile", "Close", {540, 1320}, [window] { window.Hide(); });
  return viewer;
}

// The card must already have a Widget and is made a raycast target here, so that taps reach the
// new button.
void OpenOnTap(Obj card, std::function<void()> on_tap) {
  card.Require<engine::Widget>().raycast_target = true;
  card.AddComponent<engine::Button>([&](engine::Button& b) { b.on_click.AddListener(std::move(on_tap)); });
}

}  // namespace scenes
