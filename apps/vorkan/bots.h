#pragma once
// Headless bots: each drives the real game through its widgets and prints
// one result line. A bot registers itself from its own file, with its own
// flags record (filled by its subcommand's flags, read when it plays):
//
//   struct RunFlags { int mode = -1; };
//   void AddRunFlags(CLI::App& sub, RunFlags& flags);
//   int RunBot(const app::GameOptions& options, const RunFlags& flags);
//   app::BotRegistration reg{app::MakeBot<RunFlags>("run", "plays one whole run", AddRunFlags, RunBot)};

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "apps/vorkan/game_app.h"

namespace app {

struct Bot {
  std::string name;
  std::string description;
  // Adds the bot's own flags to its subcommand.
  std::function<void(CLI::App&)> add_flags;
  // Plays; returns the process exit code.
  std::function<int(const GameOptions&)> run;
};

// A bot whose flags live in one `Flags` record that it owns: `add_flags`
// binds the subcommand's flags to it, `run` reads it.
template <class Flags>
Bot MakeBot(std::string name, std::string description, void (*add_flags)(CLI::App&, Flags&),
            int (*run)(const GameOptions&, const Flags&)) {
  auto flags = std::make_shared<Flags>();
  return Bot{std::move(name), std::move(description),
             [flags, add_flags](CLI::App& sub) {
               if (add_flags) add_flags(sub, *flags);
             },
             [flags, run](const GameOptions& options) { return run(options, *flags); }};
}

std::vector<Bot>& Bots();

struct BotRegistration {
  explicit BotRegistration(Bot bot) { Bots().push_back(std::move(bot)); }
};

}  // namespace app
