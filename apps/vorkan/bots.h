#pragma once
// Headless bots: each drives the real game through its widgets and prints
// one result line. A bot registers itself from its own file:
//
//   static app::BotRegistration reg{{"run", "plays one whole run", AddRunFlags, RunBot}};

#include <functional>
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

std::vector<Bot>& Bots();

struct BotRegistration {
  explicit BotRegistration(Bot bot) { Bots().push_back(std::move(bot)); }
};

}  // namespace app
