#pragma once
// A world with the profile controller of the main menu on a scripted store,
// a signed-in player whose profile is stored, and the static holders reset.

#include <gtest/gtest.h>

#include <memory>

#include "game/account/Database.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/SignInInfo.h"
#include "platform/engine/engine.h"
#include "tests/game/account/account_world.h"
#include "tests/game/account/scripted_store.h"

namespace account_test {

// The profile a sign-up makes (250 fish, 5 diamonds) with its short ID
// already assigned, so the menu's loads leave it alone.
inline User FreshProfile() {
  User u = account_test::NamedProfile(kPlayerId);
  u.Avatar = 0;  // index 0 of the avatar pictures
  return u;
}

class AccountTest : public testing::Test {
 protected:
  void SetUp() override {
    PlayerSet::Reset();
    SignInInfo::Reset();
    SignInInfo::IsPlayerSignIn = true;
    SignInInfo::PlayerID = kPlayerId;
    world.GetServices().Provide<cloud::DocumentStore>(store);
  }
  void TearDown() override {
    PlayerSet::Reset();
    SignInInfo::Reset();
  }

  // Stores `profile` as the player's record and makes it the working copy.
  void StoreProfile(const User& profile) {
    store->Put(std::string("User/") + kPlayerId, json::Write(profile));
    db->UpdateInfo = profile;
  }
  // The player's record as stored now (absent when none is).
  std::optional<User> StoredProfile() const {
    return account_test::StoredUser(*store, std::string("User/") + kPlayerId);
  }
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) world.Step(kFrame);
  }

  engine::World world;
  std::shared_ptr<ScriptedStore> store = std::make_shared<ScriptedStore>();
  engine::Ref<Database> db = world.CreateObject("Database").AddComponent<Database>();
};

}  // namespace account_test
