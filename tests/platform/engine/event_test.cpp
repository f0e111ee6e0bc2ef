// Listeners and their connections: a dropped connection keeps the listener,
// Disconnect and a scoped connection end it, a component's kept listeners end
// with the component, and the frame calls come only to components that take them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"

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
