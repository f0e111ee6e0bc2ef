/*
 * Looks up gift cards by ID, turns typed codes into record keys and checks whether a key can be
 * stored.
 */
#include "game/account/gift_cards.h"

#include "platform/text/lower_case.h"
#include "platform/text/shaper.h"

int GiftCardTable::IndexOf(const std::string& id) const {
  // An empty ID is skipped, so a blank setting never matches an empty `id`.
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (!ids[i].empty() && ids[i] == id) return static_cast<int>(i);
  return -1;
}

std::string GiftCodeKeyOf(const std::string& code) {
  return text::Shape(text::ToLower(code), true, false);
}

bool IsStorableGiftKey(const std::string& key) {
  constexpr std::size_t kMaxKeyBytes = 512;
  if (key.empty() || key.size() > kMaxKeyBytes) return false;
  // Read as unsigned, the bytes of non-ASCII UTF-8 text (0x80 and up) pass the control test
  // instead of comparing as negative.
  for (unsigned char c : key) {
    if (c < 0x20 || c == 0x7f) return false;
    switch (c) {
      case '/': case '.': case '#': case '$': case '[': case ']': return false;
      default: break;
    }
  }
  return true;
}
