// The menu's social windows: the friends window (the send form, the
// requests and the friends, with their entry templates), opened by the
// "Friends" button, the profile viewer, opened by the menu's picture, and
// the invitation popup.

#include "game/account/Database.h"
#include "game/account/VorkanAuth.h"
#include "game/appearance/CardGrid.h"
#include "game/scenes/menu/menu_catalogs.h"
#include "game/scenes/menu/menu_parts.h"
#include "game/scenes/profile_viewer_panel.h"
#include "game/scenes/ui_builder.h"
#include "game/social/Friends.h"
#include "game/social/FrinedsRequst.h"
#include "game/social/InviteScript.h"
#include "game/social/MassegesBox.h"
#include "game/social/show_profile.h"

namespace scenes {

namespace {

using engine::Obj;

// Shared by the cards and the list cells, so that both change together.
constexpr float kEntryWidth = 860, kEntryHeight = 130;

// The gender icons: [0] male, [1] female.
std::array<std::shared_ptr<engine::Sprite>, 2> GenderIcons() {
  // Made on the first call and then shared: every returned array holds pointers to the same two
  // sprites.
  static const auto male = std::make_shared<engine::Sprite>(engine::Sprite{"Male", {0.3f, 0.55f, 0.95f, 1}, {}});
  static const auto female = std::make_shared<engine::Sprite>(engine::Sprite{"Female", {0.95f, 0.45f, 0.7f, 1}, {}});
  return {male, female};
}

// The parts an entry of either kind shows: its panel, name, picture and gender icon.
template <class Entry>
Obj EntryCard(engine::World& world, const std::string& name, const engine::Color& colour,
              const std::function<void(Entry&, Obj)>& more) {
  // The card has no parent yet and sits at the origin, so the x values of its parts read as
  // offsets from its middle: the picture at -360, the name at -130.
  Obj card = ui::Panel(world, {}, name, {0, 0}, kEntryWidth, kEntryHeight, colour, false);
  Obj picture = ui::Panel(world, card, "ProfileImage", {-360, 0}, 100, 100, {1, 1, 1, 1}, false);
  Obj gender = ui::Panel(world, card, "Gender", {-280, -35}, 30, 30, {1, 1, 1, 1}, false);
  Obj label = ui::Text(world, card, "NameText", "", {-130, 0}, 34, 300);
  card.AddComponent<Entry>([&](Entry& e) {
    e.NameText = label;
    e.ProfileImage = picture;
    e._Gender = gender;
    e.Avatars = AvatarPictures();
    e.Sex = GenderIcons();
    // Runs after the shared fields are set and adds what one kind of entry needs. The check
    // matters because calling an empty std::function throws.
    if (more) more(e, card);
  });
  return card;
}

// Each run of the template's function builds a new card with its own buttons and listeners.
engine::Template RequestEntryTemplate() {
  return {"FriendRequst", [](engine::World& world) {
            // Filled by the callback while the card is being built, then read by the loop below to
            // connect the clicks.
            std::array<Obj, 2> buttons;
            Obj card = EntryCard<FrinedsRequst>(world, "FriendRequst", {0.2f, 0.35f, 0.45f, 1}, [&](FrinedsRequst& e, Obj parent) {
              buttons = {ui::Button(world, parent, "AcceptRequest", "Accept", {150, 0}, {}, 170, 90),
                         ui::Button(world, parent, "RefuseRequest", "Refuse", {330, 0}, {}, 170, 90)};
              e.buttons = buttons;
            });
            auto entry = card.GetComponent<FrinedsRequst>();
            for (bool accept : {true, false}) {
              // true picks button 0, Accept, and calls Event(true); false picks button 1, Refuse.
              // The entry and the flag are captured by value because the locals are gone when a
              // click comes.
              entry->Keep(buttons[accept ? 0 : 1].Require<engine::Button>().on_click.AddListener(
                  [entry, accept] { entry->Event(accept); }));
            }
            return card;
          }};
}

engine::Template FriendEntryTemplate() {
  return {"Friend", [](engine::World& world) {
            Obj invite;
            Obj card = EntryCard<Friends>(world, "Friend", {0.2f, 0.4f, 0.3f, 1}, [&](Friends& e, Obj parent) {
              invite = ui::Button(world, parent, "InviteButton", "Invite", {250, 0}, {}, 220, 90);
              e.InviteButton = invite;
              e.loading = ui::Text(world, parent, "InviteLoading", "Sending...", {250, 50}, 24, 220, 30);
              // The "Sending..." text starts hidden; the entry keeps a reference to it.
              e.loading.Hide();
            });
            auto entry = card.GetComponent<Friends>();
            entry->Keep(invite.Require<engine::Button>().on_click.AddListener([entry] { entry->InvitePlayer(); }));
            return card;
          }};
}

// A scrolling list of entries: its holder sits at `at`; the content under it lays the entries out.
Obj EntryList(engine::World& world, Obj window, const std::string& name, engine::Vec2 at) {
  // The holder carries the list's place in the window, which leaves the content's own position
  // free. Callers get the content, since entries go under it.
  Obj holder = world.CreateObject(name + "Holder", window);
  holder.SetPosition({at.x, at.y, 0});
  Obj content = world.CreateObject(name, holder);
  // One column makes the grid a vertical list; a cell is 130 + 10 = 140 high, which leaves a gap
  // of 10 between cards.
  content.AddComponent<CardGrid>([](CardGrid& g) {
    g.columns = 1;
    g.cell_width = kEntryWidth;
    g.cell_height = kEntryHeight + 10;
  });
  return content;
}

}  // namespace

// Needs the database and its masseges button, so the top bar must be built first.
void BuildFriendsWindow(engine::World& world, SinglePlayerScene& scene, MenuParts& parts) {
  (void)scene;
  Database& db = *parts.database;
  Obj window = ui::Panel(world, parts.menu, "MassegesBox", {540, 960}, 1000, 1560, {0.1f, 0.2f, 0.3f, 0.97f});
  window.Hide();
  ui::Text(world, window, "FriendsTitle", "Friends", {540, 250}, 52);
  db._SendFR_ID = ui::Field(world, window, "SendFR_ID", {400, 380}, "Player ID", engine::ContentType::Integer, 560);
  db._SendFR_Send = ui::Button(world, window, "SendFR_Send", "Send", {850, 380}, {}, 220, 100);
  db._SendFR_Loading = ui::Text(world, window, "SendFR_Loading", "Sending...", {540, 460}, 30);
  db._SendFR_Loading.Hide();
  // The listener takes its own copy of this reference, as the MenuParts it comes from is a local
  // of the menu builder.
  auto database = parts.database;
  db.Keep(db._SendFR_Send.Require<engine::Button>().on_click.AddListener([database] { database->SendFriendRequst(); }));

  ui::Text(world, window, "RequestsTitle", "Requests", {540, 530}, 38);
  Obj requests = EntryList(world, window, "ContentFriendRequsts", {540, 610});
  ui::Text(world, window, "FriendsListTitle", "Your friends", {540, 1060}, 38);
  Obj friends = EntryList(world, window, "ContentFriends", {490, 1140});
  window.AddComponent<MassegesBox>([&](MassegesBox& box) {
    box.FriendRequstsPrefab = RequestEntryTemplate();
    box.FriendPrefab = FriendEntryTemplate();
    box.ContentFriendRequsts = requests;
    box.ContentFriends = friends;
    box.DB = parts.database;
  });
  ui::Button(world, window, "CloseFriends", "Back", {540, 1660}, [window] { window.Hide(); });
  // The top bar leaves this button disabled until the profile is loaded, so the window cannot be
  // opened by it before then.
  db.Keep(db.masseges.Require<engine::Button>().on_click.AddListener([window] { window.Show(); }));
}

void BuildProfileViewer(engine::World& world, SinglePlayerScene& scene, MenuParts& parts) {
  (void)scene;
  engine::Ref<show_profile> viewer = BuildProfileViewerPanel(world, parts.menu, GenderIcons());
  parts.database->Profile = viewer;
  // The menu's picture opens the viewer on the own profile.
  if (Obj up_image = parts.auth->UpImage) {
    Obj window = viewer->Object();
    // The second listener on this button: the top bar's calls ShowInfoInProfile(true), and this
    // one shows the window.
    viewer->Keep(up_image.Require<engine::Button>().on_click.AddListener([window] { window.Show(); }));
  }
}

// Matchmaking must already be in the scene, because its reference is copied into the script here.
void BuildInvitationPopup(engine::World& world, SinglePlayerScene& scene, MenuParts& parts) {
  Obj popup = world.CreateObject("InvitePopup", parts.menu);
  Obj panel = ui::Panel(world, popup, "InvitePannar", {540, 700}, 900, 420, {0.1f, 0.25f, 0.35f, 0.97f});
  ui::Text(world, panel, "InviteTitle", "A friend invites you to a race", {540, 560}, 38, 820);
  Obj picture = ui::Panel(world, panel, "InviterImage", {260, 700}, 140, 140, {1, 1, 1, 1}, false);
  Obj name = ui::Text(world, panel, "InviterName", "", {600, 680}, 40, 500);
  Obj accept = ui::Button(world, panel, "AcceptInvite", "Accept", {380, 840}, {}, 260, 100);
  Obj refuse = ui::Button(world, panel, "RefuseInvite", "Refuse", {700, 840}, {}, 260, 100);
  auto invite = popup.AddComponent<InviteScript>([&](InviteScript& i) {
    i.Name = name;
    i.ProfileImage = picture;
    i.InvitePannar = panel;
    i.muiltyplayers = scene.matchmaking;
    i.db = parts.database;
    i.Avatars = AvatarPictures();
  });
  // join is copied with an initialiser because C++17 does not let a lambda capture a structured
  // binding directly.
  for (auto [button, join] : {std::pair{accept, true}, std::pair{refuse, false}})
    invite->Keep(button.Require<engine::Button>().on_click.AddListener([invite, join = join] { invite->Event(join); }));
  // Hides the outer object that carries the script; the inner panel's own state is left as it is.
  popup.Hide();
  parts.database->Invite = invite;
}

}  // namespace scenes
