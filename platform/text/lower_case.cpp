#include "platform/text/lower_case.h"

#include "platform/text/utf8.h"

namespace text {
namespace {

bool Between(char32_t cp, char32_t first, char32_t last) { return cp >= first && cp <= last; }

// In Latin Extended-A and Extended Additional the capital and small letter of
// a pair sit side by side; `capitalIsEven` tells which of the two comes first.
char32_t LowerOfPair(char32_t cp, bool capitalIsEven) {
  const bool isEven = cp % 2 == 0;
  return isEven == capitalIsEven ? cp + 1 : cp;
}

}  // namespace

char32_t ToLowerLatin(char32_t cp) {
  if (Between(cp, U'A', U'Z')) return cp + 0x20;
  if (cp < 0xC0) return cp;
  if (Between(cp, 0xC0, 0xDE) && cp != 0xD7) return cp + 0x20;  // À..Þ, not ×
  if (Between(cp, 0x0100, 0x012F) || Between(cp, 0x0132, 0x0137) ||
      Between(cp, 0x014A, 0x0177)) {
    return LowerOfPair(cp, true);
  }
  if (Between(cp, 0x0139, 0x0148) || Between(cp, 0x0179, 0x017E)) return LowerOfPair(cp, false);
  if (cp == 0x0130) return U'i';   // İ
  if (cp == 0x0178) return 0xFF;   // Ÿ
  if (cp == 0x1E9E) return 0xDF;   // ẞ
  if (Between(cp, 0x1E00, 0x1E95) || Between(cp, 0x1EA0, 0x1EFF)) return LowerOfPair(cp, true);
  if (Between(cp, 0xFF21, 0xFF3A)) return cp + 0x20;  // full-width A..Z
  return cp;
}

std::string ToLower(std::string_view utf8) {
  std::u32string codePoints = DecodeUtf8(utf8);
  for (char32_t& cp : codePoints) cp = ToLowerLatin(cp);
  return EncodeUtf8(codePoints);
}

}  // namespace text
