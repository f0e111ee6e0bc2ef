/*
 * Appends strings and floating-point numbers to an output buffer as JSON text. AppendString copies
 * runs of plain characters whole and stops at each byte that NeedsCare picks out, which is then
 * escaped, copied as part of a valid UTF-8 sequence, or replaced. Finite numbers go through
 * std::to_chars, so the result does not depend on the locale.
 */
#include "platform/json/writer.h"

#include <cmath>

namespace json::detail {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence that starts at text[at], or 0 when
// the bytes there are not one (stray continuation, overlong form, surrogate,
// beyond U+10FFFF, or cut short).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  // Only the second byte's range depends on the lead: E0 80 would be overlong, ED A0 a surrogate,
  // and F4 90 beyond U+10FFFF.
  unsigned char second_min = 0x80, second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_min = 0xA0;
    if (lead == 0xED) second_max = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_min = 0x90;
    if (lead == 0xF4) second_max = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads below, which could otherwise run past the end of text.
  if (text.size() - at < length) return 0;
  if (byte(1) < second_min || byte(1) > second_max) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(byte(i))) return 0;
  }
  return length;
}

// The short escape of a control character or quote/backslash, or 0 when none.
char ShortEscape(unsigned char c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    default: return 0;
  }
}

bool NeedsCare(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c >= 0x80; }

template <class F>
void AppendFloatingPoint(std::string& out, F value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The shortest form of a double takes at most 24 characters.
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

}  // namespace

void AppendString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t run = i;
    while (run < text.size() && !NeedsCare(static_cast<unsigned char>(text[run]))) ++run;
    out.append(text.data() + i, run - i);
    i = run;
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = Utf8SequenceLength(text, i);
      if (length == 0) {
        out += kReplacementCharacter;
        // Skips one byte only, so E2 82 41 gives two replacement characters and then A.
        ++i;
      } else {
        out.append(text.data() + i, length);
        i += length;
      }
    } else if (char escape = ShortEscape(c)) {
      out += '\\';
      out += escape;
      ++i;
    } else {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      ++i;
    }
  }
  out += '"';
}

void AppendNumber(std::string& out, double value) { AppendFloatingPoint(out, value); }

// Kept apart from the double overload so that 0.1f is written as 0.1, not as 0.10000000149011612.
void AppendNumber(std::string& out, float value) { AppendFloatingPoint(out, value); }

}  // namespace json::detail
