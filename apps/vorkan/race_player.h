#pragma once
// One online race played through the game's own widgets, from the start of
// matching to the result line: the race bot plays it after tapping the
// multiplayer button; the invitation bots after an invitation sent or
// accepted. Its result line and flags are the race bot's (bot_race.cpp).

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "apps/drive/autopilot.h"
#include "apps/vorkan/bot_support.h"
#include "apps/vorkan/bots.h"
#include "game/online/Anemy.h"
#include "game/online/Me.h"
#include "game/online/MuiltyplayerMode.h"
#include "game/online/OnlineOpritions.h"
#include "game/online/PlayerRPC.h"
#include "game/scenes/online/online_scene.h"
#include "game/shell/SignInInfo.h"
#include "game/shell/setting_keys.h"
#include "game/social/show_profile.h"
#include "platform/engine/log.h"
#include "platform/net/multiplayer.h"

namespace app {

constexpr double kProfileSeconds = 20;     // longest wait for the own profile
constexpr double kOpponentSeconds = 120;   // longest wait for an opponent and the countdown
constexpr double kRaceSeconds = 10 * 60;   // longest race, of race time
constexpr double kAfterResultSeconds = 3;  // the result's count reaches the server meanwhile

struct RaceFlags {
  std::string room;     // --room: a named room instead of random matchmaking
  int emoji = -1;       // --emoji: the face sent once the race runs
  bool mute = false;    // --mute: press the microphone button before the race
  bool trace = false;   // --trace: the game's log and "race: started" on stderr
  std::string card;     // --card opponent: open the opponent's card in the profile viewer once it is known
};

// The game's log lines on standard error (the result line keeps standard output).
class StderrLog final : public engine::LogSink {
 public:
  void Write(const engine::LogEntry& entry) override { std::fprintf(stderr, "  log: %s\n", entry.text.c_str()); }
};

inline void AddRaceFlags(CLI::App& sub, RaceFlags& flags) {
  sub.add_option("--room", flags.room, "join or make this named room, as an invitation does");
  sub.add_option("--emoji", flags.emoji, "send this emoji face once the race runs (0 to 5)")->check(CLI::Range(0, 9));
  sub.add_flag("--mute", flags.mute, "press the microphone button, so that the opponent hears nothing");
  sub.add_flag("--trace", flags.trace, "the game's log on stderr, and \"race: started\" when the countdown ends");
  sub.add_option("--card", flags.card,
                 "tap this racer's card once its profile is known and print the viewer's line "
                 "(\"profile: name=... id=...\")")
      ->check(CLI::IsMember({"opponent"}));
}

inline const char* ResultName(RaceResult r) {
  switch (r) {
    case RaceResult::kWin: return "win";
    case RaceResult::kLose: return "lose";
    case RaceResult::kGone: return "gone";
    default: return "none";
  }
}

// Plays the race from the room to the result.
class RacePlayer {
 public:
  RacePlayer(Game& game, const RaceFlags& flags) : game_(game), flags_(flags), menu_(RealTimeMenu(game, drive::TapCheck::kExists)) {}

  int Play() {
    if (auto missing = Missing(game_, {AccountNeed::kSignedIn, true, true})) return PrintError(*missing);
    if (!menu_.WaitOverlay()) return PrintProblem(menu_);
    if (!menu_.RunUntil([] { return SignInInfo::IsDataLoaded; }, kProfileSeconds))
      return PrintError("ProfileNotLoaded", " message=\"the own profile was not read from the server\"");
    if (!StartMatching()) return PrintProblem(menu_);
    return PlayFromMatching();
  }

  // Plays on once matching has started (the race bot's start or another
  // bot's: an invitation sent or accepted through the menu).
  int PlayFromMatching() {
    if (!AwaitStart()) return 1;
    Race();
    return Report();
  }

 private:
  MuiltyplayerMode* Matchmaking() const { return MuiltyplayerMode::playerInstance.Get(); }
  OnlineOpritions* Op() const {
    auto op = game_.World().FindComponent<OnlineOpritions>();
    return op.Get();
  }
  Me* Racer() const {
    OnlineOpritions* op = Op();
    return op && op->_me_player ? op->_me_player.GetComponent<Me>().Get() : nullptr;
  }

  bool StartMatching() {
    if (!flags_.room.empty()) {
      MuiltyplayerMode* m = Matchmaking();
      if (!m) {
        menu_.SetProblem("the menu has no matchmaking");
        return false;
      }
      m->JoinCostumRoom(flags_.room);
      return true;
    }
    return menu_.Tap("MuiltyplayerButton");
  }

  // Until the countdown has ended; false (with the error line) when matching stopped.
  bool AwaitStart() {
    auto problem = [&]() -> std::string {
      if (MuiltyplayerMode* m = Matchmaking(); m && !m->ProblemKey().empty()) return m->ProblemKey();
      if (OnlineOpritions* op = Op(); op && !op->ProblemKey().empty()) return op->ProblemKey();
      return {};
    };
    bool pressed_mute = false;
    const bool started = menu_.RunUntil(
        [&] {
          if (!problem().empty()) return true;
          OnlineOpritions* op = Op();
          // The microphone is switched off on the race screen before any room is joined.
          if (op && flags_.mute && !pressed_mute) {
            pressed_mute = true;
            if (game_.World().GetSettings().GetInt("Recorder") != 1) menu_.Tap(scenes::online::kRecorderButton);
          }
          return op && op->MatchStarting && Racer();
        },
        kOpponentSeconds);
    if (const std::string key = problem(); !key.empty()) {
      PrintError(key);
      return false;
    }
    if (!started) {
      PrintError("NoOpponent", " message=\"no opponent came within 120 s\"");
      return false;
    }
    if (flags_.trace) std::fprintf(stderr, "race: started\n");
    return true;
  }

  void Race() {
    engine::World& world = game_.World();
    drive::Autopilot pilot(world, world.GetSettings().GetInt(setting_keys::kMode), {}, Racer()->Object());
    bool sent_emoji = false;
    menu_.RunUntil(
        [&] {
          OnlineOpritions* op = Op();
          Me* me = Racer();
          if (!op || !me) return true;  // the scene was left
          if (op->Result() != RaceResult::kNone || !op->ProblemKey().empty()) return true;
          opponent_ = OpponentUid(*op);
          if (!flags_.card.empty() && !card_read_ && !op->_anemy_user.Name.empty()) {
            pilot.Lift();
            card_read_ = ReadOpponentCard(*op);
          }
          // The thumb leaves the controls to tap a button, as a player's does.
          if (flags_.emoji >= 0 && !sent_emoji) {
            sent_emoji = true;
            pilot.Lift();
            Tap("Emoji" + std::to_string(flags_.emoji));
          }
          // Knocked out: the paid revive, when the purse allows it.
          if (me->Mode == 1 && !me->live && op->UpdateInfo.Diamond >= 3 && RevivePending()) {
            pilot.Lift();
            if (TapRevive()) ++revives_;
          }
          pilot.Update();
          if (flags_.trace && op->RaceSeconds() >= next_trace_) {
            next_trace_ += 2;
            const engine::Vec3 p = me->Object().Position();
            std::fprintf(stderr, "race: t=%.1f x=%.2f z=%.2f mode=%d steering=%.2f\n", op->RaceSeconds(), p.x, p.z,
                         me->Mode, pilot.Steering());
          }
          distance_ = me->Object().Position().z;
          fish_ = op->FishColect;
          seconds_ = op->RaceSeconds();
          return op->RaceSeconds() > kRaceSeconds;
        },
        kRaceSeconds + 60);
    pilot.Lift();
    if (OnlineOpritions* op = Op()) {
      result_ = op->Result();
      opponent_ = OpponentUid(*op).empty() ? opponent_ : OpponentUid(*op);
      opponent_name_ = op->_anemy_user.Name;
      voice_level_max_ = op->VoiceLevelMax();
      problem_ = op->ProblemKey();
      seconds_ = op->RaceSeconds();
      fish_ = op->FishColect;
    }
    menu_.RunUntil([] { return false; }, kAfterResultSeconds);
  }

  // The opponent's user id as its racer announced it (the relay vouches for it).
  static std::string OpponentUid(const OnlineOpritions& op) {
    if (op._anemy_player)
      if (auto rpc = op._anemy_player.GetComponent<PlayerRPC>(); rpc && !rpc->_IDUser.empty()) return rpc->_IDUser;
    return op._anemy_user.ID;
  }

  // Taps the opponent's card as a player does and prints what the viewer
  // shows, then closes it; false while the viewer has not opened.
  bool ReadOpponentCard(const OnlineOpritions& op) {
    auto* viewer = dynamic_cast<show_profile*>(op.profile.Get());
    if (!viewer) return false;
    if (!viewer->Object().IsShown()) {
      Tap("AnemyInfo");
      return false;
    }
    PrintViewerLine(*viewer);
    if (engine::Obj close = viewer->Object().Child("CloseProfile")) game_.World().GetInput().Tap(close);
    return true;
  }

  bool RevivePending() const {
    engine::Obj button = game_.World().Find(scenes::online::kReviveButton);
    return button && button.IsShownInHierarchy();
  }
  bool TapRevive() { return Tap(scenes::online::kReviveButton); }
  bool Tap(const std::string& name) {
    engine::Obj widget = game_.World().Find(name);
    if (!widget) return false;
    game_.World().GetInput().Tap(widget);
    return true;
  }

  int Report() {
    if (!problem_.empty() && result_ == RaceResult::kNone) return PrintError(problem_);
    if (result_ == RaceResult::kNone) return PrintError("NoResult", " message=\"the race did not end in time\"");
    net::TransportTraffic traffic;
    if (auto* service = game_.World().GetServices().Get<net::Multiplayer>()) traffic = service->Traffic();
    std::printf(
        "race: result=%s opponent=%s opponent_name=\"%s\" seconds=%.1f distance=%.1f fish=%d revives=%d sent=%llu "
        "received=%llu voice_level_max=%.2f\n",
        ResultName(result_), opponent_.c_str(), Escaped(opponent_name_).c_str(), seconds_, distance_, fish_, revives_,
        static_cast<unsigned long long>(traffic.sent_bytes), static_cast<unsigned long long>(traffic.received_bytes),
        voice_level_max_);
    return 0;
  }

  Game& game_;
  const RaceFlags& flags_;
  drive::MenuDriver menu_;
  RaceResult result_ = RaceResult::kNone;
  std::string opponent_, opponent_name_, problem_;
  double seconds_ = 0;
  float distance_ = 0;
  int fish_ = 0, revives_ = 0;
  float voice_level_max_ = 0;
  double next_trace_ = 0;  // race time of the next --trace position line
  bool card_read_ = false;  // --card: the viewer's line is printed
};

}  // namespace app
