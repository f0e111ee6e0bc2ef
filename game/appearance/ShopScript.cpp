/*
 * Recolours both tabs on each choice, so exactly one looks chosen.
 */
#include "game/appearance/ShopScript.h"

namespace {
// Channels above 1 show as full white.
constexpr engine::Color kChosen{255, 255, 255, 255};
constexpr engine::Color kGrey{0.349f, 0.349f, 0.349f, 1};
}  // namespace

void ShopScript::SetPage(int _page) {
  // Recorded for any value, though a page other than 0 or 1 leaves the colours alone.
  Page = _page;
  if (_page == 1) {
    // Both images must be set, as at() throws on a missing entry.
    Buttons.at(0)->color = kChosen;
    Buttons.at(1)->color = kGrey;
  } else if (_page == 0) {
    Buttons.at(1)->color = kChosen;
    Buttons.at(0)->color = kGrey;
  }
}
