#pragma once
// The menu pieces that the profile controller reaches and that live outside
// the account code: the invitation popup, the profile viewer and the second
// ad network's rewarded ads.
// Their components derive from these, so the profile controller calls them
// through a fixed shape whichever build they come from.

#include <cstdint>
#include <string>
#include <vector>

#include "game/ads/ad_links.h"  // RewardedAds: the second network's rewarded ads
#include "game/shell/profile_viewer.h"  // ProfileViewer: the card of one player
#include "game/shell/records.h"
#include "platform/engine/engine.h"

// The invitation popup: a completed profile load copies the pending
// invitation into these fields and shows the popup's object.
class InvitationPopup : public engine::Component {
 public:
  std::string ID;          // the inviting player's user id
  std::string InviteTime;  // "yyyy-MM-ddTHH:mm:ss", from the time service
};


