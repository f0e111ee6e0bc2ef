// Account bots: sign up, sign in and sign out through the real menu widgets
// against the configured server, then print one result line:
//   ok uid=<user id> uID=<short id> fish=<n> diamonds=<n> type=<account type>
//      gender=<M|F> country=<n> avatar=<n> name="<name>"   (on one line)
//   ok uid=<user id> signed out                            (signout)
//   error key="<error key>"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "apps/vorkan/bots.h"
#include "game/account/Database.h"
#include "game/scenes/scenes.h"
#include "game/shell/ErrorsMasseges.h"
#include "game/shell/SignInInfo.h"
#include "platform/cloud/auth_service.h"
#include "platform/engine/settings.h"

namespace {

struct AccountFlags {
  std::string email, password, name;
  int country = -1;   // -1: not chosen
  int avatar = 0;     // 0: not chosen
  bool female = false;
  bool google = false;
};
AccountFlags flags;

constexpr double kOverlaySeconds = 15;   // longest wait for the loading overlay to go
constexpr double kResultSeconds = 30;    // longest wait for a sign-up or sign-in to end
constexpr double kShortIdSeconds = 10;   // longest extra wait for the short ID
constexpr int kFramesPerAction = 3;      // frames stepped after each tap or typing

// Drives the menu of one game.
class MenuDriver {
 public:
  explicit MenuDriver(app::Game& game) : game_(game), world_(game.World()) {}

  // Taps the shown widget `name`; false when there is none.
  bool Tap(const std::string& name) { return Tap(world_.Find(name), name); }
  bool Tap(engine::Obj widget, const std::string& name) {
    if (!widget) return Missing(name);
    if (engine::Obj top = TopmostAt(widget); !(top == widget))
      return Problem(name + " is covered by " + (top ? top.Name() : std::string("nothing")));
    world_.GetInput().Tap(widget);
    Frames();
    return true;
  }
  // Types `text` into the shown field `name`.
  bool Type(const std::string& name, const std::string& text) {
    engine::Obj field = world_.Find(name);
    if (!field) return Missing(name);
    if (engine::Obj top = TopmostAt(field); !(top == field))
      return Problem(name + " is covered by " + (top ? top.Name() : std::string("nothing")));
    world_.GetInput().TypeInto(field, text);
    Frames();
    return true;
  }
  void Frames(int n = kFramesPerAction) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Steps frames at the pace of real time (the server answers in real time)
  // until `done` holds or `max_seconds` pass; true when `done` held.
  bool RunUntil(const std::function<bool()>& done, double max_seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      Frame();
      if (done()) return true;
    }
    return false;
  }
  bool WaitOverlay() {
    Frames(1);
    if (RunUntil([&] { return !world_.Find("LoadingOverlay"); }, kOverlaySeconds)) return true;
    problem_ = "the loading overlay did not go";
    return false;
  }

  // The raised error key, if the error box is shown.
  std::optional<std::string> RaisedError() const {
    if (!world_.Find("ErrorBox")) return std::nullopt;
    auto box = world_.FindComponent<ErrorsMasseges>();
    if (!box || !box->Active()) return std::nullopt;
    return box->err;
  }

  // Waits for an error or for the reloaded menu with the loaded profile; prints the result.
  int AwaitResult() {
    engine::Ref<Database> before = world_.FindComponent<Database>();
    std::optional<std::string> error;
    auto loaded = [&]() -> Database* {
      Database* db = world_.FindComponent<Database>().Get();
      if (!db || db == before.Get() || !SignInInfo::IsDataLoaded) return nullptr;
      if (!db->UpdateInfo || db->UpdateInfo->Name.empty()) return nullptr;
      return db;
    };
    RunUntil([&] { return (error = RaisedError()).has_value() || loaded() != nullptr; }, kResultSeconds);
    if (error) return PrintError(*error);
    if (!loaded()) return PrintError("no profile was loaded");
    RunUntil(
        [&] {
          Database* db = loaded();
          return !db || !db->UpdateInfo->uID.empty();
        },
        kShortIdSeconds);
    Database* db = loaded();
    if (!db) return PrintError("the profile was dropped");
    const User& p = *db->UpdateInfo;
    const char gender = p.Gender == u'F' ? 'F' : p.Gender == u'M' ? 'M' : '?';
    std::printf("ok uid=%s uID=%s fish=%d diamonds=%d type=%s gender=%c country=%d avatar=%d name=\"%s\"\n",
                p.ID.c_str(), p.uID.c_str(), p.Fish, p.Diamond, p.AccountType.c_str(), gender, p.Country, p.Avatar,
                Escaped(p.Name).c_str());
    return 0;
  }

  int PrintError(const std::string& key) {
    std::printf("error key=\"%s\"\n", Escaped(key).c_str());
    return 1;
  }
  // `text` with '"' and '\\' escaped, for a quoted value of a result line.
  static std::string Escaped(const std::string& text) {
    std::string escaped;
    for (char c : text) escaped += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    return escaped;
  }
  int Fail() { return PrintError(problem_); }

 private:
  void Frame() {
    const double frame = 1.0 / game_.Options().fps;
    world_.Step(frame);
    std::this_thread::sleep_for(std::chrono::duration<double>(frame));
  }
  bool Missing(const std::string& name) { return Problem("no widget " + name); }
  bool Problem(std::string problem) {
    problem_ = std::move(problem);
    return false;
  }
  // The widget a finger at the centre of `target` reaches: the topmost one
  // that takes input there.
  engine::Obj TopmostAt(engine::Obj target) const {
    auto widget = target.GetComponent<engine::Widget>();
    if (!widget) return {};
    return world_.GetInput().WidgetAt(widget->Center());
  }

  app::Game& game_;
  engine::World& world_;
  std::string problem_;
};

app::GameOptions MenuOptions(const app::GameOptions& options) {
  app::GameOptions menu = options;
  menu.start_scene = 2;  // "SinglePlayer"
  menu.quiet = true;     // the result line is the bot's only output
  return menu;
}


// The account a former run left signed in, if any: sign-up and sign-in need a signed-out menu.
std::optional<cloud::AuthUser> SignedInAccount(app::Game& game) {
  auto* auth = game.World().GetServices().Get<cloud::AuthService>();
  return auth ? auth->CurrentUser() : std::nullopt;
}

int SignUp(const app::GameOptions& options) {
  app::GameOptions menu_options = MenuOptions(options);
  if (flags.google) menu_options.google_account = flags.email;
  app::Game game(menu_options);
  if (auto user = SignedInAccount(game))
    return MenuDriver(game).PrintError("an account is signed in already: " + user->uid);
  MenuDriver menu(game);
  const std::string form = flags.google ? "Google" : "";
  bool ok = menu.WaitOverlay() && menu.Tap("UpSignInButton") && menu.Tap("OpenSignUp") && menu.Tap("TermsToggle") &&
            menu.Tap(flags.google ? "SignUpWithGoogle" : "SignUpWithEmail");
  if (ok && flags.google) {
    menu.RunUntil([&] { return menu.RaisedError() || game.World().Find("GoogleSignUpForm"); }, kResultSeconds);
    if (auto error = menu.RaisedError()) return menu.PrintError(*error);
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
  ok = ok && menu.Tap(flags.google ? "GoogleSignUpButton" : "SignUpButton");
  if (!ok) return menu.Fail();
  return menu.AwaitResult();
}

int SignIn(const app::GameOptions& options) {
  app::Game game(MenuOptions(options));
  MenuDriver menu(game);
  if (auto user = SignedInAccount(game)) return menu.PrintError("an account is signed in already: " + user->uid);
  bool ok = menu.WaitOverlay() && menu.Tap("UpSignInButton") && menu.Type("LoginEmail", flags.email) &&
            menu.Type("LoginPassword", flags.password) && menu.Tap("LoginButton");
  if (!ok) return menu.Fail();
  return menu.AwaitResult();
}

int SignOut(const app::GameOptions& options) {
  app::Game game(MenuOptions(options));
  MenuDriver menu(game);
  auto* auth = game.World().GetServices().Get<cloud::AuthService>();
  auto user = auth ? auth->CurrentUser() : std::nullopt;
  if (!user) return menu.PrintError("no account is signed in");
  bool ok = menu.WaitOverlay() && menu.Tap("SettingsButton") && menu.Tap("SignOutButton");
  if (!ok) return menu.Fail();
  menu.Frames();
  if (auth->CurrentUser()) return menu.PrintError("still signed in");
  std::printf("ok uid=%s signed out\n", user->uid.c_str());
  return 0;
}

void AddSignUpFlags(CLI::App& cli) {
  cli.add_option("--email", flags.email, "e-mail address of the new account (for --google: of the Google account)")
      ->required();
  cli.add_option("--password", flags.password, "password of the new account");
  cli.add_option("--name", flags.name, "display name")->required();
  cli.add_option("--country", flags.country, "index of the country in the menu's list");
  cli.add_option("--avatar", flags.avatar, "avatar number, 1 to 12")->check(CLI::Range(1, 12));
  cli.add_flag("--female", flags.female, "press the gender switch once (female)");
  cli.add_flag("--google", flags.google, "sign up with a Google account (the server's --dev-google issuer)");
}

void AddSignInFlags(CLI::App& cli) {
  cli.add_option("--email", flags.email, "e-mail address")->required();
  cli.add_option("--password", flags.password, "password");
}

app::BotRegistration signup{{"signup", "creates an account through the sign-up form", AddSignUpFlags, SignUp}};
app::BotRegistration signin{{"signin", "signs in through the sign-in form", AddSignInFlags, SignIn}};
app::BotRegistration signout{{"signout", "signs out from the settings window", {}, SignOut}};

}  // namespace
