#pragma once
// UTF-8 to code points and back. Decoding never fails: every ill-formed
// sequence becomes one U+FFFD, so encoding the result always gives valid UTF-8.

#include <string>
#include <string_view>

namespace text {

inline constexpr char32_t kReplacementChar = U'\uFFFD';

// Decodes UTF-8; each maximal ill-formed subsequence (overlong forms, surrogates,
// values above U+10FFFF, stray or missing continuation bytes) becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);

// Encodes code points as UTF-8; surrogates and values above U+10FFFF become U+FFFD.
std::string EncodeUtf8(std::u32string_view codePoints);

// Appends one code point as UTF-8 (invalid values as U+FFFD).
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace text
