#pragma once
// What the menu bots share: the game options they play with, what they
// need before they play, the menu driver at the pace of real time, the
// profile stored on the server, and their result lines.

#include <optional>
#include <string>

#include "apps/drive/menu_driver.h"
#include "apps/vorkan/game_app.h"
#include "game/shell/records.h"
#include "platform/cloud/auth_service.h"

class show_profile;

namespace app {

// The game options of a bot that drives the menu: the "SinglePlayer" scene,
// and nothing printed but the result line.
GameOptions MenuOptions(const GameOptions& options);

// A menu driver for `game` at the pace of real time (the server answers in real time).
drive::MenuDriver RealTimeMenu(Game& game, drive::TapCheck check = drive::TapCheck::kReachable);

// The account a former run left signed in on this data folder, if any.
std::optional<cloud::AuthUser> SignedInAccount(Game& game);

// What a bot needs before it plays. A bot checks it first, so that what is
// missing is told at once, in words that name the command giving it.
enum class AccountNeed { kAny, kSignedIn, kSignedOut };
struct BotNeeds {
  AccountNeed account = AccountNeed::kAny;
  bool server = true;  // a server that answers
  bool relay = false;  // and runs a relay for online races
};

// A bot given --email signs in through the form first, so it needs no
// account signed in; without, it plays as the account signed in.
AccountNeed SignsInFirst(const std::string& email);

// What of `needs` is missing for `game`, naming the command that gives it;
// nothing when all is there. Takes at most a couple of seconds (the server's answer).
std::optional<std::string> Missing(Game& game, const BotNeeds& needs);

// The profile of `uid` stored on the server now; absent when it cannot be read.
std::optional<User> StoredProfile(drive::MenuDriver& menu, const std::string& uid);

// Prints `error key="<key>"<more>` on standard error and returns the exit code 1.
int PrintError(const std::string& key, const std::string& more = "");
// Prints the driver's last problem as the error line; returns 1.
int PrintProblem(const drive::MenuDriver& menu);

// `text` with '"' and '\\' escaped, for a quoted value of a result line.
std::string Escaped(const std::string& text);

// Prints what the profile viewer shows as one line:
//   profile: name="<name>" fish=<n> wins=<n> rate=<label> id=<short id>
void PrintViewerLine(const show_profile& viewer);

}  // namespace app
