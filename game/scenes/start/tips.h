#pragma once
// The tips of the start-up screen, in Arabic and in English (same order and
// count), and the heading above them.

#include <string>
#include <vector>

namespace scenes {

const std::vector<std::string>& StartTipsArabic();
const std::vector<std::string>& StartTipsEnglish();
// Entry 0 English, entry 1 Arabic.
const std::vector<std::string>& DoYouKnowHeading();

}  // namespace scenes
