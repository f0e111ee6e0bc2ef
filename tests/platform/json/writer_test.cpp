/*
 * Pins the exact text json::Write gives for the sample records: field order, compact spacing,
 * string escapes and number forms. Two tests compare whole records, a parameterized suite runs one
 * body over a table of strings, and the number tests search for fragments, so they don't depend on
 * the other fields.
 */
#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/platform/json/sample_records.h"

namespace json_test {
namespace {

TEST(JsonWrite, EmptyRecordWritesEveryFieldAtItsEmptyValueInOrder) {
  EXPECT_EQ(json::Write(Kinds{}),
            R"({"Text":"","Flag":false,"Count":0,"Ratio":0,"Precise":0,"Letter":0,"Names":[],"Bytes":[],)"
            R"("Numbers":[],"Nested":{"Label":"","Value":0},"Parts":[]})");
}

// Letter is a char16_t but comes out as its code, so u'F' reads 70, and 1.5e-7 gets a two-digit
// exponent.
TEST(JsonWrite, FilledRecordIsCompactAndInDeclarationOrder) {
  EXPECT_EQ(json::Write(FilledKinds()),
            R"({"Text":"river \"boat\"","Flag":true,"Count":-42,"Ratio":0.25,"Precise":1.5e-07,"Letter":70,)"
            R"("Names":["a","","c"],"Bytes":[0,127,255],"Numbers":[2147483647,-2147483648,0],)"
            R"("Nested":{"Label":"inner","Value":7},"Parts":[{"Label":"one","Value":1},{"Label":"two","Value":2}]})");
}

// `json` is the whole expected literal with its outer quotes, because the test splices it in right
// after the Label key. `name` ends up in the test's name, so it must be unique.
struct EscapeCase {
  const char* name;
  std::string text;
  std::string json;
};

class JsonWriteEscaping : public testing::TestWithParam<EscapeCase> {};

TEST_P(JsonWriteEscaping, WritesTheExactBytes) {
  Part part{GetParam().text, 0};
  EXPECT_EQ(json::Write(part), "{\"Label\":" + GetParam().json + ",\"Value\":0}");
}

// The explicit length 4 keeps the zero byte, where a plain C string would end. A cut sequence
// turns into one U+FFFD, but the overlong, surrogate and too large forms give one for each byte:
// C0 AF gives two, F4 90 80 80 four.
INSTANTIATE_TEST_SUITE_P(
    Strings, JsonWriteEscaping,
    testing::Values(
        EscapeCase{"Plain", "boat", R"("boat")"},
        EscapeCase{"QuoteAndBackslash", "say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
        EscapeCase{"ShortEscapes", "a\nb\tc\rd\be\ff", R"("a\nb\tc\rd\be\ff")"},
        EscapeCase{"OtherControlCharacters", std::string("\x01\x1f\x00z", 4), R"("\u0001\u001f\u0000z")"},
        EscapeCase{"SlashAndDeleteStayRaw", "a/b\x7f", "\"a/b\x7f\""},
        EscapeCase{"ArabicIsRawUtf8", "\xD8\xB3\xD9\x85\xD9\x83\xD8\xA9", "\"\xD8\xB3\xD9\x85\xD9\x83\xD8\xA9\""},
        EscapeCase{"FourByteSequenceIsRaw", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
        EscapeCase{"StrayByteBecomesReplacement", "a\xFFz", "\"a\xEF\xBF\xBDz\""},
        EscapeCase{"CutSequenceBecomesReplacement", "a\xD8", "\"a\xEF\xBF\xBD\""},
        EscapeCase{"OverlongFormBecomesReplacements", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        EscapeCase{"EncodedSurrogateBecomesReplacements", "\xED\xA0\x80",
                   "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        EscapeCase{"BeyondUnicodeBecomesReplacements", "\xF4\x90\x80\x80",
                   "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// Ratio must be formatted as a float: widened to double, 0.1f would need 0.10000000149011612. The
// comma in the search rules out further digits.
TEST(JsonWrite, NumbersUseTheShortestFormThatReadsBack) {
  Kinds kinds;
  kinds.Ratio = 0.1f;
  kinds.Precise = 0.1;
  const std::string text = json::Write(kinds);
  EXPECT_NE(text.find("\"Ratio\":0.1,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Precise\":0.1,"), std::string::npos) << text;
}

// JSON has no infinity or NaN, so null keeps the text valid.
TEST(JsonWrite, NumbersThatAreNotFiniteAreWrittenAsNull) {
  Kinds kinds;
  kinds.Ratio = std::numeric_limits<float>::infinity();
  kinds.Precise = std::nan("");
  const std::string text = json::Write(kinds);
  EXPECT_NE(text.find("\"Ratio\":null,\"Precise\":null,"), std::string::npos) << text;
  EXPECT_TRUE(json::Validate(text).empty());
}

}  // namespace
}  // namespace json_test
