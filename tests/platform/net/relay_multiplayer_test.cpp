// The multiplayer client against the in-memory relay: when notifications
// run, what remote instantiations spawn, RPC dispatch and cleanup.
#include "platform/net/relay_multiplayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>

#include "platform/net/enet_transport.h"
#include "platform/net/transform_sync.h"
#include "tests/platform/net/fake_relay.h"
#include "tests/support/log_recorder.h"

namespace net {
namespace {

using testing::FakeRelay;
using testing::FakeTransport;

constexpr RoomOptions kHidden{2, true, false, true};

// Writes every notification as a line, with the frame it ran in.
class Recorder : public MultiplayerListener {
 public:
  explicit Recorder(engine::World& world) : world_(world) {}
  std::vector<std::string> lines;
  std::vector<engine::Obj> created;  // the remote copies, in order
  // Runs after the failure has been recorded, still inside the notification, so a test can send a
  // new request from there.
  std::function<void()> on_create_failed;
  // Compares whole lines, so the text must include the code, name or reason that the callback
  // appended.
  std::size_t Count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }

  void OnConnectedToMaster() override { Add("connected"); }
  void OnJoinedRoom() override { Add("joined"); }
  void OnJoinRandomFailed(int code, const std::string&) override { Add("random failed " + std::to_string(code)); }
  void OnJoinRoomFailed(int code, const std::string&) override { Add("join failed " + std::to_string(code)); }
  void OnCreateRoomFailed(int code, const std::string&) override {
    Add("create failed " + std::to_string(code));
    if (on_create_failed) on_create_failed();
  }
  void OnLeftRoom() override { Add("left"); }
  void OnDisconnected(const std::string& reason) override { Add("disconnected " + reason); }
  // The name is copied into the line, so the record stays readable after the object is destroyed;
  // the handle in created can be tested for that.
  void OnRemoteObjectCreated(engine::Obj o) override {
    Add("created " + o.Name());
    created.push_back(o);
  }
  void OnRemoteObjectDestroyed(engine::Obj o) override { Add("destroyed " + o.Name()); }
  void OnRpcReceived(engine::Obj, const std::string& method) override { Add("rpc " + method); }
  void OnPlayerSuspended(std::uint32_t actor) override { Add("suspended " + std::to_string(actor)); }
  void OnPlayerResumed(std::uint32_t actor) override { Add("resumed " + std::to_string(actor)); }
  void OnReconnecting() override { Add("reconnecting"); }
  void OnReconnected() override { Add("reconnected"); }

  // Frame of the first line equal to `line`; -1 when none.
  std::int64_t FrameOf(const std::string& line) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == line) return static_cast<std::int64_t>(frames_[i]);
    return -1;
  }

 private:
  void Add(std::string line) {
    // lines and frames_ grow together and share an index. FrameOf depends on this, so a test must
    // not insert into or remove from lines.
    lines.push_back(std::move(line));
    frames_.push_back(world_.GetTime().frame);
  }
  engine::World& world_;
  std::vector<std::uint64_t> frames_;
};

// A racer template whose identity answers a few RPCs and counts them.
struct Calls {
  std::vector<std::string> seen;
};

// The handlers share ownership of calls, so the list lives as long as any racer does. Every racer
// on a device, its own or a copy, writes to that device's one list.
engine::Template RacerTemplate(std::shared_ptr<Calls> calls) {
  return engine::Template{"Character", [calls](engine::World& w) {
                            auto o = w.CreateObject("Character");
                            auto id = o.AddComponent<NetworkIdentity>();
                            // The template argument fixes the accepted argument type: a string
                            // sent to this method is dropped before the handler runs.
                            id->OnRpc<int>("Harp", [calls](const RpcSender& s, int mode) {
                              calls->seen.push_back("Harp " + std::to_string(mode) + " from " + s.uid);
                            });
                            id->OnRpc<std::string>("DubegTest", [calls](const RpcSender& s, std::string json) {
                              calls->seen.push_back("DubegTest " + json + " from " + s.uid);
                            });
                            id->OnRpc<>("resend", [calls](const RpcSender& s) { calls->seen.push_back("resend from " + s.uid); });
                            // A child object, which is why the voice test looks for the speaker
                            // with GetComponentInChildren.
                            w.CreateObject("Speaker", o).AddComponent<VoiceSpeaker>();
                            o.AddComponent<TransformSync>();
                            return o;
                          }};
}

// One device: a world, its client on the fake relay, a recorder.
struct Device {
  Device(FakeRelay& relay, const std::string& uid) : calls(std::make_shared<Calls>()), recorder(world) {
    auto t = relay.Connect(uid);
    // The raw pointer is taken before ownership moves to the client. It lets a test cut or restore
    // the link, and is valid only as long as the client keeps the transport.
    transport = t.get();
    client = std::make_shared<RelayMultiplayer>(world, std::move(t));
    world.GetServices().Provide<Multiplayer>(client);
    client->SetGameVersion("1.0");
    listening = client->AddListener(&recorder);
    // Both devices register the same template, because a remote instantiation carries only the
    // template's name and each side builds its own object from it.
    client->RegisterTemplate(RacerTemplate(calls));
    world.GetScenes().Register("Menu", [](engine::World&) {});
    world.GetScenes().Register("Race", [](engine::World& w) { w.CreateObject("Online Op"); });
  }
  void Frames(int n = 1) {
    // Sixty steps make one second of world time; the tests turn their waits into frame counts on
    // this basis.
    for (int i = 0; i < n; ++i) world.Step(1.0 / 60);
  }
  // Declared first, so it is constructed before the recorder that keeps a reference to it and
  // destroyed after the recorder and client.
  engine::World world;
  std::shared_ptr<Calls> calls;
  Recorder recorder;
  // Declared after the recorder, so the connection is released before the recorder it points to is
  // destroyed.
  engine::ScopedConnection listening;
  FakeTransport* transport;
  std::shared_ptr<RelayMultiplayer> client;
};

class RelayMultiplayerTest : public ::testing::Test {
 protected:
  void Frames(int n = 1) {
    // a steps before b in every round, so something b sends during its step is handled by a in the
    // next round at the earliest.
    for (int i = 0; i < n; ++i) a.Frames(), b.Frames();
  }
  // a and b in room "r1", a's racer spawned and known to b.
  void Race() {
    // a enters first and so becomes actor 1. Tests that expect "suspended 1" or compare the local
    // actor with 1 depend on this order.
    a.client->JoinOrCreateRoom("r1", kHidden);
    b.client->JoinOrCreateRoom("r1", kHidden);
    Frames(2);
    ASSERT_TRUE(a.client->InRoom() && b.client->InRoom());
    racer = a.client->Instantiate("Character", {0.4f, 0.15f, 0}, {});
    ASSERT_TRUE(racer);
    Frames(2);
    ASSERT_EQ(b.recorder.Count("created Character"), 1u);
  }
  // Finds by name only. The result is empty once the copy is gone, which the tests use to check
  // that it was destroyed.
  engine::Obj RemoteRacer(Device& d) { return d.world.Find("Character"); }

  // Declared before the devices so that it is destroyed after them: each transport's destructor
  // still removes itself from the relay.
  FakeRelay relay;
  Device a{relay, "alice"}, b{relay, "bob"};
  engine::Obj racer;
};

TEST_F(RelayMultiplayerTest, NotificationsRunInTheQueuedPassNeverInsideTheCall) {
  a.client->ConnectUsingSettings();
  EXPECT_TRUE(a.recorder.lines.empty()) << "notified inside the call";
  a.Frames();
  EXPECT_EQ(a.recorder.lines, std::vector<std::string>{"connected"});
  // Again while connected: announced again, again in the next pass.
  a.client->ConnectUsingSettings();
  // Still 1 straight after the second call, since the repeated announcement also waits for the
  // next pass.
  EXPECT_EQ(a.recorder.Count("connected"), 1u);
  a.Frames();
  EXPECT_EQ(a.recorder.Count("connected"), 2u);
}

TEST_F(RelayMultiplayerTest, ACreateRetryLoopFromTheFailureHandlerDoesNotRecurse) {
  // b stays in this room for the whole test, so every attempt by a to create the same name fails.
  b.client->CreateRoom("taken", kHidden);
  b.Frames();
  int depth = 0, deepest = 0, retries = 0;
  // depth would reach 2 if a retry's failure were reported before the handler that asked for it
  // had returned.
  a.recorder.on_create_failed = [&] {
    ++depth;
    deepest = std::max(deepest, depth);
    // The first request and the retries after failures 1 to 4 make five requests. The fifth
    // failure sends no more, which ends the loop well within the ten frames.
    if (++retries < 5) a.client->CreateRoom("taken", kHidden);
    --depth;
  };
  a.client->CreateRoom("taken", kHidden);
  a.Frames(10);
  EXPECT_EQ(retries, 5);
  EXPECT_EQ(deepest, 1) << "a retry ran inside the handler that asked for it";
  EXPECT_EQ(a.recorder.Count("create failed " + std::to_string(int(wire::RoomError::kNameTaken))), 5u);
}

TEST_F(RelayMultiplayerTest, ARoomRequestWhileDisconnectedConnectsFirst) {
  a.client->JoinRandomRoom();
  a.Frames(2);  // the welcome, then the answer to the request sent on it
  ASSERT_EQ(a.recorder.lines.size(), 2u);
  EXPECT_EQ(a.recorder.lines[0], "connected");
  EXPECT_EQ(a.recorder.lines[1], "random failed " + std::to_string(int(wire::RoomError::kNoMatch)));
}

TEST_F(RelayMultiplayerTest, AJoinerSeesTheCachedInstantiationsRightAfterJoinedInOnePass) {
  a.client->JoinOrCreateRoom("r1", kHidden);
  a.Frames(2);
  // Spawned before b joins, so b can learn of it only from what the relay has kept for the room.
  ASSERT_TRUE(a.client->Instantiate("Character", {0.4f, 0.15f, 0}, {}));
  b.client->JoinRoom("r1");
  b.Frames(2);
  auto& lines = b.recorder.lines;
  auto joined = std::find(lines.begin(), lines.end(), "joined");
  ASSERT_NE(joined, lines.end());
  // Makes sure there is a line after "joined" before the next check reads it.
  ASSERT_NE(joined + 1, lines.end());
  EXPECT_EQ(*(joined + 1), "created Character");
  // The same frame number shows that no frame is drawn or stepped between joining and seeing the
  // racers already there.
  EXPECT_EQ(b.recorder.FrameOf("joined"), b.recorder.FrameOf("created Character"));
  auto copy = RemoteRacer(b);
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy.Require<NetworkIdentity>().IsMine());
  EXPECT_EQ(copy.Require<NetworkIdentity>().Owner(), 1u);
  EXPECT_FLOAT_EQ(copy.Position().x, 0.4f);
}

TEST_F(RelayMultiplayerTest, RoomEventsWaitWhileASceneLoadIsPending) {
  b.client->ConnectUsingSettings();
  b.Frames();
  b.client->JoinOrCreateRoom("r1", kHidden);  // answered before the next frame's queued pass
  // The answer to the join is already waiting at this point. If it were handled in the next queued
  // pass, the probe would run in the old scene, where "Online Op" does not exist.
  b.world.GetScenes().Load("Race");           // which comes before the load at that frame's end
  std::string scene_when_joined;
  struct SceneProbe : MultiplayerListener {
    engine::World* world;
    std::string* seen;
    void OnJoinedRoom() override { *seen = world->Find("Online Op") ? "race" : "menu"; }
  } probe;
  probe.world = &b.world;
  probe.seen = &scene_when_joined;
  engine::Connection probing = b.client->AddListener(&probe);
  b.Frames(3);
  // The probe is a local object and b outlives it, so the listener has to be removed before the
  // test returns.
  probing.Disconnect();
  EXPECT_EQ(scene_when_joined, "race") << "the join was handled before the new scene existed";
}

TEST_F(RelayMultiplayerTest, AnAllRpcRunsHereBeforeTheCallReturnsAndOnceOnTheOtherSide) {
  Race();
  // With kAll the sender runs the method itself, and the relay passes it to the other player only.
  // The last check would see a second entry if the relay also echoed it.
  a.client->Rpc(racer.Require<NetworkIdentity>(), "DubegTest", RpcTarget::kAll, {std::string("{}")});
  ASSERT_EQ(a.calls->seen.size(), 1u) << "the local half did not run inside the call";
  EXPECT_EQ(a.calls->seen[0], "DubegTest {} from alice");
  Frames(2);
  ASSERT_EQ(b.calls->seen.size(), 1u);
  EXPECT_EQ(b.calls->seen[0], "DubegTest {} from alice");
  EXPECT_EQ(a.calls->seen.size(), 1u) << "the relay sent the call back to its sender";
}

TEST_F(RelayMultiplayerTest, UnknownMethodsAndWrongArgumentTypesAreDroppedWithALogLine) {
  Race();
  auto& id = racer.Require<NetworkIdentity>();
  a.client->Rpc(id, "NoSuchMethod", RpcTarget::kOthers, {});
  a.client->Rpc(id, "Harp", RpcTarget::kOthers, {std::string("two")});
  // The valid call comes last, so its arrival also shows that the two dropped calls before it did
  // not stop the ones that follow.
  a.client->Rpc(id, "Harp", RpcTarget::kOthers, {std::int32_t{2}});
  Frames(2);
  EXPECT_EQ(b.calls->seen, std::vector<std::string>{"Harp 2 from alice"});
  EXPECT_TRUE(test_support::Logged(b.world).Contains("RPC \"NoSuchMethod\" dropped: unknown method"));
  EXPECT_TRUE(test_support::Logged(b.world).Contains("RPC \"Harp\" dropped: wrong argument types"));
}

TEST_F(RelayMultiplayerTest, AnRpcTheWireCannotCarryIsRefusedAtTheCallAndRunsNowhere) {
  Race();
  auto& id = racer.Require<NetworkIdentity>();
  struct Case {
    const char* what;
    std::vector<RpcArg> args;
  };
  // Each string within its limit, the whole over one message once stamped with the sender.
  std::vector<RpcArg> four_kilobytes(4, std::string(wire::kMaxStringArgBytes - 10, 'j'));
  const Case cases[] = {
      {"a string over its limit", {std::string(wire::kMaxStringArgBytes + 1, 'j')}},
      {"a message over 4 KB", four_kilobytes},
      {"a number that is not finite", {std::numeric_limits<float>::infinity()}},
      {"too many arguments", std::vector<RpcArg>(wire::kMaxArgs + 1, std::int32_t{1})},
  };
  for (const auto& c : cases) {
    // kAll is tried as well because its local half normally runs inside the call: the arguments
    // must be checked before that, or the sender would run something the other side never gets.
    a.client->Rpc(id, "DubegTest", RpcTarget::kAll, c.args);
    a.client->Rpc(id, "DubegTest", RpcTarget::kOthers, c.args);
  }
  Frames(2);
  EXPECT_TRUE(a.calls->seen.empty()) << "ran here";
  EXPECT_TRUE(b.calls->seen.empty()) << "arrived";
  // FakeTransport counts a message it cannot encode as dropped, so zero means the client refused
  // the call before handing it to the transport.
  EXPECT_EQ(a.transport->Dropped(), 0u) << "reached the relay";
  EXPECT_TRUE(test_support::Logged(a.world).Contains("RPC \"DubegTest\" not sent: too large or not a finite number"));
  // Just within the limits, it goes.
  a.client->Rpc(id, "DubegTest", RpcTarget::kOthers, {std::string(wire::kMaxStringArgBytes, 'j')});
  Frames(2);
  EXPECT_EQ(b.calls->seen.size(), 1u);
}

TEST_F(RelayMultiplayerTest, TheNonOwnerMaySendResendOnly) {
  Race();
  auto copy = RemoteRacer(b);
  b.client->Rpc(copy.Require<NetworkIdentity>(), "Harp", RpcTarget::kOthers, {std::int32_t{1}});
  b.client->Rpc(copy.Require<NetworkIdentity>(), "resend", RpcTarget::kOthers, {});
  Frames(2);
  EXPECT_EQ(a.calls->seen, std::vector<std::string>{"resend from bob"});
  // The one dropped message is "Harp": the relay lets a player who does not own the object send
  // "resend" but not other methods.
  EXPECT_EQ(b.transport->Dropped(), 1u);
}

TEST_F(RelayMultiplayerTest, TransformStatesMoveTheCopyAndOlderOnesAreIgnored) {
  Race();
  // Stops the periodic sends, which would otherwise use up state numbers and upset the exact count
  // below.
  racer.Require<TransformSync>().per_second = 0;  // states sent by hand only
  auto& copy = RemoteRacer(b).Require<NetworkIdentity>();
  // The synchronizer may already have sent states during Race(), so the checks are relative to
  // this number and not to zero.
  const auto before = copy.last_state;
  auto& id = racer.Require<NetworkIdentity>();
  a.client->SendTransform(id, {1, 0, 5}, {});
  a.client->SendTransform(id, {1, 0, 9}, {});
  Frames(2);
  EXPECT_FLOAT_EQ(RemoteRacer(b).Position().z, 9);
  EXPECT_EQ(copy.last_state, before + 2);
  // A state older than the newest applied changes nothing.
  copy.last_state += 5;
  // The copy now stands at before + 7, while the owner's next state is number before + 3. It is
  // therefore older and leaves z at 9.
  a.client->SendTransform(id, {1, 0, 12}, {});
  Frames(2);
  EXPECT_FLOAT_EQ(RemoteRacer(b).Position().z, 9);
}

TEST_F(RelayMultiplayerTest, TheTransformSynchronizerMovesTheCopyAfterTheOwnersRacer) {
  Race();
  racer.SetPosition({0.4f, 0.15f, 30});
  Frames(6);  // 0.1 s: two states at 20 a second
  EXPECT_FLOAT_EQ(RemoteRacer(b).Position().z, 30);
  racer.SetPosition({0.4f, 0.15f, 31});
  Frames(6);
  EXPECT_FLOAT_EQ(RemoteRacer(b).Position().z, 31);
  // The copy sends nothing of its own: its owner's racer stays where it is.
  RemoteRacer(b).SetPosition({0, 0, -50});
  Frames(6);
  EXPECT_FLOAT_EQ(racer.Position().z, 31);
}

TEST_F(RelayMultiplayerTest, TheCopyIsDestroyedWhenItsOwnerLeavesOrIsLost) {
  Race();
  a.client->LeaveRoom();
  Frames(2);
  EXPECT_EQ(a.recorder.Count("left"), 1u);
  EXPECT_EQ(b.recorder.Count("destroyed Character"), 1u);
  EXPECT_FALSE(RemoteRacer(b));

  // Back in, and this time the connection is lost.
  a.client->JoinRoom("r1");
  // The room still exists because b never left it, so a plain JoinRoom is enough.
  Frames(2);
  ASSERT_TRUE(a.client->Instantiate("Character", {}, {}));
  Frames(2);
  ASSERT_TRUE(RemoteRacer(b));
  a.transport->Drop();
  Frames(2);
  // The count runs over the whole test: one for leaving and one for the lost connection.
  EXPECT_EQ(b.recorder.Count("destroyed Character"), 2u);
  EXPECT_FALSE(RemoteRacer(b));
  // Drop closes without marking the event as lost, so the client gives up the room at once. After
  // Suspend it would keep the room and try to rejoin.
  EXPECT_FALSE(a.client->IsConnected());
  EXPECT_FALSE(a.client->InRoom());
}

TEST_F(RelayMultiplayerTest, ALostLinkIsTakenBackWithTheSameSeatObjectsAndCopies) {
  Race();
  // Gives each device its own racer and a copy of the other's, so that both kinds of object are
  // checked after the reconnect.
  auto bs_racer = b.client->Instantiate("Character", {-0.4f, 0.15f, 0}, {});
  ASSERT_TRUE(bs_racer);
  Frames(2);
  auto copy_on_b = RemoteRacer(b);
  ASSERT_EQ(a.recorder.created.size(), 1u);
  // Taken from the recorder because a's world now holds two objects named "Character", and a
  // search by name could not tell them apart.
  auto copy_on_a = a.recorder.created[0];
  // Remembers where the log stood, so that only lines added after the link was lost are compared.
  auto a_lines = a.recorder.lines.size();

  a.transport->Suspend();
  Frames(2);
  EXPECT_EQ(a.recorder.Count("reconnecting"), 1u);
  EXPECT_EQ(b.recorder.Count("suspended 1"), 1u);
  EXPECT_FALSE(a.client->IsConnected());
  EXPECT_TRUE(a.client->InRoom()) << "the room is kept while the link is taken back";
  // One second of failed attempts. The relay's clock does not move with the frames, so the seat
  // cannot expire here however many are run.
  Frames(60);  // attempts fail while the link is down
  EXPECT_EQ(b.recorder.Count("destroyed Character"), 0u);

  a.transport->Resume();
  // 150 frames are 2.5 seconds, which leaves a margin over the longest wait between attempts.
  Frames(150);  // the next attempt, at most 2 s later
  EXPECT_EQ(a.recorder.Count("reconnected"), 1u);
  EXPECT_EQ(b.recorder.Count("resumed 1"), 1u);
  EXPECT_TRUE(a.client->IsConnected());
  EXPECT_EQ(a.client->LocalActor(), 1u);
  // Nothing else reached a's game: no leave, no new connection, no new copies.
  EXPECT_EQ(std::vector<std::string>(a.recorder.lines.begin() + a_lines, a.recorder.lines.end()),
            (std::vector<std::string>{"reconnecting", "reconnected"}));
  EXPECT_TRUE(copy_on_a) << "b's copy on a was destroyed";
  EXPECT_EQ(a.recorder.created.size(), 1u) << "b's racer was spawned again";
  EXPECT_TRUE(racer) << "a's own racer was destroyed";
  EXPECT_EQ(RemoteRacer(b), copy_on_b);

  // Calls in both directions show that the network ids still lead to the same objects on each side
  // after the rejoin.
  a.client->Rpc(racer.Require<NetworkIdentity>(), "Harp", RpcTarget::kOthers, {std::int32_t{2}});
  b.client->Rpc(bs_racer.Require<NetworkIdentity>(), "Harp", RpcTarget::kOthers, {std::int32_t{1}});
  Frames(2);
  EXPECT_EQ(b.calls->seen, std::vector<std::string>{"Harp 2 from alice"});
  EXPECT_EQ(a.calls->seen, std::vector<std::string>{"Harp 1 from bob"});
}

TEST_F(RelayMultiplayerTest, PastTheRejoinWindowTheLostPlayerLeavesOnBothSides) {
  struct Case {
    const char* what;
    bool link_comes_back;  // after the relay dropped the seat, before the client's own window ends
    std::string reason;
  };
  const Case cases[] = {
      {"the relay refuses the late rejoin", true, "disconnected No seat of this player is kept in this room."},
      {"the link never comes back", false, "disconnected the relay stopped answering; the rejoin window has passed"},
  };
  for (const auto& c : cases) {
    // Each case gets its own relay and devices, which hide the fixture's, so the logs and the
    // relay's clock start afresh.
    FakeRelay relay;
    Device a{relay, "alice"}, b{relay, "bob"};
    auto both = [&](int n) {
      for (int i = 0; i < n; ++i) a.Frames(), b.Frames();
    };
    a.client->JoinOrCreateRoom("r1", kHidden);
    b.client->JoinOrCreateRoom("r1", kHidden);
    both(2);
    ASSERT_TRUE(a.client->Instantiate("Character", {}, {})) << c.what;
    both(2);
    a.transport->Suspend();
    both(2);
    ASSERT_EQ(b.recorder.Count("suspended 1"), 1u) << c.what;
    // Moves only the relay's clock. The client's own window runs on world time and is still open,
    // so b sees the player leave before a has given up.
    relay.PassRejoinWindow();
    both(1);
    EXPECT_EQ(b.recorder.Count("destroyed Character"), 1u) << c.what;
    EXPECT_FALSE(b.world.Find("Character")) << c.what;
    if (c.link_comes_back) a.transport->Resume();
    // Eleven seconds, just over the ten-second window the relay announced in its welcome. This is
    // enough for a late rejoin to be refused or for the client to reach the end of its own window.
    both(11 * 60);
    EXPECT_EQ(a.recorder.Count("left"), 1u) << c.what;
    EXPECT_EQ(a.recorder.Count(c.reason), 1u) << c.what;
    EXPECT_EQ(a.recorder.Count("reconnected"), 0u) << c.what;
    EXPECT_FALSE(a.client->InRoom()) << c.what;
    EXPECT_FALSE(a.client->IsConnected()) << c.what;
  }
}

TEST_F(RelayMultiplayerTest, ARoomRequestMadeWhileTheConnectionClosesIsCarriedOutAfterTheClose) {
  a.client->ConnectUsingSettings();
  a.Frames();
  a.client->Disconnect();
  // Asked for before the "disconnected" notification has run. The request has to survive the close
  // and then open a new connection, which is why "connected" appears twice in the expected log.
  a.client->JoinRandomRoom();
  a.Frames(3);
  EXPECT_EQ(a.recorder.lines,
            (std::vector<std::string>{"connected", "disconnected closed", "connected",
                                      "random failed " + std::to_string(int(wire::RoomError::kNoMatch))}));
}

TEST_F(RelayMultiplayerTest, VoiceArrivesWhileRecordingAndStopsWhenMutedOrStopped) {
  Race();
  auto speaker = RemoteRacer(b).GetComponentInChildren<VoiceSpeaker>();
  ASSERT_TRUE(speaker);
  a.client->SetRecording(true);
  Frames(30);  // half a second: about 25 frames of 20 ms
  // Five frames below the expected 25, to allow for the start of the recording.
  EXPECT_GE(speaker->FramesPlayed(), 20u);
  EXPECT_GT(speaker->Level(), 0.05f) << "the tone's energy did not arrive";
  EXPECT_GT(b.world.GetAudio().Spectrum(128)[0], 0.05f) << "the listener does not hear the speaker";
  // The decoded samples wait for the audio output, at most 200 ms of them.
  auto samples = speaker->TakeSamples(VoiceSpeaker::kMaxQueued * 2);
  EXPECT_EQ(samples.size(), VoiceSpeaker::kMaxQueued);
  double sum = 0;
  // Adds magnitudes because a tone swings around zero and its plain sum would nearly cancel out.
  for (float v : samples) sum += std::fabs(v);
  EXPECT_GT(sum / samples.size(), 0.05);
  EXPECT_TRUE(speaker->TakeSamples(10).empty());

  // The opponent silenced: nothing more is played.
  speaker->SetEnabled(false);
  auto played = speaker->FramesPlayed();
  Frames(10);
  EXPECT_EQ(speaker->FramesPlayed(), played);
  EXPECT_EQ(b.world.GetAudio().Spectrum(128)[0], 0.0f);

  // Heard again, then the recorder stops: silence within a few frames.
  speaker->SetEnabled(true);
  Frames(10);
  EXPECT_GT(speaker->Level(), 0.05f);
  a.client->SetRecording(false);
  // A quarter of a second for the last frames to play out, after which the level must be exactly
  // zero and not merely low.
  Frames(15);
  EXPECT_EQ(speaker->Level(), 0.0f);
  EXPECT_EQ(b.world.GetAudio().Spectrum(128)[0], 0.0f);
}

TEST(EnetTransportTest, AConnectWithoutUsableSettingsEndsClosedWithTheReasonAndSendsNoHello) {
  struct Case {
    std::optional<ConnectSettings> settings;
    std::string reason;
  };
  // The address would not answer: a hello that got as far as the network would show as a lost link.
  RelayAddress nowhere{"127.0.0.1", 9};
  const Case cases[] = {
      {std::nullopt, "no signed-in player: not signed in"},
      {ConnectSettings{nowhere, "", "vorkan"}, "no signed-in player: the ID token is empty"},
      {ConnectSettings{nowhere, std::string(wire::kMaxTokenBytes + 1, 't'), "vorkan"},
       "the ID token is too long (2049 bytes, at most 2048)"},
  };
  for (const auto& c : cases) {
    // The problem text is set in every case, but it belongs in the reason only when no settings
    // are returned. The other two cases must name the token's own fault instead.
    EnetTransport transport([&c](const std::string&, std::string& problem) -> std::optional<ConnectSettings> {
      problem = "no signed-in player: not signed in";
      return c.settings;
    });
    std::mutex mutex;
    std::condition_variable done;
    std::vector<TransportEvent> events;
    transport.SetSink([&](TransportEvent e) {
      // The event may arrive on a thread other than the test's, so the list is guarded and the
      // waiting test is woken.
      std::lock_guard lock(mutex);
      events.push_back(std::move(e));
      done.notify_all();
    });
    transport.Open("1.0");
    std::unique_lock lock(mutex);
    // The predicate also covers an event that came before the wait began; without it that wake-up
    // would be missed and the test would sit out the five seconds.
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(5), [&] { return !events.empty(); })) << c.reason;
    EXPECT_EQ(events[0].type, TransportEvent::kClosed);
    EXPECT_EQ(events[0].reason, c.reason);
    // A lost link would make the client try to rejoin, which cannot help when the settings
    // themselves are unusable.
    EXPECT_FALSE(events[0].lost) << c.reason;
  }
}

TEST(VoiceCodecTest, AToneSurvivesEncodingAndGarbageDecodesToNothing) {
  ToneCapture tone;
  VoiceEncoder encoder;
  VoiceDecoder decoder;
  std::vector<float> frame(kVoiceFrameSamples);
  double energy = 0;
  for (int i = 0; i < 10; ++i) {
    tone.Read(frame);
    auto packet = encoder.Encode(frame);
    ASSERT_FALSE(packet.empty());
    EXPECT_LE(packet.size(), wire::kMaxVoiceFrameBytes);
    auto decoded = decoder.Decode(packet);
    ASSERT_EQ(decoded.size(), frame.size());
    // Reset for each frame, so only the tenth is measured, after the encoder and decoder have
    // settled.
    energy = 0;
    for (float s : decoded) energy += std::fabs(s);
  }
  // The mean magnitude of a sine is 2/pi of its peak: 0.3 * 0.637 is about 0.191, so results from
  // about 0.141 to 0.241 pass.
  EXPECT_NEAR(energy / kVoiceFrameSamples, 0.3 * 2 / 3.14159, 0.05) << "mean magnitude of a 0.3 sine";
  EXPECT_TRUE(decoder.Decode(std::string(3, '\xff')).empty());
}

TEST_F(RelayMultiplayerTest, ARefusedHelloEndsInDisconnected) {
  // A third device on the fixture's relay. Its empty uid makes the transport deliver a refusal and
  // then a close: the first gives the log line, the second the notification.
  Device nobody(relay, "");
  nobody.client->JoinRandomRoom();
  nobody.Frames();
  EXPECT_EQ(nobody.recorder.lines, std::vector<std::string>{"disconnected refused: No ID token."});
  EXPECT_TRUE(test_support::Logged(nobody.world).Contains("The relay refused the connection: No ID token."));
}

}  // namespace
}  // namespace net
