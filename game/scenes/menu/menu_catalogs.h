#pragma once
// Catalogs of the main menu: the countries with their flags, the avatar
// pictures and the loading overlay's tips.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/presentation.h"

namespace scenes {

// The country flags, in the order whose indices profiles store; each
// sprite's name is the country's English name.
const std::vector<std::shared_ptr<engine::Sprite>>& CountryFlags();

// The avatar pictures, indexed by a profile's Avatar: 0 is the default
// picture, 1 and up the avatars the sign-up forms offer.
const std::vector<std::shared_ptr<engine::Sprite>>& AvatarPictures();

// The loading overlay's seven tips in English and in Arabic.
struct LoadingTipTexts {
  std::array<std::string, 7> english;
  std::array<std::string, 7> arabic;
};
const LoadingTipTexts& LoadingTips();

}  // namespace scenes
