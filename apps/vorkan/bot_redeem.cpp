// Redeem bot: signs in through the sign-in form (or uses the account already
// signed in on this data folder), types a gift code into the gift window and
// presses redeem, then prints one result line:
//   ok gift=<card id> card=<picture shown> fish=<n> diamonds=<n> item=<last purchase>
//   error key="<error key>"
// The ok line is printed only once the profile stored on the server holds the card.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "apps/vorkan/bots.h"
#include "game/account/Database.h"
#include "game/shell/ErrorsMasseges.h"
#include "game/shell/SignInInfo.h"
#include "platform/cloud/auth_service.h"
#include "platform/cloud/document_store.h"

namespace {

struct RedeemFlags {
  std::string code, email, password;
};
RedeemFlags redeem_flags;

constexpr double kOverlaySeconds = 15;  // longest wait for the loading overlay to go
constexpr double kLoadSeconds = 30;     // longest wait for a sign-in and the profile's load
constexpr double kGrantSeconds = 30;    // longest wait for the redemption to end
constexpr double kStoredSeconds = 15;   // longest wait for the server to hold the grant
constexpr int kFramesPerAction = 3;     // frames stepped after each tap or typing

class RedeemDriver {
 public:
  explicit RedeemDriver(app::Game& game) : game_(game), world_(game.World()) {}

  bool Tap(const std::string& name) {
    engine::Obj widget = world_.Find(name);
    if (!widget) return Missing(name);
    world_.GetInput().Tap(widget);
    Frames();
    return true;
  }
  bool Type(const std::string& name, const std::string& text) {
    engine::Obj field = world_.Find(name);
    if (!field) return Missing(name);
    world_.GetInput().TypeInto(field, text);
    Frames();
    return true;
  }
  void Frames(int n = kFramesPerAction) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Steps frames at the pace of real time until `done` holds or `max_seconds` pass.
  bool RunUntil(const std::function<bool()>& done, double max_seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      Frame();
      if (done()) return true;
    }
    return false;
  }
  std::optional<std::string> RaisedError() const {
    if (!world_.Find("ErrorBox")) return std::nullopt;
    auto box = world_.FindComponent<ErrorsMasseges>();
    if (!box || !box->Active()) return std::nullopt;
    return box->err;
  }
  // The menu's profile controller once it holds a loaded, named profile.
  Database* Loaded(const Database* not_this = nullptr) const {
    Database* db = world_.FindComponent<Database>().Get();
    if (!db || db == not_this || !SignInInfo::IsDataLoaded) return nullptr;
    if (!db->UpdateInfo || db->UpdateInfo->Name.empty()) return nullptr;
    return db;
  }

  int PrintError(const std::string& key) {
    std::string escaped;
    for (char c : key) escaped += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    std::printf("error key=\"%s\"\n", escaped.c_str());
    return 1;
  }
  int Fail() { return PrintError(problem_); }
  void SetProblem(std::string problem) { problem_ = std::move(problem); }

 private:
  void Frame() {
    const double frame = 1.0 / game_.Options().fps;
    world_.Step(frame);
    std::this_thread::sleep_for(std::chrono::duration<double>(frame));
  }
  bool Missing(const std::string& name) {
    problem_ = "no widget " + name;
    return false;
  }

  app::Game& game_;
  engine::World& world_;
  std::string problem_;
};

// The profile stored on the server now; absent when it cannot be read.
std::optional<User> StoredProfile(RedeemDriver& menu, engine::World& world, const std::string& uid) {
  auto* store = world.GetServices().Get<cloud::DocumentStore>();
  if (!store) return std::nullopt;
  auto read = store->Root().Child("User").Child(uid).Read();
  menu.RunUntil([&] { return read.IsCompleted(); }, kStoredSeconds);
  if (!read.IsCompletedSuccessfully() || !read.Result()) return std::nullopt;
  return json::ReadOrNone<User>(*read.Result());
}

bool Holds(const std::vector<std::string>& list, const std::string& entry) {
  return std::find(list.begin(), list.end(), entry) != list.end();
}

int Redeem(const app::GameOptions& options) {
  app::GameOptions menu_options = options;
  menu_options.start_scene = 2;  // "SinglePlayer"
  menu_options.quiet = true;     // the result line is the bot's only output
  app::Game game(menu_options);
  engine::World& world = game.World();
  RedeemDriver menu(game);

  menu.Frames(1);
  if (!menu.RunUntil([&] { return !world.Find("LoadingOverlay"); }, kOverlaySeconds) && redeem_flags.email.empty())
    return menu.PrintError("the loading overlay did not go");

  // Sign in through the form, or take the account this data folder holds.
  // A sign-in loads the menu again: the profile counts once the new menu has loaded it.
  engine::Ref<Database> old_menu;
  auto before = [&] { return old_menu.Get(); };
  if (!redeem_flags.email.empty()) {
    old_menu = world.FindComponent<Database>();
    bool ok = menu.Tap("UpSignInButton") && menu.Type("LoginEmail", redeem_flags.email) &&
              menu.Type("LoginPassword", redeem_flags.password) && menu.Tap("LoginButton");
    if (!ok) return menu.Fail();
  } else {
    auto* auth = world.GetServices().Get<cloud::AuthService>();
    if (!auth || !auth->CurrentUser()) return menu.PrintError("no account is signed in (give --email and --password)");
  }
  std::optional<std::string> error;
  menu.RunUntil([&] { return (error = menu.RaisedError()).has_value() || menu.Loaded(before()); }, kLoadSeconds);
  if (error) return menu.PrintError(*error);
  if (!menu.Loaded(before())) return menu.PrintError("no profile was loaded");
  // The reloaded menu's loading overlay covers the buttons until it goes.
  if (!menu.RunUntil([&] { return !world.Find("LoadingOverlay"); }, kOverlaySeconds))
    return menu.PrintError("the loading overlay did not go");

  const std::string uid = menu.Loaded(before())->UpdateInfo->ID;
  const std::size_t gifts_before = menu.Loaded(before())->UpdateInfo->Gifts.size();
  if (!(menu.Tap("GiftButton") && menu.Type("GiftCode", redeem_flags.code) && menu.Tap("RedeemGift")))
    return menu.Fail();

  // The grant shows in the working copy first; an error box ends the redemption.
  std::string card_id;
  menu.RunUntil(
      [&] {
        if ((error = menu.RaisedError())) return true;
        Database* db = menu.Loaded(before());
        if (db && db->UpdateInfo->Gifts.size() > gifts_before) card_id = db->UpdateInfo->Gifts.back();
        return !card_id.empty();
      },
      kGrantSeconds);
  if (error) return menu.PrintError(*error);
  if (card_id.empty()) return menu.PrintError("no gift was granted");

  int card = -1;
  if (Database* db = menu.Loaded(before())) {
    for (std::size_t i = 0; i < db->GiftsCards.size(); ++i)
      if (db->GiftsCards[i].IsShown()) card = static_cast<int>(i);
  }

  // The grant counts once the server holds it.
  std::optional<User> stored;
  menu.RunUntil(
      [&] {
        stored = StoredProfile(menu, world, uid);
        return stored && Holds(stored->Gifts, card_id);
      },
      kStoredSeconds);
  if (!stored || !Holds(stored->Gifts, card_id)) return menu.PrintError("the grant was not stored");
  std::printf("ok gift=%s card=%d fish=%d diamonds=%d item=%s\n", card_id.c_str(), card, stored->Fish,
              stored->Diamond, stored->Purchases.empty() ? "" : stored->Purchases.back().c_str());
  return 0;
}

void AddRedeemFlags(CLI::App& cli) {
  cli.add_option("--code", redeem_flags.code, "the gift code to type")->required();
  cli.add_option("--email", redeem_flags.email, "sign in with this e-mail address first (default: the signed-in account)");
  cli.add_option("--password", redeem_flags.password, "password for --email");
}

app::BotRegistration redeem{{"redeem", "redeems a gift code through the gift window", AddRedeemFlags, Redeem}};

}  // namespace
