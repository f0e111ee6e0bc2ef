// Friend bots: use the account signed in on this data folder, open the
// menu's friends window and play one step of a friendship through its
// widgets, then print one result line:
//   friend-request: sent to=<uid>             (--bot friend-request --to <short id>)
//   friends: requests=<uid,...> friends=<uid,...>
//   accept: from=<uid> friends=<n>            (--bot accept --from <short id>)
//   refuse: from=<uid> requests=<n>           (--bot refuse --from <short id>)
//   error key="<error key>"
// A step's line is printed only once the server holds its result.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "apps/vorkan/bot_support.h"
#include "apps/vorkan/bots.h"
#include "game/account/Database.h"
#include "game/shell/SignInInfo.h"
#include "game/social/Friends.h"
#include "game/social/FrinedsRequst.h"
#include "platform/cloud/document_store.h"

namespace {

struct FriendFlags {
  std::string short_id;  // --to or --from
};

constexpr double kLoadSeconds = 30;    // longest wait for the profile's load
constexpr double kEntrySeconds = 20;   // longest wait for the window's entries to read their players
constexpr double kStoredSeconds = 30;  // longest wait for the server to hold a step's result

using app::PrintError;
using app::PrintProblem;
using drive::MenuDriver;

// The text stored at `path` now; absent when nothing is or it cannot be read.
std::optional<std::string> StoredText(MenuDriver& menu, const std::string& path) {
  auto* store = menu.World().GetServices().Get<cloud::DocumentStore>();
  if (!store) return std::nullopt;
  auto read = store->Root().Child(path).Read();
  menu.RunUntil([&] { return read.IsCompleted(); }, kStoredSeconds);
  if (!read.IsCompletedSuccessfully() || !read.Result()) return std::nullopt;
  return read.Result();
}

std::optional<User> StoredProfile(MenuDriver& menu, const std::string& uid) {
  auto text = StoredText(menu, "User/" + uid);
  return text ? json::ReadOrNone<User>(*text) : std::nullopt;
}

// The player id a short ID names, read from UIDs/ the way the game does.
std::optional<std::string> PlayerOf(MenuDriver& menu, const std::string& short_id) {
  auto text = StoredText(menu, "UIDs/" + short_id);
  auto mapping = text ? json::ReadOrNone<uID>(*text) : std::nullopt;
  if (!mapping) return std::nullopt;
  return mapping->OrignalID;
}

// Waits until the stored profile of `uid` satisfies `holds`.
bool StoredHolds(MenuDriver& menu, const std::string& uid, const std::function<bool(const User&)>& holds) {
  std::optional<User> stored;
  return menu.RunUntil([&] { return (stored = StoredProfile(menu, uid)) && holds(*stored); }, kStoredSeconds);
}

bool Holds(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

std::string Joined(const std::vector<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids) out += (out.empty() ? "" : ",") + id;
  return out;
}

// Waits for the menu to hold the signed-in player's profile, then opens the friends window.
bool OpenFriendsWindow(MenuDriver& menu) {
  if (!menu.WaitOverlay()) return false;
  if (!menu.RunUntil([&] { return menu.Loaded() != nullptr; }, kLoadSeconds)) {
    menu.SetProblem("no profile was loaded");
    return false;
  }
  return menu.Tap("MassegesButton");
}

// The window's entries of kind Entry, once every one has read its player.
template <class Entry>
std::vector<engine::Ref<Entry>> ReadEntries(MenuDriver& menu) {
  std::vector<engine::Ref<Entry>> entries;
  menu.RunUntil(
      [&] {
        entries = menu.World().FindComponents<Entry>();
        return std::all_of(entries.begin(), entries.end(), [](const engine::Ref<Entry>& e) { return e->UpdateInfo.has_value(); });
      },
      kEntrySeconds);
  return entries;
}

template <class Entry>
std::vector<std::string> IdsOf(const std::vector<engine::Ref<Entry>>& entries) {
  std::vector<std::string> ids;
  for (const auto& e : entries) ids.push_back(e->ID);
  return ids;
}

int SendRequest(const app::GameOptions& options, const FriendFlags& flags) {
  app::Game game(app::MenuOptions(options));
  MenuDriver menu = app::RealTimeMenu(game);
  if (!OpenFriendsWindow(menu)) return PrintProblem(menu);
  const std::string me = SignInInfo::PlayerID;
  // The request counts once the named player's stored requests hold one more from this player.
  const std::optional<std::string> to = PlayerOf(menu, flags.short_id);
  auto sent_before = [&]() -> std::optional<std::size_t> {
    if (!to) return std::nullopt;
    auto target = StoredProfile(menu, *to);
    if (!target) return std::nullopt;
    return std::count(target->FriendsRequsts.begin(), target->FriendsRequsts.end(), me);
  };
  const std::optional<std::size_t> before = sent_before();
  if (!(menu.Type("SendFR_ID", flags.short_id) && menu.Tap("SendFR_Send"))) return PrintProblem(menu);
  std::optional<std::string> error;
  bool stored = false;
  menu.RunUntil(
      [&] {
        if ((error = menu.RaisedError())) return true;
        if (!before) return false;
        auto now = sent_before();
        return stored = now && *now > *before;
      },
      kStoredSeconds);
  if (error) return PrintError(*error);
  if (!stored) return PrintError("the request was not stored");
  std::printf("friend-request: sent to=%s\n", to->c_str());
  return 0;
}

int ListFriends(const app::GameOptions& options, const FriendFlags&) {
  app::Game game(app::MenuOptions(options));
  MenuDriver menu = app::RealTimeMenu(game);
  if (!OpenFriendsWindow(menu)) return PrintProblem(menu);
  menu.Frames();
  const auto requests = IdsOf(ReadEntries<FrinedsRequst>(menu));
  const auto friends = IdsOf(ReadEntries<Friends>(menu));
  std::printf("friends: requests=%s friends=%s\n", Joined(requests).c_str(), Joined(friends).c_str());
  return 0;
}

// Answers the request from the player with `short_id`: accepts when `accept`, else refuses.
int Answer(const app::GameOptions& options, const FriendFlags& flags, bool accept) {
  app::Game game(app::MenuOptions(options));
  MenuDriver menu = app::RealTimeMenu(game);
  if (!OpenFriendsWindow(menu)) return PrintProblem(menu);
  const std::string me = SignInInfo::PlayerID;
  const std::optional<std::string> from = PlayerOf(menu, flags.short_id);
  if (!from) return PrintError("IDnotExist");
  menu.Frames();
  engine::Ref<FrinedsRequst> entry;
  for (const auto& e : ReadEntries<FrinedsRequst>(menu))
    if (e->ID == *from) entry = e;
  if (!entry) return PrintError("no request from " + *from);
  const std::size_t pending = std::count(menu.Db()->UpdateInfo->FriendsRequsts.begin(),
                                         menu.Db()->UpdateInfo->FriendsRequsts.end(), *from);
  if (!menu.Tap(entry->buttons[accept ? 0 : 1], accept ? "AcceptRequest" : "RefuseRequest")) return PrintProblem(menu);

  // The own record loses one request; an acceptance also lands in both Friends lists.
  std::optional<User> own;
  if (!StoredHolds(menu, me, [&](const User& u) {
        own = u;
        return static_cast<std::size_t>(std::count(u.FriendsRequsts.begin(), u.FriendsRequsts.end(), *from)) < pending &&
               (!accept || Holds(u.Friends, *from));
      }))
    return PrintError("the answer was not stored");
  if (accept) {
    if (!StoredHolds(menu, *from, [&](const User& u) { return Holds(u.Friends, me); }))
      return PrintError("the requester's friends were not updated");
    std::printf("accept: from=%s friends=%zu\n", from->c_str(), own->Friends.size());
  } else {
    std::printf("refuse: from=%s requests=%zu\n", from->c_str(), own->FriendsRequsts.size());
  }
  return 0;
}

int Accept(const app::GameOptions& options, const FriendFlags& flags) { return Answer(options, flags, true); }
int Refuse(const app::GameOptions& options, const FriendFlags& flags) { return Answer(options, flags, false); }

void AddToFlag(CLI::App& cli, FriendFlags& flags) {
  cli.add_option("--to", flags.short_id, "the short ID of the player to ask")->required();
}
void AddFromFlag(CLI::App& cli, FriendFlags& flags) {
  cli.add_option("--from", flags.short_id, "the short ID of the player whose request is answered")->required();
}

app::BotRegistration friend_request{app::MakeBot<FriendFlags>(
    "friend-request", "sends a friend request through the friends window's form", AddToFlag, SendRequest)};
app::BotRegistration friends{
    app::MakeBot<FriendFlags>("friends", "lists the friends window's requests and friends", nullptr, ListFriends)};
app::BotRegistration accept{
    app::MakeBot<FriendFlags>("accept", "accepts a friend request in the friends window", AddFromFlag, Accept)};
app::BotRegistration refuse{
    app::MakeBot<FriendFlags>("refuse", "refuses a friend request in the friends window", AddFromFlag, Refuse)};

}  // namespace
