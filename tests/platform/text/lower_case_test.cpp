/*
 * Checks text::ToLower on ASCII, accented and fullwidth Latin, on text it must leave alone, and on
 * a broken byte.
 */
#include "platform/text/lower_case.h"

#include <gtest/gtest.h>

namespace text_test {

namespace {

TEST(ToLower, LowersLatinLettersOnly) {
  EXPECT_EQ(text::ToLower("GIFT-2024 Code"), "gift-2024 code");
  // U+00D7, the multiplication sign, stands among capitals but stays; U+0178 maps down to U+00FF.
  EXPECT_EQ(text::ToLower("\u00C0\u00D7\u00DE\u0100\u0139\u0178\u1E9E\uFF21"),
            "\u00E0\u00D7\u00FE\u0101\u013A\u00FF\u00DF\uFF41");
}

TEST(ToLower, KeepsLettersThatAreAlreadySmallOrCaseless) {
  const std::string small = "abc \u00E9\u0101\u013A\u0138\u0149 \u0645\u0631\u062D\u0628\u0627";
  EXPECT_EQ(text::ToLower(small), small);
}

TEST(ToLower, ReplacesIllFormedBytes) { EXPECT_EQ(text::ToLower("A\xFF"), "a\uFFFD"); }

}  // namespace

}  // namespace text_test
