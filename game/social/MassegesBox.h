#pragma once
// The friends window: each time it is shown it makes one request entry per
// pending request and one friend entry per friend of the own record as last
// loaded; each time it is hidden it destroys them.

#include <vector>

#include "platform/engine/engine.h"

class Database;

class MassegesBox : public engine::Component {
 public:
  engine::Template FriendRequstsPrefab;        // a request entry (carries FrinedsRequst)
  engine::Template FriendPrefab;               // a friend entry (carries Friends)
  engine::Template MassegePrefab;              // a message entry; not used
  std::vector<engine::Obj> FriendsRequstsList;  // the request entries of this showing
  std::vector<engine::Obj> FriendsList;         // the friend entries of this showing
  engine::Obj ContentFriendRequsts;             // parent of the request entries
  engine::Obj ContentFriends;                   // parent of the friend entries
  engine::Ref<Database> DB;                     // holds the own record

  void OnEnable() override;
  void OnDisable() override;

 private:
  template <class Entry>
  void AddEntries(const std::vector<std::string>& ids, const engine::Template& prefab, engine::Obj content,
                  std::vector<engine::Obj>& list);
};
