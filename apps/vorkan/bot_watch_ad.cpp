// The "watch-ad" bot: waits in the menu for a rewarded ad from the ad
// service, taps the menu's offer for fish or diamonds, watches the ad (or
// closes it early with --close-early) and prints one line once the server
// holds the profile's new balance:
//
//   watch-ad: kind=fish granted=100 balance=<the profile's new Fish>
//   watch-ad: no fill                          (the service had no ad)
//   watch-ad: error="<what went wrong>"
//
// It plays as the account signed in on the data folder, or signs in with
// --email and --password first.

#include <cstdio>
#include <optional>
#include <string>

#include "apps/vorkan/bot_support.h"
#include "apps/vorkan/bots.h"
#include "game/account/Database.h"
#include "game/ads/Rewarded.h"
#include "platform/ads/ad_network_client.h"
#include "platform/ads/ad_screen.h"

namespace {

struct WatchFlags {
  std::string kind = "fish";
  std::string email, password;
  bool close_early = false;
};

constexpr double kLoadSeconds = 30;    // longest wait for a sign-in and the profile
constexpr double kAdSeconds = 20;      // longest wait for an ad to load
constexpr double kShowSeconds = 60;    // longest showing of an ad
constexpr double kStoredSeconds = 15;  // longest wait for the server to hold the grant

using drive::MenuDriver;

int Line(const std::string& text) {
  std::printf("watch-ad: %s\n", text.c_str());
  return 0;
}

int Problem(const std::string& text) {
  std::printf("watch-ad: error=\"%s\"\n", app::Escaped(text).c_str());
  return 1;
}

// The balance of `kind` in the profile stored on the server now.
std::optional<int> StoredBalance(MenuDriver& menu, const std::string& uid, bool fish) {
  auto user = app::StoredProfile(menu, uid);
  if (!user) return std::nullopt;
  return fish ? user->Fish : user->Diamond;
}

int WatchAd(const app::GameOptions& options, const WatchFlags& watch_flags) {
  const bool fish = watch_flags.kind == "fish";
  std::optional<ads::AdError> load_failure;  // a no-fill is told apart from the other failures of a load
  app::Game game(app::MenuOptions(options));
  if (auto missing = app::Missing(game, {app::SignsInFirst(watch_flags.email)})) return Problem(*missing);
  engine::World& world = game.World();
  MenuDriver menu = app::RealTimeMenu(game);

  game.Ads().Rewarded().load_failed.AddListener(
      [&](const std::string&, const ads::AdError& e) { load_failure = e; });

  engine::Ref<Database> old_menu;
  if (!watch_flags.email.empty()) {
    if (!menu.WaitOverlay()) return Problem("the loading overlay did not go");
    old_menu = world.FindComponent<Database>();
    if (!menu.SignInThroughForm(watch_flags.email, watch_flags.password)) return app::PrintProblem(menu);
  }
  auto loaded = [&] { return menu.Loaded(old_menu.Get()); };
  if (!menu.RunUntil([&] { return loaded() != nullptr; }, kLoadSeconds)) return Problem("no profile was loaded");
  if (!menu.RunUntil([&] { return !world.Find("LoadingOverlay"); }, drive::kOverlaySeconds))
    return Problem("the loading overlay did not go");
  const std::string uid = loaded()->UpdateInfo->ID;

  auto rewarded = world.FindComponent<Rewarded>();
  if (!rewarded) return Problem("the menu has no rewarded ads");
  menu.RunUntil([&] { return rewarded->Loaded || load_failure.has_value(); }, kAdSeconds);
  if (!rewarded->Loaded) {
    if (load_failure && load_failure->code == ads::kNoFillCode) return Line("no fill");
    return Problem(load_failure ? load_failure->message : "no ad was loaded");
  }

  auto before = StoredBalance(menu, uid, fish);
  if (!before) return Problem("the stored profile could not be read");
  if (!menu.Tap(fish ? "WatchAdFish" : "WatchAdDiamonds")) return app::PrintProblem(menu);
  auto screen = world.FindComponent<ads::AdScreen>();
  if (!screen || !menu.RunUntil([&] { return screen->Showing(); }, 2)) return Problem("no ad was shown");
  if (watch_flags.close_early) {
    menu.RunUntil([] { return false; }, 1);
    if (!menu.Tap(ads::kAdClose)) return app::PrintProblem(menu);
  }
  if (!menu.RunUntil([&] { return !screen->Showing(); }, kShowSeconds)) return Problem("the ad did not end");

  // The grant counts once the server holds it (a closed ad grants nothing).
  std::optional<int> after;
  menu.RunUntil(
      [&] {
        after = StoredBalance(menu, uid, fish);
        return after && *after != *before;
      },
      watch_flags.close_early ? 2 : kStoredSeconds);
  if (!after) return Problem("the stored profile could not be read");
  if (auto error = menu.RaisedError()) return app::PrintError(*error);
  return Line("kind=" + watch_flags.kind + " granted=" + std::to_string(*after - *before) +
              " balance=" + std::to_string(*after));
}

void AddWatchFlags(CLI::App& cli, WatchFlags& watch_flags) {
  cli.add_option("--kind", watch_flags.kind, "the reward to watch for: fish or diamonds")
      ->check(CLI::IsMember({"fish", "diamonds"}));
  cli.add_option("--email", watch_flags.email, "sign in with this e-mail address first (default: the signed-in account)");
  cli.add_option("--password", watch_flags.password, "password for --email");
  cli.add_flag("--close-early", watch_flags.close_early, "close the ad with its close button before it ends");
}

app::BotRegistration watch_ad{app::MakeBot<WatchFlags>(
    "watch-ad", "watches a rewarded ad from the menu for fish or diamonds", AddWatchFlags, WatchAd)};

}  // namespace
