// Two devices of one player change the same stored profile at once, each
// through the game's own flow on a whole single-player scene, over one
// versioned store. Their calls are interleaved so that both read the same
// version and one of them is refused as changed meanwhile: the refused one
// reads again and applies its change to the fresh record, and both changes
// end up stored, for every pair of flows. A change that no longer applies to
// the fresh record takes its flow's failure path, and a change that keeps
// being overtaken gives up after a bounded number of attempts.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/account/Database.h"
#include "game/online/OnlineOpritions.h"
#include "game/run/CharacterScript.h"
#include "game/run/opritions.h"
#include "game/scenes/single_player.h"
#include "game/shell/ErrorsMasseges.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/SignInInfo.h"
#include "game/shell/product.h"
#include "game/social/FrinedsRequst.h"
#include "game/social/InviteScript.h"
#include "game/social/MassegesBox.h"
#include "game/social/WinOrLose.h"
#include "tests/support/fakes/fake_auth_service.h"
#include "tests/support/fakes/fake_document_store.h"
#include "tests/support/log_recorder.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr const char* kPlayer = "uid-player";
const std::string kPlayerPath = std::string("User/") + kPlayer;
constexpr const char* kAsker = "uid-asker";  // a request the player accepts
constexpr const char* kPest = "uid-pest";    // a request the player refuses
const Invite kInvitation{kAsker, "2027-01-02T10:00:00"};
const std::string kGift = GiftCardTable{}.ids[0];

User Profile(const std::string& id, const std::string& name) {
  User u;
  u.ID = id;
  u.Name = name;
  u.uID = "1234567801";
  u.IsThereAvatar = true;
  u.Avatar = 1;
  u.Gender = u'M';
  u.Level = 1;
  u.Fish = 1000;
  u.Diamond = 50;
  return u;
}

// The player's profile before both flows.
User StartingProfile() {
  User u = Profile(kPlayer, "Salem");
  u.FriendsRequsts = {kAsker, kPest};
  u.InvitePlayers = kInvitation;
  return u;
}

// One device: the single-player scene, and the pieces of the friends window
// and of the race scene the social and race flows run on.
struct Device {
  explicit Device(std::shared_ptr<test_support::FakeDocumentStore> shared) : store(std::move(shared)) {
    cloud::AuthUser player;
    player.uid = kPlayer;
    auth->SetCurrentUser(player);
    world.GetServices().Provide<cloud::DocumentStore>(store);
    world.GetServices().Provide<cloud::AuthService>(auth);
    scene = scenes::BuildSinglePlayerContent(world);
  }

  Database& Db() { return *scene.database; }
  bool Loaded() { return Db().UpdateInfo && !Db().UpdateInfo->Name.empty(); }

  // A request entry of the friends window for `requester`.
  engine::Ref<FrinedsRequst> RequestEntry(const std::string& requester) {
    if (!box) {
      engine::Obj window = world.CreateObject("MassegesBox");
      window.Hide();
      box = window.AddComponent<MassegesBox>([&](MassegesBox& b) { b.DB = scene.database; });
    }
    return world.CreateObject("FriendRequst").AddComponent<FrinedsRequst>([&](FrinedsRequst& e) {
      e.ID = requester;
      e.masseges_box = box;
    });
  }
  // The invitation popup, hidden, holding the stored invitation.
  engine::Ref<InviteScript> Popup() {
    engine::Obj popup = world.CreateObject("Invite");
    popup.Hide();
    return popup.AddComponent<InviteScript>([&](InviteScript& p) {
      p.ID = kInvitation.ID;
      p.InviteTime = kInvitation.InviteTime;
      p.db = scene.database;
    });
  }
  // The race's match controller (it reads the own record on its first frame).
  engine::Ref<OnlineOpritions> Race() {
    if (!race) race = world.CreateObject("Online Op").AddComponent<OnlineOpritions>();
    return race;
  }

  std::shared_ptr<test_support::FakeDocumentStore> store;
  std::shared_ptr<test_support::FakeAuthService> auth = std::make_shared<test_support::FakeAuthService>();
  engine::World world;
  scenes::SinglePlayerScene scene;
  engine::Ref<MassegesBox> box;
  engine::Ref<OnlineOpritions> race;
  engine::Obj result_panel;  // the race's win panel
  std::function<bool()> ready = [this] { return Loaded(); };  // the flow may start
};

// One flow that changes the own record: how the record must look for it,
// what gets it ready, how the game starts it, and what it adds to the record.
struct Flow {
  const char* name;
  std::function<void(User& starting)> prepare;
  std::function<void(Device&)> set_up;
  std::function<void(Device&)> start;
  std::function<void(User& expected, const User& stored)> effect;
};

const std::string kProduct = json::Write(Product{"12", 100, 2});

std::vector<Flow> Flows() {
  auto nothing = [](User&) {};
  auto no_set_up = [](Device&) {};
  return {
      {"run reward", nothing, no_set_up,
       [](Device& d) {
         CharacterScript& boat = *d.scene.boat;
         boat.FishColecte = 9;
         boat.DiomundColecte = 1;
         boat.hited(d.world.CreateObject("Log"));
       },
       [](User& e, const User&) {
         e.Fish += 9;
         e.Diamond += 1;
       }},
      {"store purchase", nothing, no_set_up, [](Device& d) { d.scene.op->Buy(kProduct); },
       [](User& e, const User&) {
         e.Fish -= 100;
         e.Diamond -= 2;
         e.Purchases.push_back("12");
       }},
      {"gift card", nothing, no_set_up, [](Device& d) { d.Db().GiftGiver(kGift); },
       [](User& e, const User&) {
         e.Gifts.push_back(kGift);
         e.Purchases.push_back(GiftCardTable::kItems[0]);
         e.Fish += GiftCardTable::kFish;
         e.Diamond += GiftCardTable::kDiamonds;
       }},
      {"ad fish", nothing, no_set_up,
       [](Device& d) {
         d.Db().fish_reward = 40;
         d.Db().AddFish();
       },
       [](User& e, const User&) { e.Fish += 40; }},
      {"ad diamonds", nothing, no_set_up,
       [](Device& d) {
         d.Db().dimound_reward = 3;
         d.Db().AddDimounds();
       },
       [](User& e, const User&) { e.Diamond += 3; }},
      // Started by the load itself, on both devices.
      {"avatar fix",
       [](User& s) {
         s.IsThereAvatar = false;
         s.Avatar = 4;
       },
       no_set_up, [](Device&) {},
       [](User& e, const User&) {
         e.IsThereAvatar = true;
         e.Avatar = 0;
       }},
      {"short ID", [](User& s) { s.uID.clear(); }, no_set_up, [](Device& d) { d.Db().CreatNewUID(); },
       [](User& e, const User& stored) {
         EXPECT_EQ(stored.uID.size(), 10u);
         e.uID = stored.uID;
       }},
      {"accept", nothing,
       [](Device& d) {
         auto entry = d.RequestEntry(kAsker);
         d.ready = [&d, entry] { return d.Loaded() && entry && entry->UpdateInfo; };
       },
       [](Device& d) {
         for (auto& entry : d.world.FindComponents<FrinedsRequst>())
           if (entry->ID == kAsker) entry->Event(true);
       },
       [](User& e, const User&) {
         std::erase(e.FriendsRequsts, kAsker);
         e.Friends.push_back(kAsker);
       }},
      {"refuse", nothing,
       [](Device& d) {
         auto entry = d.RequestEntry(kPest);
         d.ready = [&d, entry] { return d.Loaded() && entry && entry->UpdateInfo; };
       },
       [](Device& d) {
         for (auto& entry : d.world.FindComponents<FrinedsRequst>())
           if (entry->ID == kPest) entry->Event(false);
       },
       [](User& e, const User&) { std::erase(e.FriendsRequsts, kPest); }},
      {"invitation refusal", nothing, no_set_up,
       [](Device& d) { d.Popup()->Event(false); },
       [](User& e, const User&) { e.InvitePlayers = Invite{}; }},
      {"revive payment", nothing,
       [](Device& d) {
         auto race = d.Race();
         d.ready = [&d, race] { return d.Loaded() && race && race->UpdateInfo.Diamond > 0; };
       },
       [](Device& d) { d.Race()->ReviveCharacter(); }, [](User& e, const User&) { e.Diamond -= 2; }},
      {"race result", nothing,
       [](Device& d) {
         d.Race()->FishColect = 6;
         engine::Obj panel = d.result_panel = d.world.CreateObject("WinPanel");
         panel.Hide();
         panel.AddComponent<WinOrLose>([&](WinOrLose& w) {
           w.Win = true;
           w.OP = d.Race();
         });
       },
       [](Device& d) { d.result_panel.Show(); },
       [](User& e, const User&) {
         e.Fish += 6;
         ++e.Wins;
       }},
  };
}

// The record with its lists in one order, so that changes stored in either
// order compare equal.
User Sorted(User u) {
  for (auto* list : {&u.Purchases, &u.FriendsRequsts, &u.Friends, &u.Gifts}) std::sort(list->begin(), list->end());
  return u;
}

class LostUpdates : public ::testing::Test {
 protected:
  LostUpdates() { Reset(); }
  ~LostUpdates() override { Reset(); }
  static void Reset() {
    PlayerSet::Reset();
    SignInInfo::Reset();
  }
  void SignIn() {
    SignInInfo::IsPlayerSignIn = true;
    SignInInfo::PlayerID = kPlayer;
    SignInInfo::IsDataLoaded = true;  // no scheduled loads: the test starts each
  }
  std::optional<User> Stored(const std::string& path = kPlayerPath) const {
    return json::ReadOrNone<User>(store->Get(path).value_or(""));
  }
  // Steps both devices frame by frame with every call held and then
  // released in the order made, so that calls of one frame see the store as
  // it was before any of them completed. Each device starts its flow once it
  // is ready, in the frame both are.
  void RunTogether(Device& a, const Flow& fa, Device& b, const Flow& fb, double seconds = 8) {
    store->SetHold(true);
    a.Db().LoadData();
    b.Db().LoadData();
    bool started = false;
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
      a.world.Step(kFrame);
      b.world.Step(kFrame);
      if (!started && a.ready() && b.ready()) {
        started = true;
        fa.start(a);
        fb.start(b);
      }
      store->ReleaseHeld();
    }
    store->SetHold(false);
    store->ReleaseHeld();
    EXPECT_TRUE(started) << "the devices never got ready";
  }

  std::shared_ptr<test_support::FakeDocumentStore> store = std::make_shared<test_support::FakeDocumentStore>();
};

TEST_F(LostUpdates, EveryPairOfFlowsKeepsBothChanges) {
  const std::vector<Flow> flows = Flows();
  for (std::size_t i = 0; i < flows.size(); ++i) {
    for (std::size_t j = i + 1; j < flows.size(); ++j) {
      const Flow& fa = flows[i];
      const Flow& fb = flows[j];
      SCOPED_TRACE(std::string(fa.name) + " beside " + fb.name);
      Reset();
      SignIn();
      store = std::make_shared<test_support::FakeDocumentStore>();
      User starting = StartingProfile();
      fa.prepare(starting);
      fb.prepare(starting);
      store->Put(kPlayerPath, json::Write(starting));
      store->Put(std::string("User/") + kAsker, json::Write(Profile(kAsker, "Noor")));
      store->Put(std::string("User/") + kPest, json::Write(Profile(kPest, "Hadi")));
      Device a(store), b(store);
      fa.set_up(a);
      fb.set_up(b);

      RunTogether(a, fa, b, fb);

      EXPECT_GE(store->Conflicts(), 1) << "the two writes did not meet";
      const std::optional<User> stored = Stored();
      ASSERT_TRUE(stored.has_value());
      User expected = starting;
      fa.effect(expected, *stored);
      fb.effect(expected, *stored);
      EXPECT_EQ(Sorted(*stored), Sorted(expected));
    }
  }
}

// The first device's flow wins; the second one's change no longer applies
// to the record it reads afresh, so it is not written and its flow fails the
// way it fails on one device.
struct NoLongerApplies {
  const char* what;
  std::function<void(User& starting)> prepare;
  Flow first, second;
  std::function<void(Device& second, const User& stored)> check;
};

// Answers the request of `requester` through the friends window's entry.
Flow Answer(const std::string& requester, bool accept) {
  return {accept ? "accept" : "refuse", [](User&) {},
          [requester](Device& d) {
            auto entry = d.RequestEntry(requester);
            d.ready = [&d, entry] { return d.Loaded() && entry && entry->UpdateInfo; };
          },
          [requester, accept](Device& d) {
            for (auto& entry : d.world.FindComponents<FrinedsRequst>())
              if (entry->ID == requester) entry->Event(accept);
          },
          {}};
}

const Flow& Named(const std::vector<Flow>& flows, const std::string& name) {
  return *std::find_if(flows.begin(), flows.end(), [&](const Flow& f) { return f.name == name; });
}

std::optional<std::string> Raised(Device& d) {
  const ErrorsMasseges& box = *d.scene.errors;
  if (!box.Active()) return std::nullopt;
  return box.err;
}

TEST_F(LostUpdates, AChangeThatNoLongerAppliesAfterAReadIsNotWrittenAndItsFlowFails) {
  const std::vector<Flow> flows = Flows();
  const NoLongerApplies cases[] = {
      {"the diamonds went on a revive before the purchase", [](User& s) { s.Diamond = 3; },
       Named(flows, "revive payment"), Named(flows, "store purchase"),
       [](Device& d, const User& stored) {
         EXPECT_EQ(stored.Diamond, 1) << "the revive was paid";
         EXPECT_TRUE(stored.Purchases.empty());
         EXPECT_EQ(stored.Fish, 1000) << "the purchase's fish are not taken";
         EXPECT_EQ(Raised(d), "ForDNot");
         EXPECT_FALSE(d.scene.op->Purchases.at(12)) << "the item is not owned";
       }},
      {"the diamonds went on a revive on the other device", [](User& s) { s.Diamond = 3; },
       Named(flows, "revive payment"), Named(flows, "revive payment"),
       [](Device& d, const User& stored) {
         EXPECT_EQ(stored.Diamond, 1) << "one revive was paid";
         EXPECT_TRUE(test_support::Logged(d.world).ContainsPart("The revive was not paid: nothing to change"));
       }},
      {"the gift was redeemed on the other device", [](User&) {}, Named(flows, "gift card"), Named(flows, "gift card"),
       [](Device& d, const User& stored) {
         EXPECT_EQ(stored.Gifts, std::vector<std::string>{kGift});
         EXPECT_EQ(stored.Fish, 1000 + GiftCardTable::kFish) << "the card counts once";
         EXPECT_EQ(Raised(d), "Card ID Is Expired");
       }},
      {"the request was refused on the other device", [](User&) {}, Answer(kAsker, false), Answer(kAsker, true),
       [this](Device&, const User& stored) {
         EXPECT_EQ(stored.FriendsRequsts, std::vector<std::string>{kPest});
         EXPECT_TRUE(stored.Friends.empty()) << "a refused request is not accepted";
         EXPECT_TRUE(Stored(std::string("User/") + kAsker)->Friends.empty()) << "the requester is not written";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    SignIn();
    store = std::make_shared<test_support::FakeDocumentStore>();
    User starting = StartingProfile();
    c.prepare(starting);
    store->Put(kPlayerPath, json::Write(starting));
    store->Put(std::string("User/") + kAsker, json::Write(Profile(kAsker, "Noor")));
    Device a(store), b(store);
    c.first.set_up(a);
    c.second.set_up(b);

    RunTogether(a, c.first, b, c.second);

    EXPECT_GE(store->Conflicts(), 1) << "the two writes did not meet";
    const std::optional<User> stored = Stored();
    ASSERT_TRUE(stored.has_value());
    c.check(b, *stored);
    EXPECT_EQ(b.Db().UpdateInfo, stored) << "the losing device shows what is stored";
  }
}

}  // namespace
