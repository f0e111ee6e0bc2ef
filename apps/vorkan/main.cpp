// vorkan: the game. Headless it walks start-up, the title screen and the
// menu and prints the log; `--bot NAME` plays with a bot instead.

#include <algorithm>
#include <cstdio>

#include <CLI/CLI.hpp>

#include "apps/vorkan/bots.h"
#include "apps/vorkan/game_app.h"
#include "platform/engine/widgets.h"

namespace app {
std::vector<Bot>& Bots() {
  static std::vector<Bot> bots;
  return bots;
}
}  // namespace app

int main(int argc, char** argv) {
  app::GameOptions options;
  CLI::App cli{"Vorkan: a river-boat game"};
  cli.add_flag("--headless", options.headless, "run without a window (the only mode in this build)");
  cli.add_option("--seconds", options.seconds, "how long a plain headless run lasts, in seconds")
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

  for (auto& [sub, bot] : bot_commands)
    if (sub->parsed()) return bot->run(options);
  if (bot_group->parsed()) {
    std::fprintf(stderr, "vorkan: --bot needs a bot name\n");
    return 2;
  }

  if (!options.headless) std::printf("vorkan: this build has no window yet; running headless\n");
  app::Game game(options);
  // Walks the scenes, telling what a player would see: each scene, and the tip.
  auto& world = game.World();
  std::string scene;
  bool tip_told = false;
  auto frames = static_cast<long long>(options.seconds * options.fps);
  for (long long i = 0; i < frames; ++i) {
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
  std::printf("vorkan: stopped after %.1f s in scene \"%s\"\n", options.seconds,
              game.World().GetScenes().ActiveName().c_str());
  return 0;
}
