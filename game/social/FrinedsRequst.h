#pragma once
// One incoming friend request in the friends window: shows the requester
// and accepts or refuses the request.

#include <array>

#include "game/social/PlayerEntry.h"

class FrinedsRequst : public PlayerEntry {
 public:
  std::array<engine::Obj, 2> buttons;  // accept, refuse: usable once the requester's record is read

  void OnCreate() override;
  // true accepts: the own record moves the requester from FriendsRequsts to
  // Friends and is stored, then the requester's Friends gets the own ID
  // (a requester without a name is not written). false refuses: the request
  // leaves the own record. A request answered meanwhile elsewhere is left as
  // it is. The entry goes either way.
  void Event(bool _set);
  // Hands the requester's side of an acceptance to the profile controller.
  void SaveData();

 protected:
  void OnRecordShown() override;
};
