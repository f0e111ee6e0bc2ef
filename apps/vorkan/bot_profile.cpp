// Profile bot: uses the account signed in on this data folder, taps the
// menu's picture and reads the profile viewer it opens, then prints:
//   profile: name="<name>" fish=<n> wins=<n> rate=<label> id=<short id>
//   error key="<error key>"

#include <string>

#include "apps/vorkan/bot_support.h"
#include "apps/vorkan/bots.h"
#include "game/account/Database.h"
#include "game/social/show_profile.h"

namespace {

struct ProfileFlags {};

constexpr double kLoadSeconds = 30;  // longest wait for the profile's load

using app::PrintError;
using app::PrintProblem;
using drive::MenuDriver;

int ShowOwnProfile(const app::GameOptions& options, const ProfileFlags&) {
  app::Game game(app::MenuOptions(options));
  MenuDriver menu = app::RealTimeMenu(game);
  if (!menu.WaitOverlay()) return PrintProblem(menu);
  if (!menu.RunUntil([&] { return menu.Loaded() != nullptr; }, kLoadSeconds)) return PrintError("no profile was loaded");
  if (!menu.Tap("UpImage")) return PrintProblem(menu);
  auto viewer = menu.World().FindComponent<show_profile>();
  if (!viewer || !viewer->Object().IsShown()) return PrintError("the profile viewer did not open");
  app::PrintViewerLine(*viewer);
  return 0;
}

app::BotRegistration profile{app::MakeBot<ProfileFlags>(
    "profile", "opens the own profile from the menu's picture and reads the viewer", nullptr, ShowOwnProfile)};

}  // namespace
