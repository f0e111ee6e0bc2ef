// Friend requests from the send form: the typed short ID is looked up under
// UIDs/, and the player it names gets the own player ID at the end of its
// FriendsRequsts. The acceptance's write of the requester's record runs here
// too, so that it ends whatever becomes of the request entry that started it.

#include <algorithm>
#include <string>

#include "game/account/Database.h"
#include "game/shell/ui_access.h"
#include "game/shell/SignInInfo.h"
#include "platform/cloud/document_store.h"
#include "platform/engine/world.h"

namespace {

constexpr std::size_t kShortIdDigits = 10;

// A short ID is exactly ten decimal digits; nothing else becomes a store path.
bool IsShortId(const std::string& text) {
  return text.size() == kShortIdDigits && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Holds(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

void Database::SendFriendRequst() {
  const std::string typed = ui_access::TextOf(_SendFR_ID);
  ui_access::SetInteractable(_SendFR_Send, false);
  ui_access::SetShown(_SendFR_Loading, true);
  if (!IsShortId(typed)) {
    RaiseError("IDnotExist");
    return ResetSendForm();
  }
  try {
    auto& store = GetWorld().GetServices().Require<cloud::DocumentStore>();
    store.Root().Child("UIDs").Child(typed).Read().ContinueOn(
        GetWorld().MainThread(), Keep([this, typed](const tasks::Task<std::optional<std::string>>& read) {
          OnFriendIdLookedUp(typed, read);
        }));
  } catch (const std::exception& e) {
    GetLog().Warning(std::string("The friend request could not start: ") + e.what());
    ResetSendForm();
  }
}

void Database::OnFriendIdLookedUp(const std::string& typed, const tasks::Task<std::optional<std::string>>& read) {
  _conn = true;
  if (UpdateInfo && typed == UpdateInfo->uID) {
    RaiseError("IDnotExist");  // no request to oneself
  } else if (read.IsCompletedSuccessfully() && read.Result()) {
    std::optional<uID> mapping = json::ReadOrNone<uID>(*read.Result());
    if (mapping) AddFriend(mapping->OrignalID);
  } else if (read.IsCompletedSuccessfully()) {
    RaiseError("IDnotExist");
  }
  ResetSendForm();
}

void Database::ResetSendForm() {
  ui_access::SetInteractable(_SendFR_Send, true);
  ui_access::SetShown(_SendFR_Loading, false);
  ui_access::SetText(_SendFR_ID, "");
}

void Database::AddFriend(const std::string& _set_id) {
  const std::string me = SignInInfo::PlayerID;
  if (me.empty()) return;
  own_profile_.ChangeRecord(
      _set_id,
      [this, me](User& target) {
        if (Holds(target.Friends, me) || Holds(target.FriendsRequsts, me)) {
          RaiseError("IDalradySent");
          return false;
        }
        target.FriendsRequsts.push_back(me);
        return true;
      },
      ProfileRoundTrip::Guard::Guarded,
      [this, _set_id](const std::string& error) {
        if (error.empty()) {
          GetLog().Info("Friend request sent to " + _set_id);
          LoadData();
        } else {
          GetLog().Warning("The friend request to " + _set_id + " was not sent: " + error);
        }
      });
}

void Database::AddMeToFriendsOf(const std::string& requester_id) {
  const std::string me = SignInInfo::PlayerID;
  if (me.empty()) return;
  own_profile_.ChangeRecord(
      requester_id,
      [me](User& requester) {
        if (Holds(requester.Friends, me)) return false;  // already there: an earlier acceptance landed
        requester.Friends.push_back(me);
        return true;
      },
      ProfileRoundTrip::Guard::Guarded,
      [this, requester_id](const std::string& error) {
        if (!error.empty()) GetLog().Warning("Friends of " + requester_id + " not updated: " + error);
      });
}
