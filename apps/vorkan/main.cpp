// vorkan: the game. Headless it walks start-up, the title screen and the
// menu and prints the log; `--bot NAME` plays with a bot instead.

#include <algorithm>
#include <cstdio>

#include <CLI/CLI.hpp>

#include "apps/vorkan/bots.h"
#include "apps/vorkan/game_app.h"
#include "platform/engine/widgets.h"
#include "platform/window/window.h"

namespace app {
std::vector<Bot>& Bots() {
  static std::vector<Bot> bots;
  return bots;
}
}  // namespace app

namespace {

// The plain game: walks the scenes, telling what a player would see (each
// scene, and the tip). Headless it stops after --seconds; in a window it goes
// on until the window is closed, or for --seconds when given.
int PlainGame(const app::GameOptions& options, bool seconds_given) {
  app::Game game(options);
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
  std::printf("vorkan: stopped after %.1f s in scene \"%s\"\n", static_cast<double>(stepped) / options.fps,
              world.GetScenes().ActiveName().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  app::GameOptions options;
  options.headless = false;  // the command opens a window where it can
  CLI::App cli{"Vorkan: a river-boat game"};
  cli.add_flag("--headless", options.headless, "run without a window (also when there is no display)");
  std::string window_size;
  cli.add_option("--window", window_size, "window size in pixels, WxH (default 540x960)");
  cli.add_option("--screenshot", options.screenshot, "write a PNG of the frame at --at seconds of game time");
  cli.add_option("--at", options.screenshot_at, "game time of the screenshot, in seconds")
      ->check(CLI::Range(0.0, 86400.0));
  cli.add_flag("--exit-after-screenshot", options.exit_after_screenshot, "end the game once the screenshot is written");
  auto* seconds_option = cli.add_option("--seconds", options.seconds, "how long a plain run lasts, in seconds")
      ->check(CLI::Range(0.0, 86400.0));
  cli.add_option("--fps", options.fps, "frames per second of game time")->check(CLI::Range(1.0, 1000.0));
  cli.add_option("--seed", options.seed, "seed of the world's random source");
  cli.add_option("--lang", options.lang, "device language: ar or en (default: from $LANG)")
      ->check(CLI::IsMember({"ar", "en"}));
  cli.add_option("--data", options.data, "data folder (default: $VORKAN_DATA or ~/.local/share/vorkan)");
  cli.add_option("--server", options.server, "server URL (default: $VORKAN_SERVER, server.conf, or local)");
  cli.add_flag("--rewarded-ready", options.rewarded_ready,
               "ads come from built-in house ads that always fill, instead of the server's ad service");
  cli.add_flag("--quiet", options.quiet, "do not print the log");
  cli.add_option("--google-account", options.google_account,
                 "the Google account the sign-in button uses (e-mail; needs a server started with --dev-google)");

  std::string bot_name;
  CLI::App* bot_group = cli.add_subcommand("bot", "--bot NAME: play with a bot: " + [] {
    std::string names;
    for (auto& b : app::Bots()) names += (names.empty() ? "" : ", ") + b.name;
    return names.empty() ? std::string("none") : names;
  }());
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
  try {
    cli.parse(args);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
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
      std::fprintf(stderr, "vorkan: --bot needs a bot name\n");
      return 2;
    }
    return PlainGame(options, seconds_option->count() > 0);
  } catch (const window::EndOfGame& end) {
    std::printf("vorkan: %s\n", end.what());
    return end.ExitCode();
  }
}
