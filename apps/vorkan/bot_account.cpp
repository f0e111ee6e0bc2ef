// Account bots: sign up, sign in and sign out through the real menu widgets
// against the configured server, then print one result line:
//   ok uid=<user id> uID=<short id> fish=<n> diamonds=<n> type=<account type>
//      gender=<M|F> country=<n> avatar=<n> name="<name>"   (on one line)
//   ok uid=<user id> signed out                            (signout)
//   error key="<error key>"

#include <cstdio>
#include <optional>
#include <string>

#include "apps/drive/line_counter.h"
#include "apps/vorkan/bot_support.h"
#include "apps/vorkan/bots.h"
#include "game/account/Database.h"
#include "platform/cloud/auth_service.h"
#include "platform/media/gallery_picker.h"

namespace {

struct AccountFlags {
  std::string email, password, name;
  int country = -1;   // -1: not chosen
  int avatar = 0;     // 0: not chosen
  bool female = false;
  bool google = false;
  std::string photo;  // the picture file the gallery hands over; empty: no photo
};

constexpr double kResultSeconds = 30;    // longest wait for a sign-up or sign-in to end
constexpr double kShortIdSeconds = 10;   // longest extra wait for the short ID

using app::Escaped;
using app::MenuOptions;
using app::PrintError;
using app::PrintProblem;
using app::RealTimeMenu;
using drive::MenuDriver;

// Waits for an error or for the reloaded menu with the loaded profile; prints the result.
int AwaitResult(MenuDriver& menu) {
  engine::Ref<Database> before = menu.World().FindComponent<Database>();
  std::optional<std::string> error;
  auto loaded = [&] { return menu.Loaded(before.Get()); };
  menu.RunUntil([&] { return (error = menu.RaisedError()).has_value() || loaded() != nullptr; }, kResultSeconds);
  if (error) return PrintError(*error);
  if (!loaded()) return PrintError("no profile was loaded");
  // A profile without a short ID gets one; the result waits until the
  // profile holding it is stored (a short ID only in the working copy would
  // be lost when the game ends).
  using State = Database::ShortIdState;
  auto settled = [&](Database* db) {
    const State state = db->ShortIdStatus();
    return state == State::Stored || state == State::Failed ||
           (state == State::NotStarted && !db->UpdateInfo->uID.empty());
  };
  menu.RunUntil(
      [&] {
        Database* db = loaded();
        return !db || settled(db);
      },
      kShortIdSeconds);
  Database* db = loaded();
  if (!db) return PrintError("the profile was dropped");
  if (!settled(db) || db->ShortIdStatus() == State::Failed) return PrintError("the short ID was not stored");
  const User& p = *db->UpdateInfo;
  const char gender = p.Gender == u'F' ? 'F' : p.Gender == u'M' ? 'M' : '?';
  std::printf("ok uid=%s uID=%s fish=%d diamonds=%d type=%s gender=%c country=%d avatar=%d name=\"%s\"\n",
              p.ID.c_str(), p.uID.c_str(), p.Fish, p.Diamond, p.AccountType.c_str(), gender, p.Country, p.Avatar,
              Escaped(p.Name).c_str());
  return 0;
}

int SignUp(const app::GameOptions& options, const AccountFlags& flags) {
  app::GameOptions menu_options = MenuOptions(options);
  if (flags.google) menu_options.google_account = flags.email;
  app::Game game(menu_options);
  if (auto missing = app::Missing(game, {app::AccountNeed::kSignedOut})) return PrintError(*missing);
  MenuDriver menu = RealTimeMenu(game);
  const std::string form = flags.google ? "Google" : "";
  bool ok = menu.WaitOverlay() && menu.Tap("UpSignInButton") && menu.Tap("OpenSignUp") && menu.Tap("TermsToggle") &&
            menu.Tap(flags.google ? "SignUpWithGoogle" : "SignUpWithEmail");
  if (ok && flags.google) {
    menu.RunUntil([&] { return menu.RaisedError() || game.World().Find("GoogleSignUpForm"); }, kResultSeconds);
    if (auto error = menu.RaisedError()) return PrintError(*error);
  }
  if (ok && !flags.google)
    ok = menu.Type("SignUpEmail", flags.email) && menu.Type("SignUpPassword", flags.password);
  ok = ok && menu.Type(flags.google ? "GoogleSignUpName" : "SignUpName", flags.name);
  if (ok && flags.female) ok = menu.Tap(flags.google ? "GoogleSignUpSex" : "SignUpSex");
  if (ok && flags.country >= 0) {
    ok = menu.Tap(flags.google ? "GoogleCountryButton" : "SignUpCountryButton");
    engine::Obj list = game.World().Find("CountryList");
    ok = ok && list && menu.Tap(list.Child(std::to_string(flags.country)), "country " + std::to_string(flags.country));
  }
  if (ok && flags.avatar > 0) ok = menu.Tap(form + "Avatar" + std::to_string(flags.avatar));
  if (ok && !flags.photo.empty()) {
    // Headless, the device's gallery hands over the chosen file.
    game.World().GetServices().Provide<media::GalleryPicker>(std::make_shared<media::ConfiguredGalleryPicker>(flags.photo));
    auto unusable = drive::LineCounter::On(game.World(), "Couldn't load texture from ", drive::LineCounter::Match::kPart);
    ok = menu.Tap(form + "AvatarPhoto");
    menu.Frames();  // the pick completes on the main thread
    if (ok && unusable->Count() > 0)
      return PrintError("the photo cannot be read: " + flags.photo);
  }
  ok = ok && menu.Tap(flags.google ? "GoogleSignUpButton" : "SignUpButton");
  if (!ok) return PrintProblem(menu);
  return AwaitResult(menu);
}

int SignIn(const app::GameOptions& options, const AccountFlags& flags) {
  app::Game game(MenuOptions(options));
  if (auto missing = app::Missing(game, {app::AccountNeed::kSignedOut})) return PrintError(*missing);
  MenuDriver menu = RealTimeMenu(game);
  bool ok = menu.WaitOverlay() && menu.SignInThroughForm(flags.email, flags.password);
  if (!ok) return PrintProblem(menu);
  return AwaitResult(menu);
}

int SignOut(const app::GameOptions& options, const AccountFlags&) {
  app::Game game(MenuOptions(options));
  if (auto missing = app::Missing(game, {app::AccountNeed::kSignedIn, false})) return PrintError(*missing);
  MenuDriver menu = RealTimeMenu(game);
  auto* auth = game.World().GetServices().Get<cloud::AuthService>();
  const cloud::AuthUser user = *auth->CurrentUser();
  bool ok = menu.WaitOverlay() && menu.Tap("SettingsButton") && menu.Tap("SignOutButton");
  if (!ok) return PrintProblem(menu);
  menu.Frames();
  if (auth->CurrentUser()) return PrintError("still signed in");
  std::printf("ok uid=%s signed out\n", user.uid.c_str());
  return 0;
}

void AddSignUpFlags(CLI::App& cli, AccountFlags& flags) {
  cli.add_option("--email", flags.email, "e-mail address of the new account (for --google: of the Google account)")
      ->required();
  cli.add_option("--password", flags.password, "password of the new account");
  cli.add_option("--name", flags.name, "display name")->required();
  cli.add_option("--country", flags.country, "index of the country in the menu's list");
  cli.add_option("--avatar", flags.avatar, "avatar number, 1 to 12")->check(CLI::Range(1, 12));
  cli.add_flag("--female", flags.female, "press the gender switch once (female)");
  cli.add_flag("--google", flags.google, "sign up with a Google account (the server's --dev-google issuer)");
  cli.add_option("--photo", flags.photo, "a picture file the photo button picks as the profile photo")
      ->check(CLI::ExistingFile);
}

void AddSignInFlags(CLI::App& cli, AccountFlags& flags) {
  cli.add_option("--email", flags.email, "e-mail address")->required();
  cli.add_option("--password", flags.password, "password");
}

app::BotRegistration signup{
    app::MakeBot<AccountFlags>("signup", "creates an account through the sign-up form", AddSignUpFlags, SignUp)};
app::BotRegistration signin{
    app::MakeBot<AccountFlags>("signin", "signs in through the sign-in form", AddSignInFlags, SignIn)};
app::BotRegistration signout{
    app::MakeBot<AccountFlags>("signout", "signs out from the settings window", nullptr, SignOut)};

}  // namespace
