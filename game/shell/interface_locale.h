#pragma once
// The interface's language, as the device's interface locale names it.

#include "platform/engine/world.h"

inline constexpr const char* kArabicLocale = "Arabic (ar)";
inline constexpr const char* kEnglishLocale = "English (en)";

// True when the world's interface locale is Arabic.
inline bool ArabicInterface(const engine::World& world) {
  return world.GetDevice().interface_locale == kArabicLocale;
}
