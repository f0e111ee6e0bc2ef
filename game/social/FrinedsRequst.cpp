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
    if (!db.UpdateInfo || std::find(db.UpdateInfo->FriendsRequsts.begin(), db.UpdateInfo->FriendsRequsts.end(), ID) ==
                              db.UpdateInfo->FriendsRequsts.end())
      return;
    // The own record first: the requester's side is admitted only once the
    // own record shows the requester among the friends. Both writes belong
    // to the profile controller, so they end whatever becomes of this entry.
    const bool requester_named = UpdateInfo && !UpdateInfo->Name.empty();
    db.SaveData(
        [requester = ID, accept = _set](User& own) {
          if (!RemoveFirst(own.FriendsRequsts, requester)) return false;  // answered meanwhile
          if (accept) own.Friends.push_back(requester);
          return true;
        },
        [db = &db, requester = ID, accept = _set, requester_named](const std::string& error) {
          if (!error.empty()) {
            db->GetLog().Warning("The request of " + requester + " was not answered: " + error);
            return;
          }
          if (accept && requester_named) db->AddMeToFriendsOf(requester);
        });
    Object().Destroy();
  });
}

void FrinedsRequst::SaveData() {
  if (!UpdateInfo || UpdateInfo->Name.empty()) return;  // a requester without a name is not written
  masseges_box->DB->AddMeToFriendsOf(ID);
}
