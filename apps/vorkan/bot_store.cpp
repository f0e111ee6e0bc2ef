// Store bots: buy an item in the store window, or put an owned item on from
// the bag window, through the real menu buttons against the configured
// server, then print one result line:
//   buy:  ok item=<n> fish=<n> diamonds=<n> button=disabled purchases=<a,b,...>
//         error key="<error key>" [fish=<n> diamonds=<n>] pending=<0|1>
//         owned item=<n>
//   wear: ok item=<n> <stored setting>=<value> shown="<shown object>" cards=<cards in the bag>
//         error key="<problem>"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "apps/drive/line_counter.h"
#include "apps/vorkan/bot_support.h"
#include "apps/vorkan/bots.h"
#include "game/account/Database.h"
#include "game/appearance/FullCharacterSkinning.h"
#include "game/run/opritions.h"
#include "game/shell/SignInInfo.h"
#include "game/shell/item_numbers.h"
#include "game/shell/setting_keys.h"

namespace {

struct ItemFlags {
  int item = 0;  // --item: the item number
};

constexpr double kLoadSeconds = 15;     // longest wait for the own profile
constexpr double kSettleSeconds = 30;   // longest wait for a purchase to be settled and stored

using app::Escaped;
using app::MenuOptions;
using app::PrintError;
using app::PrintProblem;
using drive::MenuDriver;

// The menu is usable: the overlay is gone and, for a signed-in player, the
// own profile has been loaded (the owned flags are filled from it).
// `unreadable_lines` counts the log's lines about a stored profile that is not a record.
bool WaitMenu(MenuDriver& menu, const drive::LineCounter& unreadable_lines) {
  if (!menu.WaitOverlay()) return false;
  if (!SignInInfo::IsPlayerSignIn) return true;
  // A stored profile the game cannot read is never bought with (nor written over).
  auto unreadable = [&] { return unreadable_lines.Count() > 0; };
  const bool loaded = menu.RunUntil([&] { return menu.Loaded() != nullptr || unreadable(); }, kLoadSeconds) &&
                      menu.Loaded() != nullptr;
  if (!loaded) menu.SetProblem(unreadable() ? "the stored profile cannot be read" : "the profile was not loaded");
  // An error left over from the start (such as a slow first load) is closed first.
  if (loaded && menu.World().Find("ErrorBox")) menu.Tap("ErrorClose");
  return loaded;
}

std::string JoinPurchases(const User& user) {
  std::string out;
  for (const std::string& p : user.Purchases) out += (out.empty() ? "" : ",") + p;
  return out;
}

bool Owns(const User& user, const std::string& item) {
  for (const std::string& p : user.Purchases)
    if (p == item) return true;
  return false;
}

// The buy button of `item` in the store window, on whichever page it is, and
// the tab to tap first when that page is not the one shown (empty when it is).
struct ProductButton {
  engine::Obj button, tab;
};
ProductButton FindProductButton(engine::Obj store, const std::string& item) {
  ProductButton found;
  for (const auto& [page, tab_name] : {std::pair{"Page Boats", "Tab Boats"}, std::pair{"Page Clothes", "Tab Clothes"}}) {
    engine::Obj p = store.Child(page);
    if (p && p.Child("Buy " + item)) {
      found.button = p.Child("Buy " + item);
      found.tab = p.IsShown() ? engine::Obj{} : store.Child("Tabs").Child(tab_name);
    }
  }
  return found;
}

// A purchase after its buy button was tapped, as the bot watches it: the
// profile's loads and the run manager's pending buy.
class PurchaseWatch {
 public:
  PurchaseWatch(MenuDriver& menu, const drive::LineCounter& loads, engine::Ref<opritions> op)
      : menu_(menu), loads_(loads), op_(std::move(op)) {}

  // A purchase waits for a profile load.
  bool Pending() const {
    Database* d = menu_.Db();
    return (d && d->ShowError) || static_cast<bool>(menu_.World().Find("Wait"));
  }
  std::string PendingField() const { return std::string(" pending=") + (Pending() ? "1" : "0"); }

  // Settled: refused with an error (returned in `error`), or paid (the
  // pending state cleared, the store shown again and a profile load since).
  // False when neither happened in time.
  bool AwaitSettled(std::optional<std::string>& error) {
    const std::size_t loads_before = loads_.Count();
    return menu_.RunUntil(
        [&] {
          error = menu_.RaisedError();
          if (error) return true;
          Database* d = menu_.Db();
          return d && !d->ShowError && op_->JsonBuy.empty() && menu_.World().Find("Store") &&
                 loads_.Count() > loads_before;
        },
        kSettleSeconds);
  }

  // The paid record was written and loaded back from the server with the item in it.
  bool AwaitStored(const std::string& item) {
    const std::size_t loads_after_pay = loads_.Count();
    return menu_.RunUntil(
        [&] {
          Database* d = menu_.Db();
          return loads_.Count() > loads_after_pay && d && d->UpdateInfo && Owns(*d->UpdateInfo, item);
        },
        kSettleSeconds);
  }

 private:
  MenuDriver& menu_;
  const drive::LineCounter& loads_;
  engine::Ref<opritions> op_;
};

// The result line of a refused purchase: its error key, the balance the menu shows and whether it still waits.
int PrintRefusal(const MenuDriver& menu, const PurchaseWatch& watch, const std::string& error) {
  std::string more;
  if (Database* db = menu.Db(); db && db->UpdateInfo)
    more = " fish=" + std::to_string(db->UpdateInfo->Fish) + " diamonds=" + std::to_string(db->UpdateInfo->Diamond);
  return PrintError(error, more + watch.PendingField());
}

int BuyBot(const app::GameOptions& options, const ItemFlags& flags) {
  app::Game game(MenuOptions(options));
  if (auto missing = app::Missing(game, {app::AccountNeed::kSignedIn})) return PrintError(*missing);
  MenuDriver menu = app::RealTimeMenu(game);
  engine::World& world = menu.World();
  // The profile's completed loads, as the menu logs them.
  auto loads = drive::LineCounter::On(world, "Data Is Loaded!");
  auto unreadable = drive::LineCounter::On(world, "is not a record", drive::LineCounter::Match::kPart);
  const std::string item = std::to_string(flags.item);
  if (!WaitMenu(menu, *unreadable) || !menu.Tap("ShopButton")) return PrintProblem(menu);

  engine::Obj store = world.Find("Store");
  if (!store) return PrintError("the store window did not open");
  auto [button, tab] = FindProductButton(store, item);
  if (!button) return PrintError("item " + item + " is not on sale");
  if (tab && !menu.Tap(tab, tab.Name())) return PrintProblem(menu);
  if (!button.Require<engine::Button>().interactable) {
    std::printf("owned item=%s\n", item.c_str());
    return 1;
  }

  engine::Ref<opritions> op = world.FindComponent<opritions>();
  if (!op) return PrintError("no run manager");
  if (!menu.Tap(button, "Buy " + item)) return PrintProblem(menu);
  PurchaseWatch watch(menu, *loads, op);
  if (auto error = menu.RaisedError(); error && *error == "ShouldSignIn") return PrintError(*error, watch.PendingField());

  std::optional<std::string> error;
  if (!watch.AwaitSettled(error)) return PrintError("the purchase was not settled");
  if (error) return PrintRefusal(menu, watch, *error);
  const bool stored = watch.AwaitStored(item);
  Database* db = menu.Db();
  if (!stored || !db || !db->UpdateInfo) return PrintError("the purchase was not stored");
  if (!world.Find("Store")) return PrintError("the store window was not shown again");
  if (button.Require<engine::Button>().interactable) return PrintError("the bought item's button is still enabled");
  std::printf("ok item=%s fish=%d diamonds=%d button=disabled purchases=%s\n", item.c_str(), db->UpdateInfo->Fish,
              db->UpdateInfo->Diamond, JoinPurchases(*db->UpdateInfo).c_str());
  return 0;
}

// The name of the one shown object of `list`, "none" when none is shown.
std::string ShownOf(const std::vector<engine::Obj>& list) {
  for (const engine::Obj& o : list)
    if (o && o.IsShown()) return o.Name();
  return "none";
}

int WearBot(const app::GameOptions& options, const ItemFlags& flags) {
  app::Game game(MenuOptions(options));
  // Signed out, the bag holds what this device stored; signed in, the profile comes from the server.
  if (auto missing = app::Missing(game, {app::AccountNeed::kAny, app::SignedInAccount(game).has_value()}))
    return PrintError(*missing);
  MenuDriver menu = app::RealTimeMenu(game);
  engine::World& world = menu.World();
  auto unreadable = drive::LineCounter::On(world, "is not a record", drive::LineCounter::Match::kPart);
  const std::string item = std::to_string(flags.item);
  if (!WaitMenu(menu, *unreadable) || !menu.Tap("BagButton")) return PrintProblem(menu);
  engine::Obj bag = world.Find("Bag");
  if (!bag) return PrintError("the bag window did not open");
  menu.Frames();  // the cards are laid out in the frame after they are made
  engine::Obj content = bag.Child("countent");
  engine::Obj card = content ? content.Child(item) : engine::Obj{};
  if (!card) return PrintError("item " + item + " is not in the bag");
  const std::size_t cards = content.Children().size();
  if (!menu.Tap(card, "card " + item)) return PrintProblem(menu);

  FullCharacterSkinning* full = world.FindComponent<FullCharacterSkinning>().Get();
  if (!full || !full->body) return PrintError("no character");
  const Character1_Skinning& body = *full->body;
  engine::Settings& settings = world.GetSettings();
  std::string setting, shown;
  switch (ItemEffectOf(flags.item).category) {
    case ItemCategory::Boat:
      setting = setting_keys::kBoat;
      shown = ShownOf(full->Boats);
      break;
    case ItemCategory::Cloth:
      setting = setting_keys::kCloth;
      shown = body.Body2 && body.Body2.IsShown() ? body.Body2.Name()
                                                 : (body.Cloth_ && body.Cloth_->texture ? body.Cloth_->texture->name : "none");
      break;
    case ItemCategory::HeadCloth:
      setting = setting_keys::kHeadCloth;
      shown = ShownOf(body.HeadCloth_);
      break;
    case ItemCategory::Rosaries:
      setting = setting_keys::kRosaries;
      shown = ShownOf(body.Rosaries);
      break;
    case ItemCategory::Glasses:
      setting = setting_keys::kGlass;
      shown = ShownOf(body.Glass);
      break;
    default: return PrintError("item " + item + " puts nothing on");
  }
  std::printf("ok item=%s %s=%d shown=\"%s\" cards=%zu\n", item.c_str(), setting.c_str(), settings.GetInt(setting),
              Escaped(shown).c_str(), cards);
  return 0;
}

void AddItemFlag(CLI::App& cli, ItemFlags& flags) { cli.add_option("--item", flags.item, "item number")->required(); }

app::BotRegistration buy{app::MakeBot<ItemFlags>("buy", "buys an item in the store window", AddItemFlag, BuyBot)};
app::BotRegistration wear{
    app::MakeBot<ItemFlags>("wear", "puts an owned item on from the bag window", AddItemFlag, WearBot)};

}  // namespace
