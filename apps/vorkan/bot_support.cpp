/*
 * Gives the menu bots their common steps, from the game options to the result lines. Missing comes
 * before play and blocks while the server answers, whereas StoredProfile keeps stepping the game's
 * world as it waits. Errors go to standard error with exit code 1, the viewer line to standard
 * output.
 */
#include "apps/vorkan/bot_support.h"

#include <chrono>
#include <cstdio>

#include "game/shell/scene_names.h"
#include "game/shell/ui_access.h"
#include "game/social/show_profile.h"
#include "platform/cloud/document_store.h"

namespace app {

namespace {

constexpr auto kServerAnswerWait = std::chrono::seconds(2);  // a server that answers does so well within this
constexpr double kStoredSeconds = 15;                         // longest wait for the server to send a profile

// "uid (email)" of a signed-in account, for the messages.
std::string Named(const cloud::AuthUser& user) {
  return user.email.empty() ? user.uid : user.uid + " (" + user.email + ")";
}

}  // namespace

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
  // Without an auth service the answer is the same as with nobody signed in.
  return auth ? auth->CurrentUser() : std::nullopt;
}

AccountNeed SignsInFirst(const std::string& email) {
  return email.empty() ? AccountNeed::kSignedIn : AccountNeed::kSignedOut;
}

// Returns the first lack it finds: the account, which needs no wait, then the server, then the
// relay. With both of the last two asked for, the waits can add up to 4 s.
std::optional<std::string> Missing(Game& game, const BotNeeds& needs) {
  const std::string folder = game.DataFolder().string();
  const std::optional<cloud::AuthUser> user = SignedInAccount(game);
  if (needs.account == AccountNeed::kSignedIn && !user)
    return "no account is signed in on the data folder " + folder +
           ": sign in first: scripts/play --bot signin --email EMAIL --password PASSWORD (a new account: "
           "scripts/play --bot signup --email EMAIL --password PASSWORD --name NAME)";
  if (needs.account == AccountNeed::kSignedOut && user)
    return "the account " + Named(*user) + " is signed in on the data folder " + folder +
           ": sign out first: scripts/play --bot signout (or give another --data folder)";
  if (needs.server) {
    tasks::Task<cloud::HttpResponse> check = game.CheckServer();
    check.Wait(kServerAnswerWait);
    // Any HTTP status passes here. A task still running after the wait is not faulted, so it gets
    // the "no answer in time" text.
    if (!check.IsCompletedSuccessfully())
      return "the server at " + game.ServerUrl() + " does not answer (" +
             (check.IsFaulted() ? check.Error() : std::string("no answer in time")) +
             "): start the server first: scripts/play --server";
  }
  if (needs.relay) {
    tasks::Task<cloud::HttpResponse> relay = game.CheckRelay();
    relay.Wait(kServerAnswerWait);
    // Here the status counts too: a server without a relay answers 404, which still completes the
    // task.
    if (!relay.IsCompletedSuccessfully() || relay.Result().status != 200)
      return "the server at " + game.ServerUrl() +
             " runs no relay for online races: start one that does: vorkan-server --relay 127.0.0.1:0 (scripts/play "
             "--server starts it so)";
  }
  return std::nullopt;
}

std::optional<User> StoredProfile(drive::MenuDriver& menu, const std::string& uid) {
  auto* store = menu.World().GetServices().Get<cloud::DocumentStore>();
  if (!store) return std::nullopt;
  auto read = store->Root().Child("User").Child(uid).Read();
  // The result of RunUntil is not needed: the next line turns a timeout, a failed read and an
  // absent document alike into nothing.
  menu.RunUntil([&] { return read.IsCompleted(); }, kStoredSeconds);
  if (!read.IsCompletedSuccessfully() || !read.Result()) return std::nullopt;
  return json::ReadOrNone<User>(*read.Result());
}

int PrintError(const std::string& key, const std::string& more) {
  // `more` is printed as given, so the caller brings its leading space and escapes its values.
  std::fprintf(stderr, "error key=\"%s\"%s\n", Escaped(key).c_str(), more.c_str());
  return 1;
}

int PrintProblem(const drive::MenuDriver& menu) { return PrintError(menu.Problem()); }

std::string Escaped(const std::string& text) {
  std::string escaped;
  // The backslash is escaped too, or a text ending in one would swallow the closing quote; a"b
  // becomes a\"b.
  for (char c : text) escaped += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  return escaped;
}

void PrintViewerLine(const show_profile& viewer) {
  std::printf("profile: name=\"%s\" fish=%s wins=%s rate=%s id=%s\n", Escaped(ui_access::TextOf(viewer.Name)).c_str(),
              ui_access::TextOf(viewer.Fish).c_str(), ui_access::TextOf(viewer.NumberOfWins).c_str(),
              ui_access::TextOf(viewer.ProbabilityOfWin).c_str(), ui_access::TextOf(viewer.IDUser).c_str());
  // Standard output into a pipe is normally held in a buffer; the flush hands the line over at
  // once.
  std::fflush(stdout);
}

}  // namespace app
