/*
 * Fills both lists from the own record when the window is shown and empties them when it is
 * hidden, so a change to the record in between adds no entry until the next showing.
 */
#include "game/social/MassegesBox.h"

#include "game/account/Database.h"
#include "game/social/Friends.h"
#include "game/social/FrinedsRequst.h"
#include "platform/engine/world.h"

void MassegesBox::OnEnable() {
  if (ContentFriends) ContentFriends.SetLocalPosition({0, 0, 0});
  if (!DB || !DB->UpdateInfo) return;
  // Copies: an entry's acceptance changes the own lists while they are walked.
  const std::vector<std::string> requests = DB->UpdateInfo->FriendsRequsts;
  const std::vector<std::string> friends = DB->UpdateInfo->Friends;
  AddEntries<FrinedsRequst>(requests, FriendRequstsPrefab, ContentFriendRequsts, FriendsRequstsList);
  AddEntries<Friends>(friends, FriendPrefab, ContentFriends, FriendsList);
}

template <class Entry>
void MassegesBox::AddEntries(const std::vector<std::string>& ids, const engine::Template& prefab, engine::Obj content,
                             std::vector<engine::Obj>& list) {
  if (!prefab) return;
  for (const std::string& id : ids) {
    engine::Obj entry = GetWorld().Spawn(prefab, {0, 0, 0});
    list.push_back(entry);
    entry.SetParent(content);
    entry.SetPosition({0, 0, 0});
    if (auto component = entry.GetComponent<Entry>()) {
      // The ID can be set after the spawn because PlayerEntry starts its load in OnFirstFrame, not
      // in OnCreate.
      component->ID = id;
      component->masseges_box = engine::Ref<MassegesBox>(this);
    }
    entry.SetLocalScale({1, 1, 1});
  }
}

void MassegesBox::OnDisable() {
  for (std::vector<engine::Obj>* list : {&FriendsRequstsList, &FriendsList}) {
    // An answered request has already destroyed its own object, so a handle in the list may be
    // dead by now.
    for (engine::Obj& entry : *list)
      if (entry) entry.Destroy();
    list->clear();
  }
}
