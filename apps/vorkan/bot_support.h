#pragma once
// What the menu bots share: the game options they play with, the menu
// driver at the pace of real time, and their result lines.

#include <optional>
#include <string>

#include "apps/drive/menu_driver.h"
#include "apps/vorkan/game_app.h"
#include "platform/cloud/auth_service.h"

namespace app {

// The game options of a bot that drives the menu: the "SinglePlayer" scene,
// and nothing printed but the result line.
GameOptions MenuOptions(const GameOptions& options);

// A menu driver for `game` at the pace of real time (the server answers in real time).
drive::MenuDriver RealTimeMenu(Game& game, drive::TapCheck check = drive::TapCheck::kReachable);

// The account a former run left signed in on this data folder, if any.
std::optional<cloud::AuthUser> SignedInAccount(Game& game);

// Prints `error key="<key>"<more>` on standard error and returns the exit code 1.
int PrintError(const std::string& key, const std::string& more = "");
// Prints the driver's last problem as the error line; returns 1.
int PrintProblem(const drive::MenuDriver& menu);

// `text` with '"' and '\\' escaped, for a quoted value of a result line.
std::string Escaped(const std::string& text);

}  // namespace app
