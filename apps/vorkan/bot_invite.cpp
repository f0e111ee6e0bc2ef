// Invitation bots: use the account signed in on this data folder and play an
// invitation through the menu's widgets.
//   --bot invite --friend <short id>: taps the friend's invite button in the
//     friends window; prints `invite: sent to=<uid>` once the invitation is
//     stored, then races in the own room and prints the race bot's line.
//   --bot wait-invite --accept|--refuse [--seconds S]: waits (the menu reloads
//     the profile every 7 s) for the invitation popup's time check; prints
//     `wait-invite: from=<uid> age=<s> shown=yes|no`; then accepts (and
//     races, printing the race line) or refuses.
// Errors: `error key="…"` on stderr, exit 1.

#include <algorithm>
#include <cstdio>
#include <string>

#include "apps/vorkan/race_player.h"
#include "game/account/Database.h"
#include "game/social/Friends.h"
#include "game/social/InviteScript.h"
#include "game/social/service_time.h"

namespace app {

namespace {

constexpr double kLoadSeconds = 30;    // longest wait for the profile's load
constexpr double kEntrySeconds = 20;   // longest wait for the friend's entry to read its player
constexpr double kSendSeconds = 30;    // longest wait for the invitation to be stored

struct InviteFlags {
  std::string friend_short_id;
  bool accept = false, refuse = false;
  double seconds = 30;
  RaceFlags race;
};

bool OpenMenu(drive::MenuDriver& menu) {
  if (!menu.WaitOverlay()) return false;
  if (!menu.RunUntil([&] { return menu.Loaded() != nullptr; }, kLoadSeconds)) {
    menu.SetProblem("no profile was loaded");
    return false;
  }
  return true;
}

int Invite(const GameOptions& options, const InviteFlags& flags) {
  Game game(MenuOptions(options));
  drive::MenuDriver menu = RealTimeMenu(game);
  if (!OpenMenu(menu) || !menu.Tap("MassegesButton")) return PrintProblem(menu);
  engine::Ref<Friends> entry;
  menu.RunUntil(
      [&] {
        for (const auto& e : game.World().FindComponents<Friends>())
          if (e->UpdateInfo && e->UpdateInfo->uID == flags.friend_short_id) entry = e;
        return entry && entry->InviteButton.Require<engine::Button>().interactable;
      },
      kEntrySeconds);
  if (!entry) return PrintError("NotAFriend", " message=\"no friend has this short ID\"");
  const std::string to = entry->ID;
  if (!menu.Tap(entry->InviteButton, "InviteButton")) return PrintProblem(menu);
  menu.RunUntil([&] { return !entry || entry->State() == Friends::InviteState::Idle ||
                             entry->State() == Friends::InviteState::Joining; },
                kSendSeconds);
  if (!entry || entry->State() != Friends::InviteState::Joining) return PrintError("InviteNotSent");
  std::printf("invite: sent to=%s\n", to.c_str());
  std::fflush(stdout);
  RacePlayer player(game, flags.race);
  return player.PlayFromMatching();
}

int WaitInvite(const GameOptions& options, const InviteFlags& flags) {
  if (flags.accept == flags.refuse) return PrintError("give one of --accept and --refuse");
  Game game(MenuOptions(options));
  drive::MenuDriver menu = RealTimeMenu(game);
  if (!OpenMenu(menu)) return PrintProblem(menu);
  // The popup is hidden until the profile controller shows it: found through the controller.
  InviteScript* popup = dynamic_cast<InviteScript*>(menu.Loaded()->Invite.Get());
  if (!popup) return PrintError("the menu has no invitation popup");
  // Each showing's time check ends with the panel shown or the popup hidden
  // again; a stale invitation is waited past until a fresh one comes or time is up.
  std::string from, age;
  auto note = [&] {
    if (!popup->TimeNow) return;
    const auto invited_age = social::InvitationAge(popup->InviteTime, *popup->TimeNow);
    if (!invited_age) return;
    from = popup->ID;
    age = std::to_string(*invited_age);
  };
  const bool shown = menu.RunUntil(
      [&] {
        note();
        return popup->TimeNow && popup->InvitePannar.IsShownInHierarchy();
      },
      flags.seconds);
  std::printf("wait-invite: from=%s age=%s shown=%s\n", from.c_str(), age.c_str(), shown ? "yes" : "no");
  std::fflush(stdout);
  if (!shown) return 0;
  if (flags.refuse) {
    if (!menu.Tap("RefuseInvite")) return PrintProblem(menu);
    menu.RunUntil([] { return false; }, 2);  // the cleared invitation reaches the server
    return 0;
  }
  if (!menu.Tap("AcceptInvite")) return PrintProblem(menu);
  RacePlayer player(game, flags.race);
  return player.PlayFromMatching();
}

void AddInviteFlags(CLI::App& cli, InviteFlags& flags) {
  cli.add_option("--friend", flags.friend_short_id, "the short ID of the friend to invite")->required();
  AddRaceFlags(cli, flags.race);
}
void AddWaitFlags(CLI::App& cli, InviteFlags& flags) {
  cli.add_flag("--accept", flags.accept, "accept the invitation and race");
  cli.add_flag("--refuse", flags.refuse, "refuse the invitation");
  cli.add_option("--seconds", flags.seconds, "longest wait for an invitation (default 30)");
  AddRaceFlags(cli, flags.race);
}

BotRegistration invite{MakeBot<InviteFlags>("invite", "invites a friend from the friends window and races", AddInviteFlags, Invite)};
BotRegistration wait_invite{
    MakeBot<InviteFlags>("wait-invite", "waits for an invitation's popup, then accepts and races or refuses", AddWaitFlags, WaitInvite)};

}  // namespace

}  // namespace app
