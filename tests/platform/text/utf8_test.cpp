/*
 * Checks both directions of the UTF-8 conversion: a table of byte strings drives DecodeUtf8, and
 * two further tests cover EncodeUtf8, once on decoded text and once on invalid values.
 */
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace text_test {

namespace {

struct DecodeCase {
  const char* name;
  // Some literals are split, as in "\x80" "b", because a hex escape would otherwise take the
  // following b as another digit.
  std::string bytes;
  std::u32string codePoints;
};

// Each maximal ill-formed subsequence gives exactly one U+FFFD and the byte
// that ends it is read again as the start of the next sequence.
const DecodeCase kDecodeCases[] = {
    {"Ascii", "Az09", U"Az09"},
    {"AllLengths", "a\xC3\xA9\xD9\x84\xEF\xBB\xBF\xF0\x9F\x90\x9F", U"a\u00E9\u0644\uFEFF\U0001F41F"},
    {"LoneContinuation", "a\x80" "b", U"a\uFFFDb"},
    {"ForbiddenLeadBytes", "\xC0\xAF\xF5\xFF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"OverlongThreeBytes", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
    {"Surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
    {"AboveMaximum", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"TruncatedBeforeAscii", "\xE2\x82" "x", U"\uFFFDx"},
    {"TruncatedAtEnd", "x\xF0\x9F\x90", U"x\uFFFD"},
};

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, DecodesWithReplacement) {
  EXPECT_EQ(text::DecodeUtf8(GetParam().bytes), GetParam().codePoints);
}

INSTANTIATE_TEST_SUITE_P(Utf8, DecodeTest, testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeUtf8, RoundTripsValidText) {
  // Holds sequences of one to four bytes. U+FEFF is among them, so a decoder that dropped it as a
  // byte order mark would fail here.
  const std::string valid = "a\xC3\xA9\xD9\x84\xEF\xBB\xBF\xF0\x9F\x90\x9F";
  EXPECT_EQ(text::EncodeUtf8(text::DecodeUtf8(valid)), valid);
}

TEST(EncodeUtf8, ReplacesValuesThatAreNotCharacters) {
  // A surrogate and a value just above U+10FFFF each become one U+FFFD, written as EF BF BD.
  const std::u32string bad{char32_t(0xD800), char32_t(0x110000), U'a'};
  EXPECT_EQ(text::EncodeUtf8(bad), "\xEF\xBF\xBD\xEF\xBF\xBD" "a");
}

}  // namespace

}  // namespace text_test
