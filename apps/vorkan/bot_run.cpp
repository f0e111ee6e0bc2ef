// The "run" bot: plays one whole single-player run headless, from the start
// button to the scene reload, steering with the autopilot, and prints one
// summary line:
//
//   run: seconds=… distance=… fish=… diamonds=… harpoons=… revives=… end=roadblock|side|creature seed=… river=…
//        credited=no account=none                                        (signed out)
//        credited=yes|no account=<uid> fish_balance=… diamond_balance=…  (signed in)
//
// It plays in the game's data folder (--data, else the default one). Signed
// in there, the catch goes into the account's profile on the server, and the
// line says whether the server holds it; signed out, the catch is counted only.
// `river` tells the river segments apart: the same seed draws the same
// river, signed in or out.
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
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>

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
constexpr double kTapAtSeconds = 3;         // of game time since the start: the earliest tap on the start button
constexpr double kMaxEndSeconds = 10;       // from the end of the run to the scene reload
constexpr double kMaxAdWaitSeconds = 10;    // the longest wait for a rewarded ad before the start
constexpr double kMaxCreditSeconds = 15;    // the longest wait for the server to hold the run's catch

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

// The seed of the river's random source from the start tap on: the run's
// seed spread over all bits, so that near seeds draw unlike rivers.
std::uint64_t RiverSeed(std::uint64_t seed) {
  std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL;  // SplitMix64
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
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

// Like a player, waits until the start button can be reached (the menu's
// loading overlay covers it for a while), then taps it; false, with the
// failure line, when the run does not start. The tap comes at the same game
// time, and the river is drawn from the seed from the tap on, whether the
// menu loaded a profile or not (signed in, the overlay goes sooner, and the
// menu draws from the random source as it loads): the same seed plays the
// same river signed in as signed out.
bool TapStartButton(engine::World& world, const scenes::run::RunObjects& run, double fps, std::uint64_t seed) {
  engine::Obj start_button = run.Part(scenes::run::kStartButton);
  world.RunUntil(
      [&] {
        return world.GetTime().time >= kTapAtSeconds - 1e-9 &&
               drive::TopWidgetAt(world, start_button) == start_button;
      },
      kMaxMenuSeconds, fps);
  world.GetRandom().Seed(RiverSeed(seed));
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
  std::uint32_t river = 2166136261u;  // FNV-1a of the river segments' names, in the order they came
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
    const std::vector<engine::Obj>& segments = run_.op->ENV_in_scene;
    for (; segments_seen_ < segments.size(); ++segments_seen_) {
      const engine::Obj& segment = segments[segments_seen_];
      for (char c : (segment ? segment.Name() : std::string("?")) + '/')
        tally_.river = (tally_.river ^ static_cast<unsigned char>(c)) * 16777619u;
    }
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
  std::size_t segments_seen_ = 0;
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

// Steps the world without moving its clock, at the pace of real time, until
// `done` holds or `max_seconds` pass: the server's answers are taken in
// while the scene stands as it stood, so the run starts at the game time it
// would have started at without the wait. False when `done` never held.
bool HoldTimeUntil(engine::World& world, const std::function<bool()>& done, double max_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    world.Step(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Signed in, the run's catch goes into the profile on the server: what the
// profile held before, and whether it holds the catch after.
class Credit {
 public:
  explicit Credit(Game& game) : game_(game), account_(SignedInAccount(game)) {}
  bool SignedIn() const { return account_.has_value(); }

  // Waits for the menu to load the profile (the run credits only a loaded
  // one) and reads what the server holds; false, saying why, when it cannot.
  bool Before() {
    if (!account_) return true;
    drive::MenuDriver menu = RealTimeMenu(game_);
    if (!HoldTimeUntil(game_.World(), [&] { return menu.Loaded() != nullptr; }, kMaxMenuSeconds)) {
      std::fprintf(stderr, "run: the profile of %s was not loaded\n", account_->uid.c_str());
      return false;
    }
    before_ = StoredProfile(menu, account_->uid);
    if (!before_) std::fprintf(stderr, "run: the stored profile of %s cannot be read\n", account_->uid.c_str());
    return before_.has_value();
  }

  // The line's account part: whether the server holds the catch now, and the balances it holds.
  std::string After(const RunTally& tally) {
    if (!account_) return "credited=no account=none";
    drive::MenuDriver menu = RealTimeMenu(game_);
    std::optional<User> after;
    auto holds_catch = [&] {
      return after && after->Fish == before_->Fish + tally.fish && after->Diamond == before_->Diamond + tally.diamonds;
    };
    menu.RunUntil(
        [&] {
          after = StoredProfile(menu, account_->uid);
          return holds_catch();
        },
        kMaxCreditSeconds);
    const User& held = after ? *after : *before_;
    return std::string("credited=") + (holds_catch() ? "yes" : "no") + " account=" + account_->uid +
           " fish_balance=" + std::to_string(held.Fish) + " diamond_balance=" + std::to_string(held.Diamond);
  }

 private:
  Game& game_;
  const std::optional<cloud::AuthUser> account_;
  std::optional<User> before_;
};

// The summary line, and the exit code: 1 when the run was cut off or the scene not reloaded.
int Report(const RunTally& tally, std::uint64_t seed, const std::string& credit) {
  int result = 0;
  if (tally.moving) {
    std::fprintf(stderr, "run: still going after %.0f s of game time; cut off\n", kMaxRunSeconds);
    result = 1;
  } else if (!tally.reloaded) {
    std::fprintf(stderr, "run: the scene was not reloaded after the run\n");
    result = 1;
  }
  std::printf(
      "run: seconds=%.1f distance=%.1f fish=%d diamonds=%d harpoons=%d revives=%d end=%s seed=%llu river=%08x %s\n",
      tally.seconds, tally.distance, tally.fish, tally.diamonds, tally.harpoons, tally.revives, tally.end.c_str(),
      static_cast<unsigned long long>(seed), static_cast<unsigned>(tally.river), credit.c_str());
  return result;
}

// Plays in the game's data folder: signed in there, the run is credited to
// that account; signed out, it is counted only.
int RunBot(const GameOptions& given, const RunFlags& flags) {
  const GameOptions options = MenuOptions(given);
  Game game(options);
  engine::World& world = game.World();
  Credit credit(game);
  // Signed out, the run needs no server (but the server's ads do).
  if (auto missing = Missing(game, {AccountNeed::kAny, credit.SignedIn() || flags.ads})) {
    std::fprintf(stderr, "run: %s\n", missing->c_str());
    return 1;
  }
  if (flags.mode >= 0) world.GetSettings().SetInt(setting_keys::kMode, flags.mode);
  scenes::run::RunObjects run = scenes::run::FindRunObjects(world);
  if (!run.boat || !run.op) {
    std::fprintf(stderr, "run: the scene has no run\n");
    return 1;
  }
  if (!credit.Before()) return 1;
  const bool watches_ads = flags.ads || options.rewarded_ready;
  if (watches_ads) AwaitRewardedAd(game, run);
  if (!TapStartButton(world, run, options.fps, options.seed)) return 1;
  RunPlayer player(world, run, flags, watches_ads, options);
  run.op->Keep(game.Ads().Rewarded().display_failed.AddListener(
      [&](const std::string&, const ads::AdError&, const ads::AdInfo&) { player.AdFailedToShow(); }));
  const RunTally tally = player.Play();
  return Report(tally, options.seed, credit.After(tally));
}

BotRegistration reg{MakeBot<RunFlags>("run", "plays one whole single-player run with the autopilot", AddRunFlags, RunBot)};

}  // namespace

}  // namespace app
