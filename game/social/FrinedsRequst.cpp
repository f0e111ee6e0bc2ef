#include "game/social/FrinedsRequst.h"

#include <algorithm>

#include "game/account/Database.h"
#include "game/shell/ui_access.h"
#include "game/social/MassegesBox.h"

namespace {

// Removes the first occurrence of `id`; false when there is none.
bool RemoveFirst(std::vector<std::string>& list, const std::string& id) {
  auto at = std::find(list.begin(), list.end(), id);
  if (at == list.end()) return false;
  list.erase(at);
  return true;
}

}  // namespace

void FrinedsRequst::OnCreate() {
  PlayerEntry::OnCreate();
  for (engine::Obj button : buttons) ui_access::SetInteractable(button, false);
}

void FrinedsRequst::OnRecordShown() {
  for (engine::Obj button : buttons) ui_access::SetInteractable(button, true);
}

void FrinedsRequst::Event(bool _set) {
  // A step that fails skips the rest of this call.
  engine::Guarded([&] {
    Database& db = *masseges_box->DB;
    if (!db.UpdateInfo || !RemoveFirst(db.UpdateInfo->FriendsRequsts, ID)) return;
    if (_set) db.UpdateInfo->Friends.push_back(ID);
    db.SaveData();
    if (_set) SaveData();
    Object().Destroy();
  });
}

void FrinedsRequst::SaveData() {
  if (!UpdateInfo || UpdateInfo->Name.empty()) return;  // a requester without a name is not written
  masseges_box->DB->AddMeToFriendsOf(ID);
}
