// Gift cards: the player types a code, the card stored under its key is read
// and, once per card and player, grants a boat with fish and diamonds —
// after a rewarded ad when one is ready.

#include <algorithm>

#include "game/account/Database.h"
#include "game/shell/ui_access.h"
#include "game/run/opritions.h"
#include "game/shell/ErrorsMasseges.h"
#include "game/shell/ShowAndHideWindows.h"
#include "game/shell/SignInInfo.h"
#include "platform/cloud/document_store.h"
#include "platform/engine/world.h"

std::string Database::GiftCodeKey(const std::string& code) { return GiftCodeKeyOf(code); }

void Database::RefreshGiftPreview() {
  if (!GiftCode || !FinalGiftCode) return;
  ui_access::SetText(FinalGiftCode, gift_preview_.Of(ui_access::TextOf(GiftCode), true, false));
}

void Database::CheckGift() {
  if (!SignInInfo::IsPlayerSignIn) {
    RaiseError("ShouldSignIn");
    return;
  }
  if (ui_access::TextOf(GiftCode).empty()) {
    RaiseError("Card ID Is Empty");
    return;
  }
  GetLog().Info("Gift Fine! Next >>");
  GetGift();
}

void Database::GetGift(void*, void*) {
  const std::string key = GiftCodeKey(ui_access::TextOf(GiftCode));
  if (!IsStorableGiftKey(key)) {
    // No card can be stored under such a key: it reads as no record.
    Gift.reset();
    RaiseError("Card ID Is Expired");
    return;
  }
  // The read could not start: the redemption ends silently.
  engine::Guarded([&] {
    auto* store = GetWorld().GetServices().Get<cloud::DocumentStore>();
    if (!store) return;
    store->Root().Child("GiftsID").Child(key).Read().ContinueOn(
        GetWorld().MainThread(), Keep([this](const tasks::Task<std::optional<std::string>>& read) {
          if (!read.IsCompletedSuccessfully()) {
            CheckGift();  // the client backs its connections off; the redemption starts again
            return;
          }
          GetLog().Info("Gift Data loaded");
          Gift = read.Result() ? json::ReadOrNone<GiftID>(*read.Result()) : std::nullopt;
          const bool redeemed = Gift && UpdateInfo &&
                                std::find(UpdateInfo->Gifts.begin(), UpdateInfo->Gifts.end(), Gift->ID) !=
                                    UpdateInfo->Gifts.end();
          if (!Gift || redeemed) {
            RaiseError("Card ID Is Expired");
            return;
          }
          opritions* run = op.Get();
          if (run && run->Ad_rewoarded_Ready) {
            // The ad's reward grants the card in Gift.
            if (RewardedAds* ads = rewarded_ads.Get(); ads && ads->Loaded) ads->ShowRewarded(4);
            return;
          }
          GiftGiver(Gift->ID);
        }));
  });
}

void Database::GiftGiver(const std::string& _set) {
  GetLog().Info("Get Gift! " + _set);
  if (!UpdateInfo || UpdateInfo->Name.empty()) return;
  const int card = gift_cards.IndexOf(_set);
  if (card < 0) return;

  GetLog().Info("Gift Spwan!");
  engine::Guarded([this] {
    if (auto window = GiftsWindow.GetComponent<ShowAndHideWindows>()) {
      window->Hide();
    } else {
      GiftsWindow.Hide();
    }
  });
  for (const engine::Obj& picture : GiftsCards) ui_access::SetShown(picture, false);
  if (static_cast<std::size_t>(card) < GiftsCards.size()) ui_access::SetShown(GiftsCards[card], true);
  engine::Guarded([this] { GiftsCards.at(0).Parent().Parent().Parent().Show(); });

  // A card counts once per player, also when another device redeemed it meanwhile.
  SaveData(
      [_set, item = std::string(GiftCardTable::kItems[static_cast<std::size_t>(card)])](User& record) {
        if (std::find(record.Gifts.begin(), record.Gifts.end(), _set) != record.Gifts.end()) return false;
        record.Gifts.push_back(_set);
        record.Purchases.push_back(item);
        record.Diamond += GiftCardTable::kDiamonds;
        record.Fish += GiftCardTable::kFish;
        return true;
      },
      [this](const std::string& error) {
        if (error == ProfileRoundTrip::kNothingToChange) RaiseError("Card ID Is Expired");
        else if (!error.empty()) GetLog().Warning("The gift was not stored: " + error);
      });
}

void Database::CountnueToGiftGiver() {
  if (Gift) GiftGiver(Gift->ID);
}
