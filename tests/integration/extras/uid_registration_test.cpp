// Short player IDs against the real server: the menu's profile controller
// on the real document-store client draws, checks and registers a short ID;
// a taken ID and a registration the server refuses with 409 make it draw
// again, and the profile only ever stores an ID that UIDs/ maps to it.

#include <chrono>
#include <functional>
#include <thread>

#include "game/account/Database.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/SignInInfo.h"
#include "platform/cloud/cloud_clients.h"
#include "platform/engine/engine.h"
#include "tests/integration/extras/extras_server.h"
#include "tests/support/log_recorder.h"

namespace integration_test {
namespace {

// The real store, with hooks that run just before a candidate under UIDs/ is
// checked and just before its registration is sent.
class RacingStore final : public cloud::DocumentStore {
 public:
  explicit RacingStore(std::shared_ptr<cloud::DocumentStore> real) : real_(std::move(real)) {}
  std::function<void(const std::string& candidate)> before_check;
  std::function<void(const std::string& candidate)> before_registration;
  std::vector<std::string> checked;  // candidates read under UIDs/, in order

  tasks::Task<std::optional<std::string>> Read(const cloud::DocumentReference& reference) override {
    const auto& s = reference.Segments();
    if (s.size() == 2 && s[0] == "UIDs") {
      checked.push_back(s[1]);
      if (before_check) before_check(s[1]);
    }
    return real_->Read(reference);
  }
  tasks::Task<tasks::Unit> Write(const cloud::DocumentReference& reference, std::string json) override {
    const auto& s = reference.Segments();
    if (s.size() == 2 && s[0] == "UIDs" && before_registration) before_registration(s[1]);
    return real_->Write(reference, std::move(json));
  }
  tasks::Task<cloud::VersionedText> ReadVersioned(const cloud::DocumentReference& reference) override {
    return real_->ReadVersioned(reference);
  }
  tasks::Task<cloud::ConditionalWrite> WriteIf(const cloud::DocumentReference& reference, std::string json,
                                               std::string read_at) override {
    return real_->WriteIf(reference, std::move(json), std::move(read_at));
  }

 private:
  std::shared_ptr<cloud::DocumentStore> real_;
};

class UidRegistration : public ExtrasServerTest {
 protected:
  void SetUp() override {
    ExtrasServerTest::SetUp();
    PlayerSet::Reset();
    SignInInfo::Reset();
    // The player signs in through the game's own client; the profile has no short ID yet.
    cloud::CloudClientOptions options;
    options.base_url = server->BaseUrl();
    options.data_folder = dir.path() / "game";
    clients = std::make_unique<cloud::CloudClients>(options);
    auto user = clients->Auth()->CreateUser("short-id@example.com", "secret-pass");
    ASSERT_TRUE(user.Wait(std::chrono::seconds(30)) && user.IsCompletedSuccessfully()) << user.Error();
    uid = user.Result().uid;
    User profile;
    profile.ID = uid;
    profile.Name = "Salem";
    profile.IsThereAvatar = true;
    profile.Gender = u'M';
    profile.Level = 1;
    profile.Fish = 250;
    profile.Diamond = 5;
    auto written = clients->Store()->Root().Child("User").Child(uid).Write(json::Write(profile));
    ASSERT_TRUE(written.Wait(std::chrono::seconds(30)) && written.IsCompletedSuccessfully()) << written.Error();

    other = integration_test::sign_up(*http, "other");
    store = std::make_shared<RacingStore>(clients->Store());
    engine::WorldOptions world_options;
    world = std::make_unique<engine::World>(world_options);
    world->GetServices().Provide<cloud::DocumentStore>(store);
    SignInInfo::IsPlayerSignIn = true;
    SignInInfo::PlayerID = uid;
  }
  void TearDown() override {
    world.reset();
    clients.reset();
    PlayerSet::Reset();
    SignInInfo::Reset();
    ExtrasServerTest::TearDown();
  }

  // Another player registers `candidate` for itself, as a racing game would.
  void RegisterForOther(const std::string& candidate) {
    auto reply = http->put(DbPath({"UIDs", candidate}), R"({"OrignalID":")" + other.uid + R"("})",
                           integration_test::bearer(other.id_token));
    ASSERT_EQ(reply.status, 200) << reply.body;
  }
  // Starts the menu's profile controller and steps it in real time until its
  // short-ID flow has stored the ID in the profile (bounded); the stored profile.
  std::optional<User> RunMenuUntilShortId() {
    db = world->CreateObject("Database").AddComponent<Database>();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::optional<User> stored;
    while (std::chrono::steady_clock::now() < deadline) {
      world->Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (db->ShortIdStatus() == Database::ShortIdState::Stored) {
        stored = StoredProfile(uid);
        if (stored && !stored->uID.empty()) break;
      }
    }
    return stored;
  }
  std::string MappedTo(const std::string& candidate) {
    auto reply = http->get(DbPath({"UIDs", candidate}), Admin());
    auto record = json::ReadOrNone<uID>(reply.body);
    return record ? record->OrignalID : "";
  }

  std::unique_ptr<cloud::CloudClients> clients;
  std::string uid;
  integration_test::Player other;
  std::shared_ptr<RacingStore> store;
  std::unique_ptr<engine::World> world;
  engine::Ref<Database> db;
};

TEST_F(UidRegistration, FreeCandidateIsRegisteredAndStored) {
  auto stored = RunMenuUntilShortId();
  ASSERT_TRUE(stored);
  ASSERT_EQ(store->checked.size(), 1u);
  EXPECT_EQ(stored->uID, store->checked[0]);
  EXPECT_EQ(MappedTo(stored->uID), uid);
  EXPECT_EQ(db->ShortIdStatus(), Database::ShortIdState::Stored);
}

TEST_F(UidRegistration, TakenCandidateIsSkippedWithoutAWrite) {
  // Another player holds the first candidate by the time it is checked.
  store->before_check = [&](const std::string& candidate) {
    if (store->checked.size() == 1) RegisterForOther(candidate);
  };
  auto stored = RunMenuUntilShortId();
  ASSERT_TRUE(stored);
  const auto draws = store->checked;
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_TRUE(test_support::Logged(*world).Contains("This User ID Is Exist"));
  EXPECT_EQ(stored->uID, draws[1]);
  EXPECT_EQ(MappedTo(draws[0]), other.uid);  // untouched
  EXPECT_EQ(MappedTo(draws[1]), uid);
}

TEST_F(UidRegistration, RegistrationRefusedWith409DrawsAgainAndStoresOnlyTheMappedId) {
  // Both games find the first candidate free; the other one registers first.
  int raced = 0;
  store->before_registration = [&](const std::string& candidate) {
    if (raced++ == 0) RegisterForOther(candidate);
  };
  auto stored = RunMenuUntilShortId();
  ASSERT_TRUE(stored);
  const auto draws = store->checked;
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_TRUE(test_support::Logged(*world).Contains("This User ID Isn't Registered: The entry already exists."));
  EXPECT_EQ(stored->uID, draws[1]);
  EXPECT_EQ(MappedTo(draws[0]), other.uid);
  EXPECT_EQ(MappedTo(draws[1]), uid);
}

}  // namespace
}  // namespace integration_test
