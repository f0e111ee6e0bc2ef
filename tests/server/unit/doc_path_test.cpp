/*
 * Pins down how an encoded document path becomes a list of decoded segments, and which texts are
 * refused on the way. Percent decoding and UTF-8 validation are tested alone first. A table of
 * encoded paths then runs through parse_doc_path, with one named test per row. Two plain tests at
 * the end cover the limit on segments and the key joined from them.
 */
#include "server/store/doc_path.h"
#include "server/http/percent_decode.h"

#include <gtest/gtest.h>

#include <cctype>

namespace vorkan::server {
namespace {

TEST(PercentDecode, DecodesEscapesAndRefusesBrokenOnes) {
  EXPECT_EQ(percent_decode("a%20b%2Fc"), "a b/c");
  EXPECT_EQ(percent_decode("%e2%82%AC"), "\xE2\x82\xAC");
  // A plus sign stays as it is unless the second argument is true, when it stands for a space.
  EXPECT_EQ(percent_decode("a+b"), "a+b");
  EXPECT_EQ(percent_decode("a+b", true), "a b");
  EXPECT_EQ(percent_decode("%"), std::nullopt);
  EXPECT_EQ(percent_decode("%4"), std::nullopt);
  EXPECT_EQ(percent_decode("ab%"), std::nullopt);
  EXPECT_EQ(percent_decode("%zz"), std::nullopt);
}

TEST(Utf8, AcceptsWellFormedAndRefusesMalformed) {
  EXPECT_TRUE(is_valid_utf8("plain"));
  EXPECT_TRUE(is_valid_utf8("\xEF\xBB\xBB"));          // U+FEFB lam-alef presentation form
  EXPECT_TRUE(is_valid_utf8("\xF0\x9F\x98\x80"));      // U+1F600
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));             // overlong '/'
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));         // surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));     // past U+10FFFF
  EXPECT_FALSE(is_valid_utf8("\xE2\x82"));             // cut short
  EXPECT_FALSE(is_valid_utf8("\x80"));
}

struct PathCase {
  const char* encoded;
  bool accepted;
  std::vector<std::string> segments;
};

// "Refuses_User_ac2Eb" for "User/a.b": '/' becomes '_', '%' 'x', other
// punctuation 'c' and its hex code, so every case keeps a distinct name.
std::string describe(const PathCase& c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name = c.accepted ? "Accepts_" : "Refuses_";
  if (!*c.encoded) return name + "empty";
  for (const char* p = c.encoded; *p; ++p) {
    // Without the cast a byte above 0x7F could be a negative char, which std::isalnum must not be
    // given and which would index kHex out of range.
    auto ch = static_cast<unsigned char>(*p);
    if (std::isalnum(ch)) {
      name += static_cast<char>(ch);
    } else if (ch == '/') {
      name += '_';
    } else if (ch == '%') {
      name += 'x';
    } else {
      name += 'c';
      // High digit first: '.' is 0x2E, so the shift gives 2 and the mask gives 14, which is 'E'.
      name += kHex[ch >> 4];
      name += kHex[ch & 15];
    }
  }
  return name;
}

// gtest finds this overload by argument-dependent lookup and prints the encoded text when a case
// fails, not the bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* os) { *os << '"' << c.encoded << '"'; }

class DocPathTable : public ::testing::TestWithParam<PathCase> {};

TEST_P(DocPathTable, ParsesOrRefuses) {
  const auto& c = GetParam();
  auto path = parse_doc_path(c.encoded);
  ASSERT_EQ(path.has_value(), c.accepted) << c.encoded;
  // Refused rows have no segments to compare, so their empty list in the table is never looked at.
  if (path) {
    EXPECT_EQ(path->segments, c.segments);
  }
}

// Characters are judged after decoding: a%2Eb is refused just like a.b. An escaped slash neither
// splits a segment nor becomes part of one; the path is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocPathTable,
    ::testing::Values(PathCase{"User/abc", true, {"User", "abc"}},
                      PathCase{"GiftsID/%EF%BB%BB%EF%BA%8E", true, {"GiftsID", "\xEF\xBB\xBB\xEF\xBA\x8E"}},
                      PathCase{"UIDs/0123456789", true, {"UIDs", "0123456789"}},
                      PathCase{"a%20b", true, {"a b"}},
                      PathCase{"", false, {}}, PathCase{"User/", false, {}}, PathCase{"/User", false, {}},
                      PathCase{"User//x", false, {}}, PathCase{"User/a.b", false, {}},
                      PathCase{"User/a%2Eb", false, {}}, PathCase{"User/a#b", false, {}},
                      PathCase{"User/a%23b", false, {}}, PathCase{"User/a$b", false, {}},
                      PathCase{"User/a[b", false, {}}, PathCase{"User/a]b", false, {}},
                      PathCase{"User/a%2Fb", false, {}}, PathCase{"User/a%00b", false, {}},
                      PathCase{"User/a%1Fb", false, {}}, PathCase{"User/a%7Fb", false, {}},
                      PathCase{"User/%C0%AF", false, {}}, PathCase{"User/%E2%82", false, {}},
                      PathCase{"User/%zz", false, {}}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return describe(info.param); });

TEST(DocPath, AllowsThirtyTwoSegmentsButNotThirtyThree) {
  std::string path = "a";
  // One segment is there already and 31 are added, so the path sits exactly at the limit of 32.
  for (int i = 1; i < 32; ++i) path += "/a";
  auto parsed = parse_doc_path(path);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->segments.size(), 32u);
  EXPECT_FALSE(parse_doc_path(path + "/a"));
}

TEST(DocPath, KeyJoinsDecodedSegments) {
  auto parsed = parse_doc_path("GiftsID/%D8%A7");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->key(), "GiftsID/\xD8\xA7");
}

}  // namespace
}  // namespace vorkan::server
