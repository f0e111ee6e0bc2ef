// Redeem bot: signs in through the sign-in form (or uses the account already
// signed in on this data folder), types a gift code into the gift window and
// presses redeem, then prints one result line:
//   ok gift=<card id> card=<picture shown> fish=<n> diamonds=<n> item=<last purchase>
//   error key="<error key>"
// The ok line is printed only once the profile stored on the server holds the card.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "apps/vorkan/bot_support.h"
#include "apps/vorkan/bots.h"
#include "game/account/Database.h"

namespace {

struct RedeemFlags {
  std::string code, email, password;
};

constexpr double kLoadSeconds = 30;     // longest wait for a sign-in and the profile's load
constexpr double kGrantSeconds = 30;    // longest wait for the redemption to end
constexpr double kStoredSeconds = 15;   // longest wait for the server to hold the grant

using app::PrintError;
using app::PrintProblem;
using drive::kOverlaySeconds;
using drive::MenuDriver;

bool Holds(const std::vector<std::string>& list, const std::string& entry) {
  return std::find(list.begin(), list.end(), entry) != list.end();
}

int Redeem(const app::GameOptions& options, const RedeemFlags& flags) {
  app::Game game(app::MenuOptions(options));
  if (auto missing = app::Missing(game, {app::SignsInFirst(flags.email)})) return PrintError(*missing);
  engine::World& world = game.World();
  MenuDriver menu = app::RealTimeMenu(game, drive::TapCheck::kExists);

  if (!menu.WaitOverlay() && flags.email.empty()) return PrintProblem(menu);

  // Sign in through the form, or take the account this data folder holds.
  // A sign-in loads the menu again: the profile counts once the new menu has loaded it.
  engine::Ref<Database> old_menu;
  auto before = [&] { return old_menu.Get(); };
  if (!flags.email.empty()) {
    old_menu = world.FindComponent<Database>();
    if (!menu.SignInThroughForm(flags.email, flags.password)) return PrintProblem(menu);
  }
  std::optional<std::string> error;
  menu.RunUntil([&] { return (error = menu.RaisedError()).has_value() || menu.Loaded(before()); }, kLoadSeconds);
  if (error) return PrintError(*error);
  if (!menu.Loaded(before())) return PrintError("no profile was loaded");
  // The reloaded menu's loading overlay covers the buttons until it goes.
  if (!menu.RunUntil([&] { return !world.Find("LoadingOverlay"); }, kOverlaySeconds))
    return PrintError("the loading overlay did not go");

  const std::string uid = menu.Loaded(before())->UpdateInfo->ID;
  const std::size_t gifts_before = menu.Loaded(before())->UpdateInfo->Gifts.size();
  if (!(menu.Tap("GiftButton") && menu.Type("GiftCode", flags.code) && menu.Tap("RedeemGift")))
    return PrintProblem(menu);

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
  if (error) return PrintError(*error);
  if (card_id.empty()) return PrintError("no gift was granted");

  int card = -1;
  if (Database* db = menu.Loaded(before())) {
    for (std::size_t i = 0; i < db->GiftsCards.size(); ++i)
      if (db->GiftsCards[i].IsShown()) card = static_cast<int>(i);
  }

  // The grant counts once the server holds it.
  std::optional<User> stored;
  menu.RunUntil(
      [&] {
        stored = app::StoredProfile(menu, uid);
        return stored && Holds(stored->Gifts, card_id);
      },
      kStoredSeconds);
  if (!stored || !Holds(stored->Gifts, card_id)) return PrintError("the grant was not stored");
  std::printf("ok gift=%s card=%d fish=%d diamonds=%d item=%s\n", card_id.c_str(), card, stored->Fish,
              stored->Diamond, stored->Purchases.empty() ? "" : stored->Purchases.back().c_str());
  return 0;
}

void AddRedeemFlags(CLI::App& cli, RedeemFlags& flags) {
  cli.add_option("--code", flags.code, "the gift code to type")->required();
  cli.add_option("--email", flags.email, "sign in with this e-mail address first (default: the signed-in account)");
  cli.add_option("--password", flags.password, "password for --email");
}

app::BotRegistration redeem{
    app::MakeBot<RedeemFlags>("redeem", "redeems a gift code through the gift window", AddRedeemFlags, Redeem)};

}  // namespace
