// vorkan: the game. Headless it walks start-up, the title screen and the
// menu and prints the log; `--bot NAME` plays with a bot instead.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <CLI/CLI.hpp>

#include "apps/vorkan/bots.h"
#include "apps/vorkan/game_app.h"
#include "platform/cloud/config.h"
#include "platform/engine/random.h"
#include "platform/engine/widgets.h"
#include "platform/window/window.h"
#include "vorkan_version.h"

namespace app {
std::vector<Bot>& Bots() {
  static std::vector<Bot> bots;
  return bots;
}
}  // namespace app

namespace {

constexpr auto kServerCheckWait = std::chrono::seconds(4);  // longest wait at the end for the server's answer

// The plain game: walks the scenes, telling what a player would see (each
// scene, and the tip). Headless it stops after --seconds; in a window it goes
// on until the window is closed, or for --seconds when given.
int PlainGame(const app::GameOptions& options, bool seconds_given) {
  app::Game game(options);
  // A player is told once when the game plays offline because its server does not answer.
  const tasks::Task<cloud::HttpResponse> server_check = game.CheckServer();
  auto& world = game.World();
  std::string scene;
  bool tip_told = false;
  const bool endless = game.GetWindow() && !seconds_given && options.screenshot.empty();
  auto frames = static_cast<long long>(options.seconds * options.fps);
  if (!options.screenshot.empty() && !seconds_given)
    frames = std::max(frames, static_cast<long long>((options.screenshot_at + 1) * options.fps));
  long long stepped = 0;
  for (; endless || stepped < frames; ++stepped) {
    world.Step(1.0 / options.fps);
    if (world.GetScenes().ActiveName() != scene) {
      scene = world.GetScenes().ActiveName();
      std::printf("vorkan: scene \"%s\"\n", scene.c_str());
    }
    if (!tip_told) {
      engine::Obj words = world.Find("Words");
      auto label = words ? words.GetComponent<engine::Label>() : engine::Ref<engine::Label>();
      if (label && !label->text.empty()) {
        std::printf("vorkan: tip: %s\n", label->text.c_str());
        tip_told = true;
      }
    }
  }
  std::printf("vorkan: stopped after %.1f s in scene \"%s\" (seed %llu)\n", static_cast<double>(stepped) / options.fps,
              world.GetScenes().ActiveName().c_str(), static_cast<unsigned long long>(options.seed));
  server_check.Wait(kServerCheckWait);
  if (!server_check.IsCompletedSuccessfully())
    std::fprintf(stderr, "vorkan: the server at %s cannot be reached (%s); played offline\n", game.ServerUrl().c_str(),
                 server_check.IsFaulted() ? server_check.Error().c_str() : "no answer in time");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  app::GameOptions options;
  options.headless = false;  // the command opens a window where it can
  CLI::App cli{"Vorkan: a river-boat game"};
  cli.set_version_flag("--version", vorkan::VersionLine("vorkan"), "print the version and exit");
  // NaN passes a range check (every comparison with it is false): finite numbers only.
  const CLI::Validator finite(
      [](const std::string& text) {
        double value = 0;
        return CLI::detail::lexical_cast(text, value) && std::isfinite(value) ? std::string()
                                                                               : "not a finite number: " + text;
      },
      "FINITE");
  cli.add_flag("--headless", options.headless, "run without a window (also when there is no display)");
  std::string window_size;
  cli.add_option("--window", window_size, "window size in pixels, WxH (default 540x960)");
  cli.add_option("--screenshot", options.screenshot, "write a PNG of the frame at --at seconds of game time");
  cli.add_option("--at", options.screenshot_at, "game time of the screenshot, in seconds")
      ->check(finite & CLI::Range(0.0, 86400.0));
  cli.add_flag("--exit-after-screenshot", options.exit_after_screenshot, "end the game once the screenshot is written");
  auto* seconds_option =
      cli.add_option("--seconds", options.seconds, "how long a plain run lasts, in seconds of game time")
          ->check(finite & CLI::Range(0.0, 86400.0));
  cli.add_option("--fps", options.fps, "frames per second of game time")->check(finite & CLI::Range(1.0, 1000.0));
  CLI::Option* seed = cli.add_option(
      "--seed", options.seed, "seed of the world's random source (default: drawn from the system; printed at the end)");
  cli.add_option("--lang", options.lang, "device language: ar or en (default: from $LANG)")
      ->check(CLI::IsMember({"ar", "en"}));
  cli.add_option("--data", options.data, "data folder (default: $VORKAN_DATA or ~/.local/share/vorkan)");
  cli.add_option("--server", options.server, "server URL (default: $VORKAN_SERVER, server.conf, or local)")
      ->check(
          [](const std::string& url) { return cloud::IsServerUrl(url) ? std::string() : "not an http(s) URL: " + url; },
          "URL");
  cli.add_flag("--rewarded-ready", options.rewarded_ready,
               "ads come from built-in house ads that always fill, instead of the server's ad service");
  cli.add_flag("--quiet", options.quiet, "do not print the log");
  cli.add_option("--google-account", options.google_account,
                 "the Google account the sign-in button uses (e-mail; needs a server started with --dev-google)");

  const std::string bot_names = [] {
    std::string names;
    for (auto& b : app::Bots()) names += (names.empty() ? "" : ", ") + b.name;
    return names.empty() ? std::string("none") : names;
  }();
  CLI::App* bot_group = cli.add_subcommand("bot", "--bot NAME: play with a bot: " + bot_names);
  bot_group->require_subcommand(0, 1);
  bot_group->fallthrough();
  std::vector<std::pair<CLI::App*, const app::Bot*>> bot_commands;
  for (const auto& bot : app::Bots()) {
    CLI::App* sub = bot_group->add_subcommand(bot.name, bot.description);
    sub->fallthrough();
    if (bot.add_flags) bot.add_flags(*sub);
    bot_commands.emplace_back(sub, &bot);
  }
  // "--bot NAME" is the subcommand "bot NAME".
  std::vector<std::string> args(argv + 1, argv + argc);
  for (auto& a : args)
    if (a == "--bot") a = "bot";
  std::reverse(args.begin(), args.end());
  // A word after --bot that names no bot is told as such, with the names there are.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    const std::string& word = args[i];  // args are reversed: args[i + 1] comes before it
    if (args[i + 1] != "bot" || word.rfind('-', 0) == 0) continue;
    if (std::none_of(app::Bots().begin(), app::Bots().end(), [&](const app::Bot& b) { return b.name == word; })) {
      std::fprintf(stderr, "vorkan: unknown bot \"%s\" (bots: %s)\n", word.c_str(), bot_names.c_str());
      return 2;
    }
  }
  try {
    cli.parse(args);
  } catch (const CLI::ParseError& e) {
    // --help and --version end with 0; a usage error with 2.
    return cli.exit(e) == 0 ? 0 : 2;
  }
  // Without --seed every run differs; the seed it drew is printed so that any run can be replayed.
  if (seed->count() == 0) options.seed = engine::EntropyValue();
  if (!window_size.empty()) {
    int w = 0, h = 0;
    char x = 0, rest = 0;
    if (std::sscanf(window_size.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') || w < 1 ||
        h < 1 || w > 16384 || h > 16384) {
      std::fprintf(stderr, "vorkan: --window wants a size such as 540x960, not \"%s\"\n", window_size.c_str());
      return 2;
    }
    options.window_width = w;
    options.window_height = h;
  }
  if (!options.screenshot.empty()) {
    if (options.headless) {
      std::fprintf(stderr, "vorkan: --screenshot draws in a window; leave out --headless\n");
      return 2;
    }
    // With no display the frame is drawn off screen.
    if (!window::DisplayAvailable()) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  } else if (options.exit_after_screenshot) {
    std::fprintf(stderr, "vorkan: --exit-after-screenshot needs --screenshot FILE\n");
    return 2;
  }

  try {
    for (auto& [sub, bot] : bot_commands)
      if (sub->parsed()) return bot->run(options);
    if (bot_group->parsed()) {
      std::fprintf(stderr, "vorkan: --bot needs a bot name (bots: %s)\n", bot_names.c_str());
      return 2;
    }
    options.pause_on_focus_loss = true;  // a person plays
    return PlainGame(options, seconds_option->count() > 0);
  } catch (const window::EndOfGame& end) {
    std::printf("vorkan: %s\n", end.what());
    return end.ExitCode();
  } catch (const app::StartError& e) {
    std::fprintf(stderr, "vorkan: %s\n", e.what());
    return 2;
  }
}
