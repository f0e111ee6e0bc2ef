// The "run" bot: plays one whole single-player run headless, from the start
// button to the scene reload, steering with the autopilot, and prints one
// summary line:
//
//   run: seconds=… distance=… fish=… diamonds=… harpoons=… revives=… end=roadblock|side|creature seed=…
//
// With --ads the rewarded ads come from the server's ad service, and with
// --rewarded-ready from built-in house ads that always fill: the bot waits
// for a rewarded ad before it starts, so the first revivable hit offers the
// revive window; it watches the ad to its end (the reward revives the run)
// and declines any later offer, and declines the offer that stays open when
// the ad fails to show. Without either it declines every offer. A revive is
// counted when the run goes on again. The player's skill (reaction time,
// how near it dares pass the creature) is drawn from the seed, so seeds
// differ in how the run ends; the same seed replays the same run.

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "apps/drive/autopilot.h"
#include "apps/drive/reach.h"
#include "apps/vorkan/bot_support.h"
#include "apps/vorkan/bots.h"
#include "game/run/CharacterScript.h"
#include "game/run/vorkan_script.h"
#include "game/scenes/run/run_scene.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/setting_keys.h"
#include "platform/ads/ad_network_client.h"

namespace app {

namespace {

constexpr double kMaxRunSeconds = 30 * 60;  // of game time; a run still going then is cut off
constexpr double kMaxMenuSeconds = 15;      // the longest wait for the start button
constexpr double kMaxEndSeconds = 10;       // from the end of the run to the scene reload
constexpr double kMaxAdWaitSeconds = 10;    // the longest wait for a rewarded ad before the start

struct RunFlags {
  int mode = -1;       // --mode: the control mode to store first
  bool trace = false;  // --trace: the last second before each hit, on stderr
  bool ads = false;    // --ads: watch the service's rewarded ad at the first offer
};

void AddRunFlags(CLI::App& sub, RunFlags& flags) {
  sub.add_option("--mode", flags.mode,
                 "control mode to store before the run: 0 dynamic joystick, 1 buttons, 2 fixed joystick "
                 "(3 to 5: no steering)")
      ->check(CLI::Range(0, 5));
  sub.add_flag("--trace", flags.trace, "print the boat's last second before each hit on stderr");
  sub.add_flag("--ads", flags.ads, "watch a rewarded ad of the server's ad service to revive at the first offer");
}

// What keeps a tap from reaching the start button, for the failure line.
std::string WhatCovers(engine::World& world, engine::Obj button) {
  return drive::WhyUnreachable(world, button, "start button").value_or("the tap reached it");
}

// What ended the run, from what hit the boat: a rock under the surface (the
// keel's trigger) and logs and buffalo are roadblocks, the creature strikes
// itself, and a hit with no obstacle is the bank.
std::string EndCause(const scenes::run::RunObjects& run) {
  if (run.boat->roadblock) return "roadblock";
  engine::Obj by = run.boat->HitBy();
  if (!by) return "side";
  return by.GetComponent<vorkan_script>() ? "creature" : "roadblock";
}

// The player this seed stands for: how late it reacts and how near it dares
// pass the creature.
drive::AutopilotSkill SkillFor(std::uint64_t seed) {
  std::mt19937_64 draw(seed * 0x9E3779B97F4A7C15ULL + 7);
  std::uniform_real_distribution<double> reaction(0.05, 0.12);
  std::uniform_real_distribution<float> reach(0.3f, 2.2f);
  drive::AutopilotSkill skill;
  skill.reaction_seconds = reaction(draw);
  skill.creature_reach = reach(draw);
  return skill;
}

// A fresh data folder for one run, removed afterwards, unless --data names one.
class RunFolder {
 public:
  explicit RunFolder(const std::filesystem::path& given) {
    if (!given.empty()) {
      path_ = given;
      return;
    }
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() / ("vorkan-run-" + std::to_string(stamp));
    owned_ = true;
  }
  ~RunFolder() {
    std::error_code ignored;
    if (owned_) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool owned_ = false;
};

// Like a player, waits until the start button can be reached (the menu's
// loading overlay covers it for a while), then taps it; false, with the
// failure line, when the run does not start.
bool TapStartButton(engine::World& world, const scenes::run::RunObjects& run, double fps) {
  engine::Obj start_button = run.Part(scenes::run::kStartButton);
  world.RunUntil([&] { return drive::TopWidgetAt(world, start_button) == start_button; }, kMaxMenuSeconds, fps);
  world.GetInput().Tap(start_button);
  if (world.RunUntil([] { return PlayerSet::GameStart; }, 2, fps)) return true;
  std::fprintf(stderr, "run: the start button did not start the run (%s)\n", WhatCovers(world, start_button).c_str());
  return false;
}

// One frame of the --trace output: where the boat is and how it steers.
std::string TraceLine(engine::World& world, const scenes::run::RunObjects& run, const drive::Autopilot& pilot,
                      double start_time) {
  char line[160];
  engine::Vec3 b = run.character.Position();
  const float heading = run.boat->dir_boat * CharacterScript::kMaxHeadingDegrees;
  std::snprintf(line, sizeof line, "t=%.2f x=%.2f z=%.2f steering=%.2f heading=%.1f course=%.2f",
                world.GetTime().time - start_time, b.x, b.z, pilot.Steering(), heading, pilot.Target());
  return line;
}

// The last second before a hit and what hit the boat, on stderr.
void PrintHit(const std::deque<std::string>& last_second, const scenes::run::RunObjects& run, const std::string& end) {
  for (const auto& l : last_second) std::fprintf(stderr, "  %s\n", l.c_str());
  engine::Obj by = run.boat->HitBy();
  std::fprintf(stderr, "  hit: %s by %s\n", end.c_str(), by ? by.Name().c_str() : "the bank");
}

// What the bot saw of one run.
struct RunTally {
  double seconds = 0;  // of game time, from the start to the end (or the cut-off)
  float distance = 0;  // down the river
  int fish = 0, diamonds = 0, harpoons = 0, revives = 0;
  std::string end = "none";  // what ended it
  bool moving = true;        // still moving when the bot stopped watching: cut off
  bool reloaded = false;     // the scene was reloaded after the run
};

// Plays one run from the tap on the start button to the scene reload:
// steers with the autopilot and answers the revive window's offers.
class RunPlayer {
 public:
  RunPlayer(engine::World& world, const scenes::run::RunObjects& run, const RunFlags& flags, bool watches_ads,
            const GameOptions& options)
      : world_(world),
        run_(run),
        flags_(flags),
        watches_ads_(watches_ads),
        fps_(options.fps),
        pilot_(world, world.GetSettings().GetInt(setting_keys::kMode), SkillFor(options.seed)),
        window_(run.Part(scenes::run::kReviveWindow)),  // lives as long as the scene
        start_time_(world.GetTime().time),
        start_z_(run.character.Position().z) {}

  // The rewarded ad tapped for could not be shown.
  void AdFailedToShow() { ad_failed_ = true; }

  RunTally Play() {
    double end_time = start_time_;
    float end_z = start_z_;
    while (world_.GetTime().time - start_time_ < kMaxRunSeconds) {
      if (tally_.moving) pilot_.Update();
      world_.Step(1.0 / fps_);
      if (!run_.op) {  // the scene was reloaded: the run is over
        tally_.reloaded = true;
        break;
      }
      Count();
      if (flags_.trace && tally_.moving) Trace();
      if (tally_.moving && !PlayerSet::GameStart) {
        Stopped();
        end_time = world_.GetTime().time;
        end_z = run_.character.Position().z;
      } else if (!tally_.moving && PlayerSet::GameStart) {
        tally_.moving = true;  // revived: only a run that goes on again counts one
        ++tally_.revives;
        offered_ = false;
      }
      // An ad that failed to show leaves the offer open: the player answers it again.
      if (!tally_.moving && window_.IsShown() && (!offered_ || ad_failed_)) AnswerOffer();
      if (!tally_.moving && world_.GetTime().real_time - ended_at_ > kMaxEndSeconds) break;
    }
    if (tally_.moving) {  // cut off: the summary tells how far it got
      end_time = world_.GetTime().time;
      end_z = run_.character.Position().z;
    }
    tally_.seconds = end_time - start_time_;
    tally_.distance = end_z - start_z_;
    return tally_;
  }

 private:
  void Count() {
    tally_.fish = run_.boat->FishColecte;
    tally_.diamonds = run_.boat->DiomundColecte;
    tally_.harpoons = run_.boat->HarpTakeEffect->Restarts();
  }
  void Trace() {
    last_second_.push_back(TraceLine(world_, run_, pilot_, start_time_));
    if (last_second_.size() > fps_) last_second_.pop_front();
  }
  void Stopped() {
    tally_.moving = false;
    tally_.end = EndCause(run_);
    ended_at_ = world_.GetTime().real_time;
    if (flags_.trace) PrintHit(last_second_, run_, tally_.end);
  }
  // Watches the ad at the first offer when the player watches ads, else
  // declines; declines too once the ad has failed to show.
  void AnswerOffer() {
    offered_ = true;
    const bool watch = watches_ads_ && tally_.revives == 0 && !ad_failed_;
    pilot_.Lift();  // the thumb leaves the controls to tap the window
    world_.GetInput().Tap(window_.Child(watch ? scenes::run::kWatchAd : scenes::run::kDecline));
  }

  engine::World& world_;
  const scenes::run::RunObjects& run_;
  const RunFlags& flags_;
  const bool watches_ads_;
  const double fps_;
  drive::Autopilot pilot_;
  const engine::Obj window_;
  const double start_time_;
  const float start_z_;
  RunTally tally_;
  double ended_at_ = 0;  // real time of the stop
  bool offered_ = false;
  bool ad_failed_ = false;
  std::deque<std::string> last_second_;
};

// A player who means to watch an ad waits for the offer to light up (at the
// pace of real time: the ad service answers in real time), or until the
// service has answered that it has none.
void AwaitRewardedAd(Game& game, const scenes::run::RunObjects& run) {
  bool no_ad = false;
  run.op->Keep(game.Ads().Rewarded().load_failed.AddListener([&](const std::string&, const ads::AdError&) { no_ad = true; }));
  RealTimeMenu(game).RunUntil([&] { return run.op->Ad_rewoarded_Ready || no_ad; }, kMaxAdWaitSeconds);
}

// The summary line, and the exit code: 1 when the run was cut off or the scene not reloaded.
int Report(const RunTally& tally, std::uint64_t seed) {
  int result = 0;
  if (tally.moving) {
    std::fprintf(stderr, "run: still going after %.0f s of game time; cut off\n", kMaxRunSeconds);
    result = 1;
  } else if (!tally.reloaded) {
    std::fprintf(stderr, "run: the scene was not reloaded after the run\n");
    result = 1;
  }
  std::printf("run: seconds=%.1f distance=%.1f fish=%d diamonds=%d harpoons=%d revives=%d end=%s seed=%llu\n",
              tally.seconds, tally.distance, tally.fish, tally.diamonds, tally.harpoons, tally.revives,
              tally.end.c_str(), static_cast<unsigned long long>(seed));
  return result;
}

int RunBot(const GameOptions& given, const RunFlags& flags) {
  RunFolder folder(given.data);
  GameOptions options = MenuOptions(given);
  options.data = folder.Path();
  // No server is needed: the bot plays signed out.
  Game game(options);
  engine::World& world = game.World();
  if (flags.mode >= 0) world.GetSettings().SetInt(setting_keys::kMode, flags.mode);
  scenes::run::RunObjects run = scenes::run::FindRunObjects(world);
  if (!run.boat || !run.op) {
    std::fprintf(stderr, "run: the scene has no run\n");
    return 1;
  }
  const bool watches_ads = flags.ads || options.rewarded_ready;
  if (watches_ads) AwaitRewardedAd(game, run);
  if (!TapStartButton(world, run, options.fps)) return 1;
  RunPlayer player(world, run, flags, watches_ads, options);
  run.op->Keep(game.Ads().Rewarded().display_failed.AddListener(
      [&](const std::string&, const ads::AdError&, const ads::AdInfo&) { player.AdFailedToShow(); }));
  return Report(player.Play(), options.seed);
}

BotRegistration reg{MakeBot<RunFlags>("run", "plays one whole single-player run with the autopilot", AddRunFlags, RunBot)};

}  // namespace

}  // namespace app
