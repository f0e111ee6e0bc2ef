// The race on one real device against a scripted peer: the timings of the
// match, the messages the device sends, what it does with what it is told
// (the peer is not trusted), the results and their one count.

#include <cmath>

#include "game/appearance/Character1_Skinning.h"
#include "game/online/Emojes.h"
#include "game/online/race_rules.h"
#include "game/social/WinOrLose.h"
#include "platform/media/png_codec.h"
#include "platform/net/voice.h"
#include "tests/game/online/race_fixture.h"

namespace online_test {
namespace {

// The peer opens the room and spawns its racer before the device taps the button, so the device
// joins as the second racer and gets the second lane.
TEST_F(RaceTest, TheSecondRacerSpawnsOnItsLaneAndTheCountdownRunsFromBothRacers) {
  PeerWaitsInARoom();
  device.GetInput().Tap(device.Find("MuiltyplayerButton"));
  ASSERT_TRUE(RunUntil([&] { return client->InRoom(); }, 5));
  const double joined_at = device.GetTime().time;
  ASSERT_TRUE(RunUntil([&] { return LocalRacer() != nullptr; }, 2));
  // Both times come from RunUntil, which tests its condition between whole frames, so each reading
  // can be a frame late. The tolerance of 2.5 frames, about 0.04 s, absorbs that.
  EXPECT_NEAR(device.GetTime().time - joined_at, race::kSpawnDelay, 2.5 * kFrame) << "spawned 0.1 s after joining";
  Me* me = LocalRacer();
  EXPECT_EQ(me->Object().Name(), "Me");
  EXPECT_FLOAT_EQ(me->Object().Position().x, race::kSecondLane) << "the peer's racer was there first";
  EXPECT_FALSE(MuiltyplayerMode::playerInstance->IsImFirst);
  ASSERT_TRUE(Copy());
  EXPECT_EQ(Copy().Name(), "Anemy");

  // 1.5 s, the timer for 3 s, then the race: counted from the first racer's start here.
  RunFor(4.2);
  // RunFor(4.2) is 252 frames, short of the 1.5 + 3 = 4.5 s the start needs. The next 30 frames
  // reach 4.7 s, so the two checks bracket the moment the race starts.
  EXPECT_FALSE(Op()->MatchStarting);
  RunFor(0.5);
  EXPECT_TRUE(Op()->MatchStarting);
  // Before the race the second racer's camera is drawn towards z 0.5.
  ASSERT_TRUE(me->Cam);
}

// Nobody is in a room when the device taps, so it ends up in one of its own as the first racer.
// The peer joins afterwards by random matching.
TEST_F(RaceTest, TheFirstRacerTakesTheRightLaneAndItsCameraApproachesItsMark) {
  device.GetInput().Tap(device.Find("MuiltyplayerButton"));
  ASSERT_TRUE(RunUntil([&] { return LocalRacer() != nullptr; }, 5));
  EXPECT_FLOAT_EQ(LocalRacer()->Object().Position().x, race::kFirstLane);
  EXPECT_TRUE(MuiltyplayerMode::playerInstance->IsImFirst);
  // The peer finds the room and its racer arrives.
  peer_client->JoinRandomRoom();
  // The join has to pass through the relay before the peer can spawn a racer in the room;
  // PeerWaitsInARoom leaves the same two frames.
  Frames(2);
  peer_racer = peer_client->Instantiate("Character", {-0.4f, 0.15f, 0}, {});
  RunFor(2);
  ASSERT_TRUE(Copy());
  // The camera moves towards its mark gradually, so after 2 s it is compared with a tolerance of
  // 0.3 instead of exactly.
  EXPECT_NEAR(LocalRacer()->Cam.Position().z, race::kFirstCameraZ, 0.3) << "the camera is drawn towards z 2.4";
}

TEST_F(RaceTest, TheRacerAnnouncesItselfAndSendsItsPositionEveryTenSecondsOfTheRace) {
  RaceBegins();
  const auto dressed = Sent("DubegTest");
  ASSERT_FALSE(dressed.empty());
  // The look travels as JSON text and is searched as a plain substring, so this also depends on
  // the writer putting no space after the colon.
  EXPECT_NE(std::get<std::string>(dressed[0].args[0]).find(std::string("\"Id\":\"") + kMe + "\""), std::string::npos);
  ASSERT_FALSE(Sent("SetAnemyInfo").empty());
  EXPECT_EQ(std::get<std::string>(Sent("SetAnemyInfo")[0].args[0]), kMe);

  // With one position every 10 s, 25 s holds at least two sends wherever the first one falls.
  RunFor(25);
  const auto positions = Sent("SetZpos");
  ASSERT_GE(positions.size(), 2u);
  // The times are read from the peer's clock on arrival. Both worlds step by the same kFrame, so
  // the gap there equals the gap between the sends, give or take a few frames.
  EXPECT_NEAR(positions[1].at - positions[0].at, 10, 0.1);
  EXPECT_GT(std::get<float>(positions[1].args[0]), std::get<float>(positions[0].args[0]));
  // The last position was sent some time ago and the boat has kept moving forward, so it can't be
  // ahead of where the racer is now.
  EXPECT_LE(std::get<float>(positions.back().args[0]), LocalRacer()->Object().Position().z);
}

TEST_F(RaceTest, WhatThePeerSaysIsCheckedBeforeItTouchesTheRace) {
  RaceBegins();
  PeerAnnounces();
  // The name comes from the stored profile, so this shows that the honest announcement has been
  // handled before the false messages start.
  ASSERT_EQ(Op()->_anemy_user.Name, "Noor");
  auto* copy = Copy().GetComponent<Anemy>().Get();
  ASSERT_TRUE(copy);

  // No racer mode but 0 to 3, no position off the course.
  PeerSends("Harp", {std::int32_t{9}});
  EXPECT_EQ(copy->Mode, 0);
  const float z = Copy().Position().z;
  PeerSends("SetZpos", {1e9f});
  // PeerSends runs two frames, in which the copy may move a little. Half a unit allows for that,
  // while an accepted 1e9 would be far outside it.
  EXPECT_NEAR(Copy().Position().z, z, 0.5f);
  // A valid mode sent the same way must get through; otherwise the refusals above could simply
  // mean that no message arrives.
  PeerSends("Harp", {std::int32_t{2}});
  EXPECT_EQ(copy->Mode, 2) << "a real mode is taken";

  // A look that is no record, or that names someone else, dresses nothing.
  auto* rpc = Copy().GetComponent<PlayerRPC>().Get();
  PeerSends("DubegTest", {std::string("{\"Id\":")});
  // The record itself is well formed and differs from an honest one in its Id, so it has to be the
  // comparison with the sender that rejects it.
  PeerSends("DubegTest", {std::string(R"({"Id":"uid-someone","Gender":1,"Cloth":0,"HeadCloth":0,"Boat":0,"Mostoch":0,"Rosaries":0,"Glass":0})")});
  EXPECT_EQ(rpc->_IDUser, kPeer);
  // Here the Id is right and just the Cloth index is out of range, which separates the item check
  // from the identity check.
  PeerSends("DubegTest", {std::string(R"({"Id":"uid-peer","Gender":0,"Cloth":99,"HeadCloth":0,"Boat":0,"Mostoch":0,"Rosaries":0,"Glass":0})")});
  EXPECT_NE(rpc->CharacterSkin->_Cloth, 99) << "an item outside the lists is not put on";
  PeerSends("SetAnemyInfo", {std::string("uid-someone")});
  EXPECT_EQ(Op()->_anemy_user.ID, kPeer) << "the card shows the sender, not whom it names";

  // A win claimed 2 s into the race is refused, and the race goes on.
  PeerSends("SetAnemyRichTheEndline");
  // The claim is sent in full, first the finish line and then the win, and neither flag, panel nor
  // result may change.
  PeerSends("AnemyWin");
  EXPECT_FALSE(Op()->Lose.IsShown());
  EXPECT_FALSE(Op()->AnemyRichTheEndline);
  EXPECT_EQ(Op()->Result(), RaceResult::kNone);

  // A resend flood is answered at most once a second.
  const std::size_t before = Sent("DubegTest").size();
  // Each call runs two frames, so 30 requests take 60 frames, or 1 s. At one answer a second that
  // gives one answer near the start and perhaps a second at the end, hence the bounds of 1 and 2.
  for (int i = 0; i < 30; ++i) PeerSendsFromCopy("resend");
  EXPECT_LE(Sent("DubegTest").size() - before, 2u);
  EXPECT_GE(Sent("DubegTest").size() - before, 1u);
}

TEST_F(RaceTest, TheFinishWinsAndTheResultCountsOnceWhateverComesAfter) {
  RaceBegins();
  PeerAnnounces();
  Me* me = LocalRacer();
  // Near the line, past the time the course needs at the top speed.
  RunFor(race::kFinishZ / race::kTopSpeed);
  // Placing the boat 2 units before the line saves steering it down the course. The wait above
  // comes first because a finish earlier than the top speed permits would not be believable.
  me->Object().SetPosition({0, 0.15f, race::kFinishZ - 2});
  Op()->FishColect = 7;
  ASSERT_TRUE(RunUntil([&] { return Op()->Win.IsShown(); }, 3));
  EXPECT_EQ(Op()->Result(), RaceResult::kWin);
  EXPECT_EQ(me->Mode, 3);
  const auto finish = Sent("AnemyWin");
  // Exactly one win message may reach the peer, although the racer stays past the line for further
  // frames.
  ASSERT_EQ(finish.size(), 1u);
  ASSERT_FALSE(Sent("SetAnemyRichTheEndline").empty());
  // The loser's late claim shows its panel but changes no count.
  Op()->ImLose();
  RunFor(1);
  const auto stored = json::ReadOrNone<User>(*store->Get(std::string("User/") + kMe));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Wins, 1);
  EXPECT_EQ(stored->Lose, 0);
  // The profile starts with 100 fish and the race collected 7. A result counted twice would give
  // 114.
  EXPECT_EQ(stored->Fish, 107);
  EXPECT_EQ(stored->NumberOfWins, 0);
  me->Hitted("side");
  EXPECT_EQ(me->Mode, 3) << "a finished boat stays finished";
}

// Leaving the room is deliberate, so the result must come within 3 s without any rejoin window
// passing. Contrast the next two tests, where the link drops and the seat is kept.
TEST_F(RaceTest, AnOpponentThatLeavesLosesByBeingGone) {
  RaceBegins();
  PeerAnnounces();
  peer_client->LeaveRoom();
  ASSERT_TRUE(RunUntil([&] { return Op()->Result() != RaceResult::kNone; }, 3));
  EXPECT_EQ(Op()->Result(), RaceResult::kGone);
  EXPECT_TRUE(Op()->Win.IsShown());
}

TEST_F(RaceTest, AnOpponentWhoseLinkDropsIsReconnectingAndComesBack) {
  RaceBegins();
  PeerAnnounces();
  peer_transport->Suspend();  // a tunnel
  RunFor(1);
  EXPECT_TRUE(Op()->AnemyStatus.IsShown());
  EXPECT_EQ(Op()->AnemyStatus.Require<engine::Label>().text, "reconnecting\u2026");
  EXPECT_EQ(Op()->Result(), RaceResult::kNone) << "no win while the seat is kept";
  peer_transport->Resume();
  ASSERT_TRUE(RunUntil([&] { return !Op()->AnemyStatus.IsShown(); }, 5)) << "the opponent did not come back";
  EXPECT_TRUE(Copy()) << "the same copy races on";
  EXPECT_EQ(Op()->Result(), RaceResult::kNone);
}

TEST_F(RaceTest, AnOpponentWhoDoesNotComeBackInTimeIsGone) {
  RaceBegins();
  PeerAnnounces();
  peer_transport->Suspend();
  RunFor(1);
  EXPECT_EQ(Op()->Result(), RaceResult::kNone);
  // The relay is told that the window is over, so the test need not run frames for its whole
  // length. The check before it shows that a second's silence alone decides nothing.
  relay.PassRejoinWindow();
  ASSERT_TRUE(RunUntil([&] { return Op()->Result() != RaceResult::kNone; }, 3));
  EXPECT_EQ(Op()->Result(), RaceResult::kGone);
}

TEST_F(RaceTest, TheDiamondReviveNeedsThreeAndCostsTwo) {
  RaceBegins();
  Me* me = LocalRacer();
  // The revive goes by the count in UpdateInfo, which is filled from the stored profile, so the
  // test waits for the 5 to arrive before hitting the boat.
  ASSERT_TRUE(RunUntil([&] { return Op()->UpdateInfo.Diamond == 5; }, 2));
  me->Hitted("side");
  ASSERT_EQ(me->Mode, 1);
  Op()->ReviveCharacter();
  RunFor(0.2);
  EXPECT_EQ(me->Mode, 0) << "revived at the next physics step";
  ASSERT_TRUE(RunUntil([&] { return Op()->UpdateInfo.Diamond == 3; }, 2));
  EXPECT_EQ(json::ReadOrNone<User>(*store->Get(std::string("User/") + kMe))->Diamond, 3);
  // This lowers the local count alone; the store still holds 3, which would be enough for a
  // revive.
  Op()->UpdateInfo.Diamond = 2;
  me->Hitted("side");
  Op()->ReviveCharacter();
  RunFor(0.2);
  EXPECT_EQ(me->Mode, 1) << "two diamonds do not revive";
}

TEST_F(RaceTest, ABoostEndsOnceAndTellsThePeerOnce) {
  RaceBegins();
  Me* me = LocalRacer();
  engine::Obj harp = device.CreateObject("HarpPickup");
  me->Harp(harp);
  EXPECT_FALSE(harp.IsShown());
  // The boost is over within 3.5 s. The 3 s that follow would expose a boat that keeps repeating
  // its return to mode 0.
  RunFor(3.5);
  EXPECT_EQ(me->Mode, 0);
  RunFor(3);
  std::size_t zeros = 0;
  // The comparison adds 1 for each "Harp" message carrying 0; messages announcing another mode add
  // nothing.
  for (const Received& r : Sent("Harp")) zeros += std::get<std::int32_t>(r.args[0]) == 0;
  EXPECT_EQ(zeros, 1u) << "one \"Harp\" 0 for one change back to racing";
}

TEST_F(RaceTest, EmojiComeWithACoolDownAndAFaceOutsideTheListShowsAnEmptyBubble) {
  RaceBegins();
  Op()->SendEmoji(2);
  // No frame runs between the two calls, so the second falls inside the cool-down whatever its
  // length.
  Op()->SendEmoji(3);
  Frames(2);
  ASSERT_EQ(Sent("ShowEmojiInAnemy").size(), 1u) << "the second is within the cool-down";
  EXPECT_EQ(std::get<std::int32_t>(Sent("ShowEmojiInAnemy")[0].args[0]), 2);
  PeerSends("ShowEmojiInAnemy", {std::int32_t{8}});
  Emojes& bubble = *Op()->AnemyEmoji;
  EXPECT_TRUE(bubble.Object().IsShown());
  for (engine::Obj face : bubble.EmojesFaces) EXPECT_FALSE(face.IsShown());
  RunFor(3.4);
  EXPECT_FALSE(bubble.Object().IsShown());
}

TEST_F(RaceTest, TheMicrophoneFollowsTheStoredSwitchAndSilencingTheOpponentStaysHere) {
  RaceBegins();
  EXPECT_TRUE(client->IsRecording());
  device.GetInput().Tap(device.Find(scenes::online::kRecorderButton));
  Frames(2);
  // The stored switch is inverted: 1 means muted, and without a stored value the microphone
  // records, as checked before the tap.
  EXPECT_EQ(device.GetSettings().GetInt("Recorder"), 1);
  EXPECT_FALSE(client->IsRecording());
  EXPECT_TRUE(Op()->_me_phi_recorder.IsShown());
  Op()->MuteAnemy();
  auto* copy = Copy().GetComponent<Anemy>().Get();
  EXPECT_FALSE(copy->MySpeaker->Enabled());
  EXPECT_TRUE(Op()->_anemy_phi.IsShown());
}

TEST_F(RaceTest, TheOpponentsLevelBarRisesWhileItTalksAndItsVoiceStopsWithItsMute) {
  RaceBegins();
  peer_client->SetRecording(true);  // the peer's capture is the headless tone
  ASSERT_TRUE(RunUntil([&] { return Op()->_anemy_voice_range > 0.5f; }, 2)) << "the bar did not rise";
  // One more frame lets the bar's widget take its height from the level that has just risen.
  Frames(1);
  EXPECT_GT(Op()->_anemy_audio_range.Require<engine::Widget>().height, 10);
  EXPECT_GT(Op()->VoiceLevelMax(), 0.5f);
  // Muted there, nothing more plays here (the level falls 0.1 s of real time after the last frame).
  peer_client->SetRecording(false);
  // Voice already on its way gets two frames to arrive before the count is taken, so that it isn't
  // mistaken for sound played after the mute.
  Frames(2);
  auto* speaker = Copy().GetComponentInChildren<net::VoiceSpeaker>().Get();
  ASSERT_TRUE(speaker);
  const std::size_t played = speaker->FramesPlayed();
  RunFor(1);
  EXPECT_EQ(speaker->FramesPlayed(), played);
}

TEST_F(RaceTest, APlayerWhoMutedInAnEarlierRaceStartsThisOneMutedFromItsFirstFrame) {
  device.GetSettings().SetInt("Recorder", 1);
  PeerWaitsInARoom();
  device.GetInput().Tap(device.Find("MuiltyplayerButton"));
  bool ever_recorded = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        // RunUntil calls this before each frame, so the flag remembers even a single frame of
        // recording, which a check at the end would miss.
        ever_recorded = ever_recorded || client->IsRecording();
        return Op() && Op()->MatchStarting;
      },
      15));
  EXPECT_FALSE(ever_recorded) << "a frame of voice went out before the stored switch was read";
  EXPECT_TRUE(Op()->_me_phi_recorder.IsShown());
}

TEST_F(RaceTest, ARefusedHelloStopsMatchingWithAMessageAndTheMenuIsIdleAgain) {
  // The old matchmaking object goes first, and a frame lets that take effect, because loading the
  // menu again builds a new one that listens to the new client.
  MuiltyplayerMode::playerInstance->Object().Destroy();
  Frames(1);
  DeviceConnectsAs("");
  device.GetInput().Tap(device.Find("MuiltyplayerButton"));
  ASSERT_TRUE(RunUntil([&] { return !MuiltyplayerMode::playerInstance->ProblemKey().empty(); }, 3));
  EXPECT_EQ(MuiltyplayerMode::playerInstance->ProblemKey(), "NoConnection");
  EXPECT_FALSE(MuiltyplayerMode::playerInstance->Connected);
  EXPECT_FALSE(MuiltyplayerMode::playerInstance->RequestOnItsWay());
}

// The device's link to whichever relay the server names at the moment it
// connects, as the game's settings lookup asks at each connect.
class NamedRelayTransport final : public net::RelayTransport {
 public:
  // A link to each relay is made at once under the same player id. The index is kept by reference,
  // so a change the test makes later is seen at the next Open.
  NamedRelayTransport(const std::vector<net::testing::FakeRelay*>& relays, const std::size_t& named)
      : named_(named) {
    for (net::testing::FakeRelay* relay : relays) links_.push_back(relay->Connect(kMe));
  }
  // Which link will be opened isn't known yet, so each one gets its own copy of the sink.
  void SetSink(Sink sink) override {
    for (auto& link : links_) link->SetSink(sink);
  }
  // The index is read here and nowhere else, so an open connection stays on its relay until the
  // next Open. Send and Close use the link chosen here and need an Open before them.
  void Open(const std::string& game_version) override {
    current_ = links_.at(named_).get();
    current_->Open(game_version);
  }
  void Send(const net::wire::Message& message) override { current_->Send(message); }
  void Close() override { current_->Close(); }

 private:
  const std::size_t& named_;
  std::vector<std::unique_ptr<net::testing::FakeTransport>> links_;
  net::testing::FakeTransport* current_ = nullptr;
};

// A player alone in a random room looks again after a while, asking the
// server again where to look: a player who came to wait on another relay
// meanwhile, or on its own, is met there. The parameter is the relay the
// device first waits on (1: the one the peer comes to).
class LookingAgain : public RaceTest, public testing::WithParamInterface<std::size_t> {};

TEST_P(LookingAgain, APlayerWaitingAloneIsMetOnTheRelayTheServerNamesNow) {
  std::size_t named = GetParam();
  MuiltyplayerMode::playerInstance->Object().Destroy();
  Frames(1);
  DeviceConnectsThrough(
      std::make_unique<NamedRelayTransport>(std::vector<net::testing::FakeRelay*>{&elsewhere, &relay}, named));
  device.GetInput().Tap(device.Find("MuiltyplayerButton"));
  // With parameter 0 the device now waits on `elsewhere`, with parameter 1 on `relay`. Either way
  // the peer then creates a separate room on `relay`, so both are waiting alone.
  ASSERT_TRUE(RunUntil([&] { return client->InRoom(); }, 5)) << "the device found no room of its own";
  PeerWaitsInARoom();
  // Index 1 is `relay`, where the peer waits. The peer never searches by itself, so the two can
  // meet only if the device connects and looks again.
  named = 1;
  // The 20 s must cover the wait before looking again, the new connection and join, and the
  // countdown of about 4.5 s.
  EXPECT_TRUE(RunUntil([&] { return Op() && Op()->MatchStarting; }, 20)) << "the two waiting players never met";
}

INSTANTIATE_TEST_SUITE_P(Relays, LookingAgain, testing::Values(std::size_t{0}, std::size_t{1}),
                         [](const auto& info) { return info.param == 1 ? "SameRelay" : "AnotherRelay"; });

TEST_F(RaceTest, AFullNamedRoomShowsWhyWithTheWayBackAndNoCreateLoop) {
  peer_client->JoinOrCreateRoom(kPeer, {2, true, false, true});
  // The third player shares the peer's world, so Frames drives it too. Together they fill the room
  // for two before the device asks for it by name.
  auto third = std::make_shared<net::RelayMultiplayer>(peer, relay.Connect("uid-third"));
  third->SetGameVersion(MuiltyplayerMode().GameVersion);
  third->JoinRoom(kPeer);
  Frames(3);
  ASSERT_TRUE(third->InRoom());
  MuiltyplayerMode::playerInstance->JoinCostumRoom(kPeer);
  ASSERT_TRUE(RunUntil([&] { return Op() && Op()->MatchProblem.IsShown(); }, 3));
  EXPECT_EQ(Op()->ProblemKey(), "RoomNotJoined");
  // Failing to join must not make the device open a room of its own instead.
  EXPECT_FALSE(client->InRoom());
  device.GetInput().Tap(Op()->MatchProblem.Child("BackToMenu"));
  ASSERT_TRUE(RunUntil([&] { return device.GetScenes().ActiveName() == kSinglePlayerScene; }, 2));
  EXPECT_FALSE(PlayerSet::MuiltyPlayerStart);
}

TEST_F(RaceTest, LeavingTheMatchLeavesTheRoomAndTheRace) {
  RaceBegins();
  Op()->LeaveMatch();
  Frames(3);
  EXPECT_FALSE(client->InRoom());
  EXPECT_FALSE(PlayerSet::MuiltyPlayerStart);
  EXPECT_EQ(device.GetScenes().ActiveName(), kSinglePlayerScene);
}

TEST_F(RaceTest, AnOpponentsPhotoLargerThanAnyTheGameWritesIsNotDecoded) {
  User noor = Profile(kPeer, "Noor", 5);
  // Without an avatar the opponent's card needs the stored photo. Both documents are replaced
  // before the race, since the announcement is what makes the device read them.
  noor.IsThereAvatar = false;
  store->Put(std::string("User/") + kPeer, json::Write(noor));
  ImageUser huge;
  // At 2048 by 4 the picture has just 8192 pixels and a small file, so it is the length of one
  // side that must get it refused.
  huge.ImageUserBytes = media::EncodePng(engine::Texture(2048, 4, 3));
  store->Put(std::string("ProfileImage/") + kPeer, json::Write(huge));
  RaceBegins();
  PeerAnnounces();
  Frames(3);
  EXPECT_TRUE(test_support::Logged(device).ContainsPart("The opponent's photo cannot be shown: the image is too large"));
  EXPECT_FALSE(test_support::Logged(device).Contains("Image Anemy Loaded!"));
}

}  // namespace
}  // namespace online_test
