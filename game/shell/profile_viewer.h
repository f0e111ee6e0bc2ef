#pragma once
// The profile viewer: a card that shows one player's record. The menu and the
// race both open it; its component derives from this.

#include <cstdint>
#include <vector>

#include "game/shell/records.h"
#include "platform/engine/engine.h"

// The profile viewer: fills its card from one record.
class ProfileViewer : public engine::Component {
 public:
  // `_imag_data` holds the photo bytes used when the record has no avatar;
  // `IsMe` is true when the record is the player's own.
  virtual void ShowProfile(const User& _set, const std::vector<std::uint8_t>& _imag_data, bool IsMe) = 0;
};
