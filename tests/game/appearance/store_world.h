#pragma once
// The real scene "SinglePlayer" with a signed-in player over an in-memory
// document store, for tests of the store.

#include <memory>

#include "game/account/Database.h"
#include "game/run/opritions.h"
#include "game/scenes/single_player.h"
#include "game/shell/ErrorsMasseges.h"
#include "game/shell/product.h"
#include "tests/game/appearance/character_world.h"
#include "tests/support/fakes/fake_auth_service.h"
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
    auto auth = std::make_shared<test_support::FakeAuthService>();
    cloud::AuthUser player;
    player.uid = kPlayer;
    auth->SetCurrentUser(player);
    world.GetServices().Provide<cloud::DocumentStore>(store);
    world.GetServices().Provide<cloud::AuthService>(auth);
    SignInInfo::IsDataLoaded = true;  // no scheduled loads: each test starts its own
    scene = scenes::BuildSinglePlayerContent(world);
    window = scene.store_window;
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
