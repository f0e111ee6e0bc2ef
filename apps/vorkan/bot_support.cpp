/*
 * Prepares a game and menu driver for the bots and turns failures into one stderr line plus exit
 * code 1.
 */
#include "apps/vorkan/bot_support.h"

#include <cstdio>

#include "game/shell/scene_names.h"

namespace app {

// Must be applied before the Game is built, since its constructor reads both fields.
GameOptions MenuOptions(const GameOptions& options) {
  GameOptions menu = options;
  menu.start_scene = kSinglePlayerSceneIndex;
  menu.quiet = true;  // the result line is the bot's only output
  return menu;
}

drive::MenuDriver RealTimeMenu(Game& game, drive::TapCheck check) {
  return drive::MenuDriver(game.World(), drive::Pace::RealTime(game.Options().fps), check);
}

std::optional<cloud::AuthUser> SignedInAccount(Game& game) {
  auto* auth = game.World().GetServices().Get<cloud::AuthService>();
  return auth ? auth->CurrentUser() : std::nullopt;
}

// `more` is printed unescaped straight after the closing quote, so it needs its own leading space
// and escaping.
int PrintError(const std::string& key, const std::string& more) {
  std::fprintf(stderr, "error key=\"%s\"%s\n", Escaped(key).c_str(), more.c_str());
  return 1;
}

int PrintProblem(const drive::MenuDriver& menu) { return PrintError(menu.Problem()); }

// Works byte by byte: the three characters a"b become the four a\"b.
std::string Escaped(const std::string& text) {
  std::string escaped;
  for (char c : text) escaped += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  return escaped;
}

}  // namespace app
