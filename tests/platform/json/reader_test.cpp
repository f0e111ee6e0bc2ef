/*
 * Checks how JSON text becomes a record, and how Validate judges text without one. Three outcomes
 * are kept apart: a record with an empty error, no record with an empty error for absent text, and
 * no record with a message for malformed text or a root of the wrong kind. A value that does not
 * suit its field is not an error: the field gets its empty value and reading continues. Most
 * record tests go through ReadKinds, which fails on any error and then compares the whole record,
 * so fields that should have stayed empty are checked too.
 */
#include "platform/json/reader.h"

#include <gtest/gtest.h>

#include "platform/json/writer.h"
#include "tests/platform/json/sample_records.h"

namespace json_test {
namespace {

// The record read from text, failing the test when there is none.
Kinds ReadKinds(std::string_view text) {
  auto result = json::Read<Kinds>(text);
  EXPECT_EQ(result.error, "") << text;
  EXPECT_TRUE(result.record.has_value()) << text;
  // The fallback avoids reading an empty optional. The test has already failed by then, and the
  // caller's comparison can still run.
  return result.record.value_or(Kinds{});
}

TEST(JsonRead, WrittenRecordReadsBackEqual) {
  const Kinds original = FilledKinds();
  EXPECT_EQ(ReadKinds(json::Write(original)), original);
}

TEST(JsonRead, MissingKeysGiveEmptyValues) {
  EXPECT_EQ(ReadKinds("{}"), Kinds{});
  EXPECT_EQ(ReadKinds(R"({"Count":3,"Nested":{}})"), Kinds{.Count = 3});
  EXPECT_EQ(ReadKinds(R"({"Parts":[{"Value":4}]})"), (Kinds{.Parts = {{"", 4}}}));
}

TEST(JsonRead, KeysAreMatchedByNameInAnyOrder) {
  EXPECT_EQ(ReadKinds(R"({"Count":3,"Text":"x","Flag":true})"), (Kinds{.Text = "x", .Flag = true, .Count = 3}));
}

TEST(JsonRead, KeysAreCaseSensitive) { EXPECT_EQ(ReadKinds(R"({"count":3,"TEXT":"x"})"), Kinds{}); }

TEST(JsonRead, UnknownKeysAreSkippedWhateverTheyHold) {
  // The skipped values contain keys that Kinds also has, such as "Count":9 inside "Extra".
  // Matching them at the wrong level would change the result.
  EXPECT_EQ(ReadKinds(R"({"Extra":{"Count":9,"deep":[1,[2,{"x":null}],"s"]},"Count":3,"More":[{"Text":"no"}]})"),
            Kinds{.Count = 3});
  EXPECT_EQ(ReadKinds(R"({"Nested":{"Label":"n","Other":[1,2],"Value":2}})"), (Kinds{.Nested = {"n", 2}}));
}

TEST(JsonRead, RepeatedKeyTakesTheLastValue) {
  // The later list replaces the first instead of extending it. The later Count is of the wrong
  // kind, so it resets the field to 0 and the earlier 1 is lost.
  EXPECT_EQ(ReadKinds(R"({"Names":["a","b"],"Count":1,"Names":["c"],"Count":"x"})"), Kinds{.Names = {"c"}});
}

// `expected` names only the fields that should be set; the others keep their empty values and are
// compared as well.
struct MismatchCase {
  const char* name;
  const char* json;
  Kinds expected;
};

class JsonReadWrongKinds : public testing::TestWithParam<MismatchCase> {};

// In the rows with a second key, that key follows the mismatched value. Reading it correctly shows
// that the whole wrong value, even a nested one, was skipped.
TEST_P(JsonReadWrongKinds, FieldGetsItsEmptyValueAndReadingGoesOn) {
  EXPECT_EQ(ReadKinds(GetParam().json), GetParam().expected);
}

// A wrong element keeps its place in the list as an empty value, so the elements after it do not
// shift: ["a",1,null,"d"] still gives four names.
INSTANTIATE_TEST_SUITE_P(
    Fields, JsonReadWrongKinds,
    testing::Values(
        MismatchCase{"NumberForString", R"({"Text":5,"Count":2})", {.Count = 2}},
        MismatchCase{"NullForString", R"({"Text":null,"Count":2})", {.Count = 2}},
        MismatchCase{"StringForInt", R"({"Count":"12","Flag":true})", {.Flag = true}},
        MismatchCase{"NumberForBool", R"({"Flag":1,"Count":2})", {.Count = 2}},
        MismatchCase{"StringForBool", R"({"Flag":"true","Count":2})", {.Count = 2}},
        MismatchCase{"StringForList", R"({"Names":"a","Count":2})", {.Count = 2}},
        MismatchCase{"ObjectForList", R"({"Names":{"a":"b"},"Count":2})", {.Count = 2}},
        MismatchCase{"ListForString", R"({"Text":["a"],"Count":2})", {.Count = 2}},
        MismatchCase{"ListForRecord", R"({"Nested":[{"Label":"x"}],"Count":2})", {.Count = 2}},
        MismatchCase{"StringForRecord", R"({"Nested":"x","Count":2})", {.Count = 2}},
        MismatchCase{"WrongElementsAreEmpty", R"({"Names":["a",1,null,"d"],"Bytes":[1,"2",3]})",
                     {.Names = {"a", "", "", "d"}, .Bytes = {1, 0, 3}}},
        MismatchCase{"WrongRecordElementsAreEmpty", R"({"Parts":[5,{"Value":1}]})", {.Parts = {{}, {"", 1}}}}),
    [](const testing::TestParamInfo<MismatchCase>& info) { return std::string(info.param.name); });

// One number is read into three integer types of different width and sign, so a row shows which of
// them accept it.
struct NumberCase {
  const char* name;
  const char* number;
  int count;         // what an int field reads
  char16_t letter;   // what a 16-bit character field reads
  std::uint8_t byte; // what a byte list element reads
};

class JsonReadNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(JsonReadNumbers, IntegerFieldsTakeOnlyWholeNumbersInTheirRange) {
  const std::string n = GetParam().number;
  // For "256" this builds {"Count":256,"Letter":256,"Bytes":[256]}, which reads as 256, 256 and a
  // list holding one 0.
  const Kinds kinds = ReadKinds(R"({"Count":)" + n + R"(,"Letter":)" + n + R"(,"Bytes":[)" + n + "]}");
  EXPECT_EQ(kinds.Count, GetParam().count);
  EXPECT_EQ(kinds.Letter, GetParam().letter);
  EXPECT_EQ(kinds.Bytes, std::vector<std::uint8_t>{GetParam().byte});
}

// Out-of-range values become 0 and do not wrap or saturate: -1 gives a byte of 0, not 255.
// Fractions are not truncated, so 1.5 gives 0 and not 1. The value decides and not the spelling,
// so 5.0 and 7e1 count as whole. The smallest int is written as a subtraction because 2147483648
// alone does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Ranges, JsonReadNumbers,
    testing::Values(NumberCase{"Zero", "0", 0, 0, 0}, NumberCase{"Seventy", "70", 70, u'F', 70}, NumberCase{"ByteMax", "255", 255, 255, 255},
                    NumberCase{"PastByte", "256", 256, 256, 0}, NumberCase{"MinusOne", "-1", -1, 0, 0},
                    NumberCase{"CharMax", "65535", 65535, 65535, 0}, NumberCase{"PastChar", "65536", 65536, 0, 0},
                    NumberCase{"IntMax", "2147483647", 2147483647, 0, 0}, NumberCase{"PastIntMax", "2147483648", 0, 0, 0},
                    NumberCase{"IntMin", "-2147483648", -2147483647 - 1, 0, 0}, NumberCase{"PastIntMin", "-2147483649", 0, 0, 0},
                    NumberCase{"Uint64Max", "18446744073709551615", 0, 0, 0}, NumberCase{"PastUint64", "99999999999999999999999", 0, 0, 0},
                    NumberCase{"Fraction", "1.5", 0, 0, 0}, NumberCase{"NegativeFraction", "-0.5", 0, 0, 0}, NumberCase{"WholeWithFraction", "5.0", 5, 5, 5},
                    NumberCase{"WholeWithExponent", "7e1", 70, u'F', 70}, NumberCase{"Huge", "1e300", 0, 0, 0}),
    [](const testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

TEST(JsonRead, FloatingPointFieldsTakeAnyNumberThatFits) {
  EXPECT_EQ(ReadKinds(R"({"Ratio":3,"Precise":-2.5e-3})"), (Kinds{.Ratio = 3.0f, .Precise = -2.5e-3}));
  // 1e300 is too large for the float field, which becomes 0, but fits the double beside it.
  EXPECT_EQ(ReadKinds(R"({"Ratio":1e300,"Precise":1e300})"), (Kinds{.Precise = 1e300}));
}

TEST(JsonRead, UnicodeEscapesBecomeUtf8) {
  EXPECT_EQ(ReadKinds(R"({"Text":"\u0041\u00e9\u0633\ud83d\ude00\n\"\\\/"})").Text,
            "A\xC3\xA9\xD8\xB3\xF0\x9F\x98\x80\n\"\\/");
}

TEST(JsonRead, RawUtf8AndEscapedControlCharactersReadBackByteExact) {
  // The literal has 14 bytes before its closing zero, so a length of 15 takes that zero in as
  // well. A zero byte must therefore survive the round trip along with the other control
  // characters.
  Part part{std::string("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \x01\x1f\"\\\t", 15), 1};
  EXPECT_EQ(json::Read<Part>(json::Write(part)).record, part);
}

TEST(JsonRead, AbsentTextGivesNoRecordAndNoError) {
  // A bare null counts as absent, just like empty or blank text. The empty error is what tells
  // these from malformed text.
  for (const char* text : {"", " ", "\t\r\n ", "null", "  null\n"}) {
    const auto result = json::Read<Kinds>(text);
    EXPECT_FALSE(result.record.has_value()) << '"' << text << '"';
    EXPECT_EQ(result.error, "") << '"' << text << '"';
  }
}

TEST(JsonRead, MalformedTextGivesNoRecordAndAnError) {
  // Besides broken structure, the list covers leniencies that some parsers allow, such as
  // comments, trailing commas, single quotes and unquoted keys. It also has a lone surrogate
  // escape and a raw line break inside a string.
  for (const char* text : {R"({"Text":})", R"({"Text":"a")", R"({"Text":"a"}x)", R"({'Text':"a"})",
                           R"({"Count":01})", R"({"Count":1,})", R"({"Count":1}/*c*/)", R"({Count:1})",
                           R"({"Text":"a\q"})", R"({"Text":"\ud800"})", "nul", "{\"Text\":\"a\nb\"}",
                           R"({"Count":+1})", R"({"Count":NaN})", R"({"Count":.5})"}) {
    const auto result = json::Read<Kinds>(text);
    EXPECT_FALSE(result.record.has_value()) << text;
    EXPECT_NE(result.error.find("malformed JSON"), std::string::npos) << text << " -> " << result.error;
  }
}

TEST(JsonRead, RootThatIsNotAnObjectGivesAnError) {
  // These are all well-formed, so the message differs from the malformed case. An array holding
  // one object is not unwrapped.
  for (const char* text : {"5", "\"x\"", "[]", "true", "[{}]"}) {
    const auto result = json::Read<Kinds>(text);
    EXPECT_FALSE(result.record.has_value()) << text;
    EXPECT_EQ(result.error, "the text is not a JSON object") << text;
  }
}

TEST(JsonRead, ReadOrNoneGivesTheRecordOrNothing) {
  EXPECT_EQ(json::ReadOrNone<Part>(R"({"Label":"x","Value":2})"), (Part{"x", 2}));
  // The reason is dropped here: malformed and absent text give the same empty result. A caller
  // that must tell them apart needs Read.
  EXPECT_EQ(json::ReadOrNone<Part>("{"), std::nullopt);
  EXPECT_EQ(json::ReadOrNone<Part>(""), std::nullopt);
}

TEST(JsonValidate, AcceptsAnyWellFormedValue) {
  // Unlike Read, Validate accepts any kind of value at the root.
  for (const char* text : {"null", "0", "-1.5e3", "\"\"", "[]", "{}", R"({"a":[1,{"b":null}],"c":"\u00e9"})",
                           " [ 1 , 2 ] "}) {
    EXPECT_EQ(json::Validate(text), "") << text;
  }
}

TEST(JsonValidate, RejectsMalformedTextWithAReason) {
  // Empty and blank texts are errors here, although Read reports them as absent without one.
  for (const char* text : {"", " ", "[1,]", "{\"a\"}", "[1] [2]", "\"\xFF\""}) {
    EXPECT_NE(json::Validate(text), "") << text;
  }
}

}  // namespace
}  // namespace json_test
