// Hostile documents: each must end promptly with an error or empty values.
#include <gtest/gtest.h>

#include <string>

#include "platform/json/json.h"
#include "tests/platform/json/sample_records.h"

namespace json_test {
namespace {

// "[0,0,...,0]" with count entries.
std::string ArrayOfZeros(std::size_t count) {
  // The length is count digits, count - 1 commas and two brackets. For 3 entries that is 7
  // characters, with zeros at odd positions and commas at 2 and 4. The count must be at least 1,
  // since with 0 both brackets would fall on the same character.
  std::string text(2 * count + 1, '0');
  text.front() = '[';
  for (std::size_t i = 2; i < 2 * count; i += 2) text[i] = ',';
  text.back() = ']';
  return text;
}

// Wraps a single 0 in `depth` layers: a depth of 2 with square brackets gives "[[0]]".
std::string Nested(std::size_t depth, std::string_view open, std::string_view close) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += "0";
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(JsonHostileInput, TenMillionEntryArrayIsRefusedByTheValueLimit) {
  const std::string entries = ArrayOfZeros(10'000'000);
  const auto result = json::Read<ByteList>("{\"Bytes\":" + entries + "}");
  EXPECT_FALSE(result.record.has_value());
  EXPECT_EQ(result.error, "more than 1048576 values");
  // Validate builds no record, yet it stops at the same limit.
  EXPECT_EQ(json::Validate(entries), "more than 1048576 values");  // values that are skipped count too
}

TEST(JsonHostileInput, ValueLimitCountsEveryValueIncludingTheRecord) {
  const std::string text = "{\"Bytes\":" + ArrayOfZeros(98) + "}";  // 1 + 1 + 98 values
  EXPECT_TRUE(json::Read<ByteList>(text, {.max_values = 100}).record.has_value());
  // A limit equal to the number of values passes and one below it fails, so the limit is the
  // highest count allowed.
  EXPECT_FALSE(json::Read<ByteList>(text, {.max_values = 99}).record.has_value());
  EXPECT_EQ(json::Read<ByteList>(text).record->Bytes.size(), 98u);
}

TEST(JsonHostileInput, DeepNestingIsRefusedByTheDepthLimit) {
  // The nesting sits under a skipped key, a known record field and a list. The last text never
  // closes its brackets, so reporting depth rather than malformed text means the reader stops on
  // the way in.
  for (const std::string& text : {Nested(10'000, "{\"a\":", "}"), Nested(10'000, "{\"Nested\":", "}"),
                                  "{\"Parts\":" + Nested(10'000, "[", "]") + "}", "{\"a\":" + std::string(100'000, '[')}) {
    const auto result = json::Read<Kinds>(text);
    EXPECT_FALSE(result.record.has_value());
    EXPECT_EQ(result.error, "nesting deeper than 64 levels");
  }
  EXPECT_EQ(json::Validate(Nested(10'000, "[", "]")), "nesting deeper than 64 levels");
}

TEST(JsonHostileInput, DepthLimitIsExact) {
  // The innermost 0 is not a level: 64 brackets around it still pass.
  EXPECT_EQ(json::Validate(Nested(64, "[", "]")), "");
  EXPECT_EQ(json::Validate(Nested(65, "[", "]")), "nesting deeper than 64 levels");
  EXPECT_EQ(json::Validate(Nested(3, "[", "]"), {.max_depth = 2}), "nesting deeper than 2 levels");
}

TEST(JsonHostileInput, InvalidUtf8IsAnError) {
  // In order: a byte that UTF-8 never uses, a lone continuation byte, a lead byte with nothing
  // after it, an overlong form, an encoded surrogate and a value past U+10FFFF. The last two place
  // the bad byte in a key and after the closing brace.
  for (const char* text : {"{\"Text\":\"\xFF\"}", "{\"Text\":\"\x80\"}", "{\"Text\":\"\xD8\"}",
                           "{\"Text\":\"\xC0\xAF\"}", "{\"Text\":\"\xED\xA0\x80\"}", "{\"Text\":\"\xF4\x90\x80\x80\"}",
                           "{\"\xFF\":1}", "{\"Count\":1}\xFF"}) {
    const auto result = json::Read<Kinds>(text);
    EXPECT_FALSE(result.record.has_value()) << text;
    EXPECT_NE(result.error, "") << text;
    // The message must not echo the raw bytes. The cast matters where char is signed, since 0xFF
    // would be negative there and pass the comparison.
    for (char c : result.error) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << result.error;
  }
}

TEST(JsonHostileInput, EveryTruncationOfARecordIsAnErrorOrAbsent) {
  const std::string text = json::Write(FilledKinds());
  for (std::size_t length = 0; length < text.size(); ++length) {
    const auto result = json::Read<Kinds>(std::string_view(text).substr(0, length));
    EXPECT_FALSE(result.record.has_value()) << length;
    // Only the empty prefix counts as absent. The root object closes with its last character, so
    // each other prefix is malformed.
    EXPECT_EQ(result.error.empty(), length == 0) << length;
  }
}

TEST(JsonHostileInput, HugeNumbersGiveEmptyValuesOrAnError) {
  const std::string digits(10'000, '9');
  const auto whole = json::Read<Kinds>("{\"Count\":" + digits + ",\"Text\":\"t\"}");
  EXPECT_NE(whole.error, "");  // beyond every floating-point range
  const auto big = json::Read<Kinds>("{\"Count\":1e308,\"Letter\":-1e308,\"Bytes\":[1e20],\"Text\":\"t\"}");
  // 1e308 fits a double but not the integer fields, so they become zero and reading goes on to
  // Text. The oversized list element stays in place as 0.
  EXPECT_EQ(big.record, (Kinds{.Text = "t", .Bytes = {0}}));
  // 1e400 does not fit even a double, and that fails the whole document instead of leaving one
  // field empty.
  EXPECT_NE(json::Read<Kinds>("{\"Precise\":1e400}").error, "");
}

TEST(JsonHostileInput, LongStringsAndManyKeysAreReadInFull) {
  const std::string long_text(1'000'000, 'x');
  EXPECT_EQ(json::Read<Kinds>("{\"Text\":\"" + long_text + "\"}").record->Text, long_text);
  std::string many_keys = "{";
  for (int i = 0; i < 10'000; ++i) many_keys += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // The known key comes after 10,000 unknown ones and must still be found. The total stays far
  // below the default value limit.
  many_keys += "\"Count\":5}";
  EXPECT_EQ(json::Read<Kinds>(many_keys).record, Kinds{.Count = 5});
}

}  // namespace
}  // namespace json_test
