/*
 * Decoding asks ReadLeadByte what each first byte promises, then takes continuation bytes as long
 * as they fit and emits one code point per sequence. Encoding passes each code point to
 * AppendUtf8, which picks one to four bytes by value. Neither direction reports an error; bad
 * input turns into the replacement character.
 */
#include "platform/text/utf8.h"

namespace text {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// What a lead byte promises: the number of continuation bytes and the range
// the first of them must lie in (which rules out overlongs, surrogates and
// values above U+10FFFF). A lead byte that can never start a sequence has
// continuations == -1.
struct LeadByte {
  int continuations;
  unsigned char firstMin;
  unsigned char firstMax;
  char32_t bits;
};

// `bits` is the lead byte's own payload, the top bits of the value. 0xC0 and 0xC1 could only begin
// overlongs, so they fall through to -1 like a stray continuation byte.
LeadByte ReadLeadByte(unsigned char byte) {
  if (byte < 0x80) return {0, 0, 0, byte};
  if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF, char32_t(byte & 0x1F)};
  if (byte == 0xE0) return {2, 0xA0, 0xBF, 0};
  if (byte == 0xED) return {2, 0x80, 0x9F, 0xD};
  if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF, char32_t(byte & 0x0F)};
  if (byte == 0xF0) return {3, 0x90, 0xBF, 0};
  if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF, char32_t(byte & 0x07)};
  if (byte == 0xF4) return {3, 0x80, 0x8F, 4};
  return {-1, 0, 0, 0};
}

}  // namespace

std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const LeadByte lead = ReadLeadByte(static_cast<unsigned char>(utf8[i]));
    ++i;
    if (lead.continuations < 0) {
      out.push_back(kReplacementChar);
      continue;
    }
    char32_t value = lead.bits;
    int read = 0;
    while (read < lead.continuations && i < utf8.size()) {
      const auto byte = static_cast<unsigned char>(utf8[i]);
      const bool inRange = read == 0 ? (byte >= lead.firstMin && byte <= lead.firstMax)
                                     : IsContinuation(byte);
      // The byte that does not fit is left unread, and the outer loop takes it as a lead byte: E2
      // 82 41 gives U+FFFD and then 'A'.
      if (!inRange) break;
      // E2 82 AC: 0x2 becomes 0x82, then 0x20AC.
      value = (value << 6) | (byte & 0x3F);
      ++read;
      ++i;
    }
    out.push_back(read == lead.continuations ? value : kReplacementChar);
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Comes before the length is chosen, so that the replacement gets its own three bytes.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string EncodeUtf8(std::u32string_view codePoints) {
  std::string out;
  out.reserve(codePoints.size() * 2);
  for (char32_t cp : codePoints) AppendUtf8(out, cp);
  return out;
}

}  // namespace text
