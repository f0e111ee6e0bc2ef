// The store's operations of the run manager.
#include "game/account/Database.h"
#include "game/appearance/product.h"
#include "game/run/opritions.h"
#include "game/shell/ErrorsMasseges.h"
#include "game/shell/SignInInfo.h"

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
    Product product = json::ReadOrNone<Product>(JsonBuy).value_or(Product{});
    Database& db = *_database;
    User& profile = db.UpdateInfo.value();
    if (profile.Fish < product.Fish || profile.Diamond < product.Dimound) {
      error_box.Show();
      error_box.Require<ErrorsMasseges>().ShowError("ForDNot");
      db.ShowError = false;
      return;
    }
    GetLog().Info("Buy Is Don!");
    profile.Fish -= product.Fish;
    profile.Diamond -= product.Dimound;
    BuyIsDone(std::stoi(product.ID));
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
  if (_number < 0) return;
  if (static_cast<std::size_t>(_number) >= Purchases.size()) Purchases.resize(_number + 1, false);
  Purchases[_number] = true;
}

void opritions::ShowStore() { Store.Show(); }
