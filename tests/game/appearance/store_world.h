#pragma once
// A menu with the real store window, the profile controller and the run
// manager over an in-memory document store, for tests of the store.

#include <memory>

#include "game/account/Database.h"
#include "game/scenes/single_player.h"
#include "game/scenes/store/store_window.h"
#include "game/shell/ErrorsMasseges.h"
#include "game/shell/product.h"
#include "tests/game/appearance/character_world.h"
#include "tests/support/fakes/fake_document_store.h"

namespace appearance_test {

inline constexpr const char* kPlayer = "player-1";
inline const std::string kPlayerPath = std::string("User/") + kPlayer;

// A stored profile with the given currencies and purchases.
inline std::string Profile(int fish, int diamonds, std::vector<std::string> purchases = {}) {
  User user;
  user.ID = kPlayer;
  user.Name = "River";
  user.uID = "1000000001";
  user.IsThereAvatar = true;
  user.Gender = u'M';
  user.Level = 1;
  user.Fish = fish;
  user.Diamond = diamonds;
  user.Purchases = std::move(purchases);
  return json::Write(user);
}

inline std::string ProductOf(const std::string& id, int fish, int diamonds) {
  return json::Write(Product{id, fish, diamonds});
}

class StoreWorld {
 public:
  StoreWorld() {
    store = std::make_shared<test_support::FakeDocumentStore>();
    world.GetServices().Provide<cloud::DocumentStore>(store);
    SignInInfo::IsPlayerSignIn = true;
    SignInInfo::PlayerID = kPlayer;
    SignInInfo::IsDataLoaded = true;  // no scheduled loads: each test starts its own
    engine::World::Construction scope(world);
    scene.canvas = world.CreateObject("Canvas");
    engine::Obj boat = world.CreateObject("Boat");
    scene.op = world.CreateObject("Op").AddComponent<opritions>([&](opritions& o) { o.Player = boat; });
    scene.error_box = world.CreateObject("Error Box", scene.canvas);
    scene.errors = scene.error_box.AddComponent<ErrorsMasseges>();
    scene.database = world.CreateObject("Database").AddComponent<Database>([&](Database& d) {
      d.op = scene.op;
      d.error_box_massege = scene.errors;
    });
    scene.error_box.Hide();
    window = scenes::BuildStoreWindow(world, scene);
    window.Hide();  // as in the menu: opened by its button
  }

  opritions& Op() { return *scene.op; }
  Database& Db() { return *scene.database; }
  // The stored profile.
  User Stored() const { return json::ReadOrNone<User>(store->Get(kPlayerPath).value_or("")).value_or(User{}); }
  engine::Obj BuyButton(int item) const {
    for (const char* page : {"Page Boats", "Page Clothes"})
      if (engine::Obj b = window.Child(page).Child("Buy " + std::to_string(item))) return b;
    return {};
  }
  // Runs a few frames: the read completes, the purchase settles, the write and the next read follow.
  void Settle() { world.Run(0.2); }

  engine::World world;
  std::shared_ptr<test_support::FakeDocumentStore> store;
  scenes::SinglePlayerScene scene;
  engine::Obj window;
};

}  // namespace appearance_test
