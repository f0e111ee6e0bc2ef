#include "platform/text/arabic_chars.h"

#include <array>
#include <cstddef>

namespace text {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

template <std::size_t N>
bool InRanges(const std::array<Range, N>& ranges, char32_t cp) {
  for (const Range& range : ranges) {
    if (cp >= range.first && cp <= range.last) return true;
  }
  return false;
}

constexpr std::array<Range, 12> kLetters{{
    {0x0620, 0x063F},  // yeh with ring ... ghain and its Farsi variants
    {0x0641, 0x064A},  // feh ... yeh
    {0x066E, 0x066F},  // dotless beh, dotless qaf
    {0x0671, 0x06D3},  // alef wasla ... yeh barree with hamza
    {0x06D5, 0x06D5},  // ae
    {0x06EE, 0x06EF},  // dal and reh with inverted v
    {0x06FA, 0x06FC},  // sheen, dad, ghain with dot below
    {0x06FF, 0x06FF},  // heh with inverted v
    {0x0750, 0x077F},  // Arabic Supplement
    {0x08A0, 0x08C8},  // Arabic Extended-A letters
    {0xFB50, 0xFDFF},  // Arabic Presentation Forms-A
    {0xFE80, 0xFEFC},  // Arabic Presentation Forms-B letters
}};

constexpr std::array<Range, 9> kDiacritics{{
    {0x0610, 0x061A},
    {0x064B, 0x065F},
    {0x0670, 0x0670},
    {0x06D6, 0x06DC},
    {0x06DF, 0x06E4},
    {0x06E7, 0x06E8},
    {0x06EA, 0x06ED},
    {0x08CA, 0x08E1},
    {0x08E3, 0x08FF},
}};

}  // namespace

bool IsArabicLetter(char32_t cp) { return InRanges(kLetters, cp); }

bool IsArabicDiacritic(char32_t cp) { return InRanges(kDiacritics, cp); }

char32_t ToArabicIndicDigit(char32_t cp) {
  return (cp >= U'0' && cp <= U'9') ? cp - U'0' + 0x0660 : cp;
}

}  // namespace text
