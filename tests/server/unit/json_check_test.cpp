#include "server/store/json_check.h"

#include <gtest/gtest.h>

namespace vorkan::server {
namespace {

// nested(2, "1") gives "[[1]]".
std::string nested(int depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(JsonCheck, AcceptsValuesAndRefusesBrokenText) {
  for (const char* good : {"null", "{}", "[]", "1", "\"x\"", R"({"a":[1,2,{"b":null}]})", " {\"a\":1} "})
    EXPECT_TRUE(is_valid_json(good)) << good;
  for (const char* bad : {"", "{", "}", "{\"a\":}", "[1,]", "nul", "{} {}", "\"\xC0\xAF\"", "{'a':1}"})
    EXPECT_FALSE(is_valid_json(bad)) << bad;
}

// A NUL byte is never part of a JSON text (not even inside a string, where
// control characters must be escaped), so a text with one anywhere is refused
// by both the check and the parser, however valid the bytes before it are.
TEST(JsonCheck, RefusesTextWithANulByteAnywhere) {
  using namespace std::string_literals;
  for (const std::string& bad : {"123\0"s, "{}\0xyz"s, "null\0"s, "\0{}"s, "{\"a\":\"x\0y\"}"s, "[1,\0 2]"s, "{} \0"s}) {
    EXPECT_FALSE(is_valid_json(bad)) << testing::PrintToString(bad);
    EXPECT_FALSE(parse_json(bad)) << testing::PrintToString(bad);
  }
  // An escaped NUL inside a string is a valid text.
  EXPECT_TRUE(is_valid_json(R"({"a":"x\u0000y"})"));
}

TEST(JsonCheck, RefusesNestingPastTheLimit) {
  EXPECT_TRUE(is_valid_json(nested(kMaxJsonDepth)));
  EXPECT_FALSE(is_valid_json(nested(kMaxJsonDepth + 1)));
  EXPECT_FALSE(parse_json(nested(kMaxJsonDepth + 1)));
  // A checker that recursed once per bracket without a limit could exhaust the stack on this
  // input.
  EXPECT_FALSE(is_valid_json(std::string(100000, '[')));
}

TEST(JsonCheck, BracketsInsideStringsDoNotCount) {
  // The real depth is one. The escaped quote must not end the string, or the closing quote would
  // open another.
  std::string deep_string = "[\"" + std::string(2000, '[') + "\\\"" + "\"]";
  EXPECT_TRUE(is_valid_json(deep_string));
}

TEST(JsonCheck, ParseKeepsMemberOrder) {
  auto value = parse_json(R"({"z":1,"a":2})");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->dump(), R"({"z":1,"a":2})");
}

}  // namespace
}  // namespace vorkan::server
