// vorkan: the game. Headless it walks start-up, the title screen and the
// menu and prints the log; `--bot NAME` plays with a bot instead.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
    std::fprintf(stderr,
                 "vorkan: the server at %s cannot be reached (%s); played offline (to play online, start the server "
                 "first: scripts/play --server)\n",
                 game.ServerUrl().c_str(),
                 server_check.IsFaulted() ? server_check.Error().c_str() : "no answer in time");
  return 0;
}

// The game's own flags, written into `options`.
struct GameFlags {
  std::string window_size;             // --window WxH, parsed after the command line
  CLI::Option* seconds = nullptr;      // --seconds, when given, bounds a windowed game too
  CLI::Option* seed = nullptr;         // --seed, else one drawn from the system
};

GameFlags AddGameFlags(CLI::App& cli, app::GameOptions& options) {
  GameFlags flags;
  // NaN passes a range check (every comparison with it is false): finite numbers only.
  const CLI::Validator finite(
      [](const std::string& text) {
        double value = 0;
        return CLI::detail::lexical_cast(text, value) && std::isfinite(value) ? std::string()
                                                                               : "not a finite number: " + text;
      },
      "FINITE");
  cli.add_flag("--headless", options.headless, "run without a window (also when there is no display)");
  cli.add_option("--window", flags.window_size, "window size in pixels, WxH (default 540x960)");
  cli.add_option("--screenshot", options.screenshot, "write a PNG of the frame at --at seconds of game time");
  cli.add_option("--at", options.screenshot_at, "game time of the screenshot, in seconds")
      ->check(finite & CLI::Range(0.0, 86400.0));
  cli.add_flag("--exit-after-screenshot", options.exit_after_screenshot, "end the game once the screenshot is written");
  flags.seconds = cli.add_option("--seconds", options.seconds, "how long a plain run lasts, in seconds of game time")
                      ->check(finite & CLI::Range(0.0, 86400.0));
  cli.add_option("--fps", options.fps, "frames per second of game time")->check(finite & CLI::Range(1.0, 1000.0));
  flags.seed = cli.add_option(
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
  return flags;
}

// The bots as subcommands of "bot", each with its own flags.
struct BotCommands {
  std::string names;  // "signup, signin, ..." for the messages
  CLI::App* group = nullptr;
  std::vector<std::pair<CLI::App*, const app::Bot*>> commands;
};

// Every bot with its description and its own flags, for the game's --help.
std::string BotsHelp(const BotCommands& bots) {
  std::string text = "Bots (--bot NAME [BOT FLAGS]; --bot NAME --help tells one):\n";
  for (const auto& [sub, bot] : bots.commands) {
    text += "  " + bot->name + ": " + bot->description + "\n";
    for (const CLI::Option* flag : sub->get_options()) {
      if (flag == sub->get_help_ptr()) continue;
      std::string usage = flag->get_name();
      if (const std::string type = flag->get_type_name(); !type.empty()) usage += " " + type;
      if (flag->get_required()) usage += " (required)";
      text += "      " + usage + "  " + flag->get_description() + "\n";
    }
  }
  return text;
}

BotCommands AddBotCommands(CLI::App& cli) {
  BotCommands bots;
  for (auto& b : app::Bots()) bots.names += (bots.names.empty() ? "" : ", ") + b.name;
  if (bots.names.empty()) bots.names = "none";
  bots.group = cli.add_subcommand("bot", "--bot NAME: play with a bot: " + bots.names + " (flags below)");
  bots.group->require_subcommand(0, 1);
  bots.group->fallthrough();
  for (const auto& bot : app::Bots()) {
    CLI::App* sub = bots.group->add_subcommand(bot.name, bot.description);
    sub->fallthrough();
    if (bot.add_flags) bot.add_flags(*sub);
    bots.commands.emplace_back(sub, &bot);
  }
  cli.footer(BotsHelp(bots));
  return bots;
}

// The command line as CLI11 parses it: "--bot NAME" is the subcommand "bot
// NAME", and the words come in reverse order.
std::vector<std::string> ParserWords(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (auto& a : args)
    if (a == "--bot") a = "bot";
  std::reverse(args.begin(), args.end());
  return args;
}

// A word after --bot that names no bot, if there is one.
std::optional<std::string> UnknownBot(const std::vector<std::string>& reversed_args) {
  for (std::size_t i = 0; i + 1 < reversed_args.size(); ++i) {
    const std::string& word = reversed_args[i];  // reversed_args[i + 1] comes before it
    if (reversed_args[i + 1] != "bot" || word.rfind('-', 0) == 0) continue;
    if (std::none_of(app::Bots().begin(), app::Bots().end(), [&](const app::Bot& b) { return b.name == word; }))
      return word;
  }
  return std::nullopt;
}

// Relative paths of the command line are taken from the folder the game was
// started in, and kept absolute so that the messages name where files go.
void MakePathsAbsolute(app::GameOptions& options) {
  for (std::filesystem::path* path : {&options.data, &options.screenshot})
    if (!path->empty()) *path = std::filesystem::absolute(*path);
}

// Checks the window flags together and applies them; the message of the first
// that cannot work, if any.
std::optional<std::string> ApplyWindowFlags(const GameFlags& flags, app::GameOptions& options) {
  if (!flags.window_size.empty()) {
    int w = 0, h = 0;
    char x = 0, rest = 0;
    if (std::sscanf(flags.window_size.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') ||
        w < 1 || h < 1 || w > 16384 || h > 16384)
      return "--window wants a size such as 540x960, not \"" + flags.window_size + "\"";
    options.window_width = w;
    options.window_height = h;
  }
  if (!options.screenshot.empty()) {
    if (options.headless) return "--screenshot draws in a window; leave out --headless";
    // With no display the frame is drawn off screen.
    if (!window::DisplayAvailable()) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  } else if (options.exit_after_screenshot) {
    return "--exit-after-screenshot needs --screenshot FILE";
  }
  return std::nullopt;
}

// Plays the bot the command line chose, or the plain game.
int Play(const BotCommands& bots, const GameFlags& flags, app::GameOptions& options) {
  try {
    for (const auto& [sub, bot] : bots.commands)
      if (sub->parsed()) return bot->run(options);
    if (bots.group->parsed()) {
      std::fprintf(stderr, "vorkan: --bot needs a bot name (bots: %s)\n", bots.names.c_str());
      return 2;
    }
    options.pause_on_focus_loss = true;  // a person plays
    return PlainGame(options, flags.seconds->count() > 0);
  } catch (const window::EndOfGame& end) {
    std::printf("vorkan: %s\n", end.what());
    return end.ExitCode();
  } catch (const app::StartError& e) {
    std::fprintf(stderr, "vorkan: %s\n", e.what());
    return 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  app::GameOptions options;
  options.headless = false;  // the command opens a window where it can
  CLI::App cli{"vorkan: the Vorkan river-boat game (a window where there is a display, else headless)", "vorkan"};
  cli.set_version_flag("--version", vorkan::VersionLine("vorkan"), "print the version and exit");
  const GameFlags flags = AddGameFlags(cli, options);
  const BotCommands bots = AddBotCommands(cli);

  const std::vector<std::string> args = ParserWords(argc, argv);
  if (auto unknown = UnknownBot(args)) {
    std::fprintf(stderr, "vorkan: unknown bot \"%s\" (bots: %s)\n", unknown->c_str(), bots.names.c_str());
    return 2;
  }
  try {
    cli.parse(std::vector<std::string>(args));
  } catch (const CLI::ParseError& e) {
    // --help and --version end with 0; a usage error with 2.
    return cli.exit(e) == 0 ? 0 : 2;
  }
  // Without --seed every run differs; the seed it drew is printed so that any run can be replayed.
  if (flags.seed->count() == 0) options.seed = engine::EntropyValue();
  MakePathsAbsolute(options);
  if (auto refused = ApplyWindowFlags(flags, options)) {
    std::fprintf(stderr, "vorkan: %s\n", refused->c_str());
    return 2;
  }
  return Play(bots, flags, options);
}
