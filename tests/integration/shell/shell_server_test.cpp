// The shell's cloud-facing pieces against the real vorkan-server on a loopback
// port: savedata's short-ID write, and the error box fed with the sign-in
// failures that the server really sends.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/shell/ErrorsMasseges.h"
#include "game/shell/FixGUITextCS.h"
#include "platform/cloud/cloud_clients.h"
#include "tests/integration/support/accounts.h"
#include "tests/integration/support/server_process.h"
#include "tests/support/log_recorder.h"

namespace {

using integration_test::ServerProcess;
using integration_test::UniqueEmail;
using test_support::TempFolder;
using namespace std::chrono_literals;

constexpr double kFrame = 1.0 / 60;
constexpr auto kCallTimeout = 15s;

template <class T>
T Await(const tasks::Task<T>& task) {
  EXPECT_TRUE(task.Wait(kCallTimeout)) << "call did not end in time";
  if (!task.IsCompletedSuccessfully()) throw std::runtime_error("call failed: " + task.Error());
  return task.Result();
}

// Steps the game until `done` holds. The server answers in real time, so the
// loop is bounded by the clock rather than by game time.
bool StepUntil(engine::World& world, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kCallTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    world.Step(kFrame);
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// The game's document store client, passed through; keeps each write's task
// so that a test can tell when the game has seen the write's outcome.
class WatchedStore : public cloud::DocumentStore {
 public:
  explicit WatchedStore(std::shared_ptr<cloud::DocumentStore> real) : real_(std::move(real)) {}
  tasks::Task<std::optional<std::string>> Read(const cloud::DocumentReference& reference) override {
    return real_->Read(reference);
  }
  tasks::Task<tasks::Unit> Write(const cloud::DocumentReference& reference, std::string json) override {
    writes.push_back(real_->Write(reference, std::move(json)));
    return writes.back();
  }
  tasks::Task<cloud::VersionedText> ReadVersioned(const cloud::DocumentReference& reference) override {
    return real_->ReadVersioned(reference);
  }
  tasks::Task<cloud::ConditionalWrite> WriteIf(const cloud::DocumentReference& reference, std::string json,
                                               std::string read_at) override {
    return real_->WriteIf(reference, std::move(json), std::move(read_at));
  }
  std::vector<tasks::Task<tasks::Unit>> writes;

 private:
  std::shared_ptr<cloud::DocumentStore> real_;
};

// One game: a world whose document store is the real client of `clients`.
struct Game {
  explicit Game(const std::string& base_url)
      : clients(std::make_unique<cloud::CloudClients>(cloud::CloudClientOptions{base_url, device.path(), {}, {}})),
        store(std::make_shared<WatchedStore>(clients->Store())) {
    world.GetServices().Provide<cloud::DocumentStore>(store);
  }
  ~Game() { clients.reset(); }  // ends calls in flight while the world still takes their completions

  // Calls savedata once and steps until the game has handled the write's end.
  tasks::Task<tasks::Unit> SaveAndSettle(FixGUITextCS& fix) {
    const std::size_t before = store->writes.size();
    fix.savedata();
    EXPECT_EQ(store->writes.size(), before + 1) << "savedata sent no write";
    if (store->writes.size() == before) return tasks::Task<tasks::Unit>::FromError("no write");
    auto task = store->writes.back();
    // Queued to the main thread after savedata's own completion handler.
    auto handled = std::make_shared<bool>(false);
    task.ContinueOn(world.MainThread(), [handled](const tasks::Task<tasks::Unit>&) { *handled = true; });
    EXPECT_TRUE(StepUntil(world, [&] { return *handled; })) << "the write did not end in time";
    return task;
  }

  engine::World world;
  TempFolder device;
  std::unique_ptr<cloud::CloudClients> clients;
  std::shared_ptr<WatchedStore> store;
};

class ShellServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new ServerProcess(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_FALSE(server_->BaseUrl().empty()) << server_->Problem(); }

  // A game with a freshly signed-up player; returns the player's uid.
  std::string SignUp(Game& game) {
    return Await(game.clients->Auth()->CreateUser(UniqueEmail("shell"), "secret-pass")).uid;
  }
  // The developer label that writes `record_uid` under UIDs/<short_id>.
  static engine::Ref<FixGUITextCS> DevLabel(Game& game, const std::string& record_uid, const std::string& short_id) {
    auto fix = game.world.CreateObject("dev").AddComponent<FixGUITextCS>([&](FixGUITextCS& f) {
      f.UpdateuID.OrignalID = record_uid;
      f.SaveShortID = short_id;
    });
    game.world.Step(kFrame);
    return fix;
  }

  static ServerProcess* server_;
};

ServerProcess* ShellServerTest::server_ = nullptr;

TEST_F(ShellServerTest, SavedataStoresTheShortIdRecordAndLogsOnceStored) {
  Game game(server_->BaseUrl());
  const std::string uid = SignUp(game);
  auto fix = DevLabel(game, uid, "2000000001");

  auto write = game.SaveAndSettle(*fix);
  EXPECT_TRUE(write.IsCompletedSuccessfully()) << write.Error();
  EXPECT_EQ(test_support::Logged(game.world).Count("ITS DONE!"), 1u);
  EXPECT_EQ(test_support::Logged(game.world).CountLevel(engine::LogLevel::Warning), 1u);

  // Another player reads exactly the record's JSON under the short ID.
  Game other(server_->BaseUrl());
  SignUp(other);
  auto stored = Await(other.clients->Store()->Root().Child("UIDs/2000000001").Read());
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, R"({"OrignalID":")" + uid + R"("})");
}

TEST_F(ShellServerTest, SavedataReportsNothingWhenTheServerRefusesTheWrite) {
  Game owner(server_->BaseUrl());
  const std::string owner_uid = SignUp(owner);
  ASSERT_TRUE(owner.SaveAndSettle(*DevLabel(owner, owner_uid, "2000000002")).IsCompletedSuccessfully());

  struct Case {
    const char* name;
    bool signed_in;
  };
  for (const Case c : {Case{"short ID taken by another player", true}, Case{"signed out", false}}) {
    SCOPED_TRACE(c.name);
    Game game(server_->BaseUrl());
    const std::string uid = c.signed_in ? SignUp(game) : "nobody";
    auto write = game.SaveAndSettle(*DevLabel(game, uid, "2000000002"));
    EXPECT_TRUE(write.IsFaulted());
    EXPECT_FALSE(test_support::Logged(game.world).Contains("ITS DONE!"));
    EXPECT_EQ(test_support::Logged(game.world).CountLevel(engine::LogLevel::Warning), 0u);
  }
  auto stored = Await(owner.clients->Store()->Root().Child("UIDs/2000000002").Read());
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, R"({"OrignalID":")" + owner_uid + R"("})");
}

TEST_F(ShellServerTest, SignInFailuresFromTheServerShowTheirPanels) {
  Game game(server_->BaseUrl());
  const std::string taken = UniqueEmail("taken");
  Await(game.clients->Auth()->CreateUser(taken, "secret-pass"));
  Await(game.clients->Auth()->SignOut());

  auto& auth = *game.clients->Auth();
  struct Case {
    const char* name;
    std::function<tasks::Task<cloud::AuthUser>()> call;
    int panel;
  };
  const std::vector<Case> cases = {
      {"no e-mail", [&] { return auth.CreateUser("", "secret-pass"); }, 0},
      {"unknown user", [&] { return auth.SignIn(UniqueEmail("nobody"), "secret-pass"); }, 1},
      {"wrong password", [&] { return auth.SignIn(taken, "wrong-pass"); }, 2},
      {"bad address", [&] { return auth.CreateUser("not-an-address", "secret-pass"); }, 3},
      {"address in use", [&] { return auth.CreateUser(taken, "secret-pass"); }, 5},
      {"no password", [&] { return auth.CreateUser(UniqueEmail("nopass"), ""); }, 6},
      // The server's own texts outside the table take the general panel.
      {"short password", [&] { return auth.CreateUser(UniqueEmail("short"), "abc"); }, 16},
  };

  engine::Obj box_object = game.world.CreateObject("error_box");
  std::vector<engine::Obj> panels;
  for (int i = 0; i < 17; ++i) panels.push_back(game.world.CreateObject("panel " + std::to_string(i), box_object));
  auto box = box_object.AddComponent<ErrorsMasseges>([&](ErrorsMasseges& e) { e.Errors = panels; });

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto task = c.call();
    ASSERT_TRUE(task.Wait(kCallTimeout));
    ASSERT_TRUE(task.IsFaulted());
    box->ShowError(task.Error());
    game.world.Step(kFrame);
    std::vector<int> shown;
    for (int i = 0; i < 17; ++i)
      if (panels[i].IsShown()) shown.push_back(i);
    EXPECT_EQ(shown, std::vector<int>{c.panel}) << "server text: \"" << task.Error() << "\"";
  }
}

}  // namespace
