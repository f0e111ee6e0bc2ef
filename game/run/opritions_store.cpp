// The store's operations of the run manager. A purchase is settled against a
// freshly loaded profile: Buy starts the load, the load's completion calls
// BuyOpration, which tests the price, pays and writes the record.
#include <algorithm>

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
    const User& profile = db.UpdateInfo.value();
    if (profile.Fish < product.Fish || profile.Diamond < product.Dimound) {
      error_box.Show();
      error_box.Require<ErrorsMasseges>().ShowError("ForDNot");
      db.ShowError = false;
      return;
    }
    const std::optional<int> item = ParseItemNumber(product.ID);
    if (!item) throw std::invalid_argument("product ID is not an item number");
    GetLog().Info("Buy Is Don!");
    BuyIsDone(*item);
    JsonBuy.clear();
    db.ShowError = false;
    // Settled again on the stored record when another device changed it
    // meanwhile: an item is bought once, and only while its price is there.
    db.SaveData(
        [product](User& record) {
          if (record.Fish < product.Fish || record.Diamond < product.Dimound) return false;
          if (std::find(record.Purchases.begin(), record.Purchases.end(), product.ID) != record.Purchases.end())
            return false;
          record.Fish -= product.Fish;
          record.Diamond -= product.Dimound;
          record.Purchases.push_back(product.ID);
          return true;
        },
        [self = engine::Ref<opritions>(this), number = *item, id = product.ID](const std::string& error) {
          if (error.empty() || !self) return;
          self->GetLog().Warning("The purchase was not stored: " + error);
          // The working copy is the stored record again: an item bought
          // meanwhile on another device stays owned.
          const ProfileKeeper* keeper = self->_database.Get();
          const bool owned = keeper && keeper->UpdateInfo &&
                             std::find(keeper->UpdateInfo->Purchases.begin(), keeper->UpdateInfo->Purchases.end(),
                                       id) != keeper->UpdateInfo->Purchases.end();
          if (owned) return;
          if (static_cast<std::size_t>(number) < self->Purchases.size()) self->Purchases[number] = false;
          if (error == ProfileRoundTrip::kNothingToChange) {
            self->error_box.Show();
            self->error_box.Require<ErrorsMasseges>().ShowError("ForDNot");
          }
        });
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
