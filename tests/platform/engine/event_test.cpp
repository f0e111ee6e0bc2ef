// Listeners and their connections: a dropped connection keeps the listener,
// Disconnect and a scoped connection end it, a component's kept listeners and
// completions end with the component, and the frame calls come only to
// components that take them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/tasks/task.h"

namespace engine_test {
namespace {

using engine::Event;

TEST(Event, ADroppedConnectionKeepsTheListenerAndDisconnectEndsIt) {
  Event<int> event;
  std::vector<std::string> calls;
  event.AddListener([&](int n) { calls.push_back("kept " + std::to_string(n)); });
  engine::Connection second = event.AddListener([&](int n) { calls.push_back("second " + std::to_string(n)); });
  event.Invoke(1);
  EXPECT_TRUE(second.Connected());
  second.Disconnect();
  EXPECT_FALSE(second.Connected());
  event.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"kept 1", "second 1", "kept 2"}));
  EXPECT_EQ(event.ListenerCount(), 1u);
}

TEST(Event, AScopedConnectionEndsItsListenerWhenItGoesAndCanBeMoved) {
  Event<> event;
  int calls = 0;
  engine::ScopedConnection outer;
  {
    engine::ScopedConnection inner = event.AddListener([&] { ++calls; });
    event.Invoke();
    outer = std::move(inner);  // the listener goes on with the moved-to connection
  }
  event.Invoke();
  EXPECT_EQ(calls, 2);
  outer = engine::ScopedConnection();  // replacing it ends the listener
  event.Invoke();
  EXPECT_EQ(calls, 2);
}

TEST(Event, AListenerDisconnectedByAnEarlierOneInTheSameCallIsSkipped) {
  Event<> event;
  engine::Connection later;
  int later_calls = 0;
  event.AddListener([&] { later.Disconnect(); });
  later = event.AddListener([&] { ++later_calls; });
  event.Invoke();
  EXPECT_EQ(later_calls, 0);
}

TEST(Event, AConnectionOutlivingItsEventDoesNothing) {
  engine::Connection c;
  {
    Event<> event;
    c = event.AddListener([] {});
  }
  EXPECT_FALSE(c.Connected());
  c.Disconnect();
}

class Keeper : public engine::Component {};

TEST(Event, ListenersAComponentKeepsEndWhenItIsDestroyed) {
  engine::World world;
  Event<> event;
  int calls = 0;
  engine::Obj owner = world.CreateObject("owner");
  owner.AddComponent<Keeper>()->Keep(event.AddListener([&] { ++calls; }));
  event.Invoke();
  owner.Destroy();
  world.Step(0.016);
  event.Invoke();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(event.ListenerCount(), 0u);
}

TEST(ConnectedCall, CallsUntilDisconnectedAndItsCopiesShareTheSwitch) {
  std::vector<int> calls;
  engine::ConnectedCall call([&](int n) { calls.push_back(n); });
  auto copy = call;
  engine::Connection connection = call.GetConnection();
  call(1);
  copy(2);
  connection.Disconnect();
  call(3);
  copy(4);
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  EXPECT_FALSE(copy.IsConnected());
}

TEST(ConnectedCall, ItsConnectionEndsWithTheLastCopy) {
  engine::Connection connection;
  {
    engine::ConnectedCall call([] {});
    connection = call.GetConnection();
    EXPECT_TRUE(connection.Connected());
  }
  EXPECT_FALSE(connection.Connected());
}

// A completion a component keeps runs while the component lives and is
// dropped, without calling it, once the component is destroyed.
TEST(ConnectedCall, ACompletionAComponentKeepsEndsWhenItIsDestroyed) {
  engine::World world;
  tasks::TaskSource<int> first, second;
  std::vector<int> results;
  engine::Obj owner = world.CreateObject("owner");
  Keeper* keeper = owner.AddComponent<Keeper>().Get();
  first.GetTask().ContinueWith(keeper->Keep([&](const tasks::Task<int>& t) { results.push_back(t.Result()); }));
  second.GetTask().ContinueWith(keeper->Keep([&](const tasks::Task<int>& t) { results.push_back(t.Result()); }));
  first.SetResult(1);
  owner.Destroy();
  world.Step(0.016);
  second.SetResult(2);
  EXPECT_EQ(results, (std::vector<int>{1}));
}

// A component that keeps many completions in turn lets go of the ones that
// ran: it holds the listener and the last completion only.
TEST(ConnectedCall, CompletionsThatRanLeaveTheComponentsKeptConnections) {
  engine::World world;
  engine::Obj owner = world.CreateObject("owner");
  Keeper* keeper = owner.AddComponent<Keeper>().Get();
  Event<> event;
  int calls = 0;
  keeper->Keep(event.AddListener([&] { ++calls; }));
  for (int i = 0; i < 100; ++i) {
    tasks::TaskSource<int> source;
    source.GetTask().ContinueWith(keeper->Keep([&](const tasks::Task<int>&) { ++calls; }));
    source.SetResult(i);
  }
  EXPECT_EQ(keeper->KeptCount(), 2u);
  event.Invoke();
  EXPECT_EQ(calls, 101);
}

// Frame calls: a component gets exactly the frame moments its class overrides.
struct FrameJournal {
  std::vector<std::string> calls;
};
FrameJournal journal;

class Still : public engine::Component {};
class Ticking : public engine::Component {
 public:
  void OnFrame() override { journal.calls.push_back("frame"); }
};
class LateTicking : public Ticking {
 public:
  void OnLateFrame() override { journal.calls.push_back("late"); }
};

TEST(FrameCalls, AreTheMomentsTheComponentsClassOverrides) {
  EXPECT_EQ(engine::FrameCallsOf<Still>(), 0);
  EXPECT_EQ(engine::FrameCallsOf<Ticking>(), engine::kFrameCall);
  EXPECT_EQ(engine::FrameCallsOf<LateTicking>(), engine::kFrameCall | engine::kLateFrameCall);
  EXPECT_EQ(engine::FrameCallsOf<engine::Button>(), 0);

  journal.calls.clear();
  engine::World world;
  world.CreateObject("still").AddComponent<Still>();
  world.CreateObject("late").AddComponent<LateTicking>();
  world.Step(0.016);
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"frame", "late"}));
}

}  // namespace
}  // namespace engine_test
