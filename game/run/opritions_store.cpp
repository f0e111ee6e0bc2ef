// The store's operations of the run manager. A purchase is settled against a
// freshly loaded profile: Buy starts the load, the load's completion calls
// BuyOpration, which tests the price, pays and writes the record.
#include "game/run/opritions.h"
#include "game/shell/ErrorsMasseges.h"
#include "game/shell/ProfileKeeper.h"
#include "game/shell/SignInInfo.h"
#include "game/shell/item_numbers.h"
#include "game/shell/product.h"

void opritions::Buy(const std::string& _set) {
  if (!SignInInfo::IsPlayerSignIn) {
    _database->error_box_massege.Object().Show();
    _database->error_box_massege->ShowError("ShouldSignIn");
    return;
  }
  _database->ShowError = true;
  JsonBuy = _set;
  Wait.Show();
  _database->LoadData();
}

void opritions::BuyOpration() {
  engine::Guarded([&] {
    Wait.Hide();
    Store.Hide();
    StartRoutine(ShowStoreAgain());
    if (JsonBuy.empty()) return;
    json::ReadResult<Product> read = json::Read<Product>(JsonBuy);
    if (!read.record) throw std::invalid_argument("product text: " + read.error);
    const Product& product = *read.record;
    ProfileKeeper& db = *_database;
    User& profile = db.UpdateInfo.value();
    if (profile.Fish < product.Fish || profile.Diamond < product.Dimound) {
      error_box.Show();
      error_box.Require<ErrorsMasseges>().ShowError("ForDNot");
      db.ShowError = false;
      return;
    }
    const std::optional<int> item = ParseItemNumber(product.ID);
    if (!item) throw std::invalid_argument("product ID is not an item number");
    GetLog().Info("Buy Is Don!");
    profile.Fish -= product.Fish;
    profile.Diamond -= product.Dimound;
    BuyIsDone(*item);
    JsonBuy.clear();
    db.ShowError = false;
    profile.Purchases.push_back(product.ID);
    db.SaveData();
  });
}

engine::Routine opritions::ShowStoreAgain() {
  co_await engine::Wait(0.001);
  Store.Show();
}

void opritions::BuyIsDone(int _number) {
  GetLog().Info("Set Product ID: " + std::to_string(_number) + " To True");
  // The scene gives a flag to every item number that can be owned; a number
  // from a profile outside that list has no flag to set.
  if (_number < 0 || static_cast<std::size_t>(_number) >= Purchases.size()) {
    GetLog().Warning("No owned flag for item " + std::to_string(_number));
    return;
  }
  Purchases[_number] = true;
}

void opritions::ShowStore() { Store.Show(); }
