/*
 * Pins down how request addresses are put together and taken apart: bytes are percent-encoded,
 * encoded segments are joined under /db/, and an origin is cut out of a full address. The tests
 * compare plain strings and share no state.
 */
#include "platform/cloud/url.h"

#include <gtest/gtest.h>

namespace cloud_test {

namespace {

TEST(PercentEncodeTest, KeepsUnreservedAndEncodesEveryOtherByte) {
  struct Case {
    std::string in, out;
  };
  // The case with a zero byte gives its length, because a std::string made from the bare literal
  // would stop at that byte and be empty.
  const Case cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"a/b", "a%2Fb"},
      {"?#&=+%", "%3F%23%26%3D%2B%25"},
      {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "%D8%B3%D9%84%D8%A7%D9%85"},  // Arabic, UTF-8 bytes
      {std::string("\x00\x7F", 2), "%00%7F"},
      {"..", ".."},
  };
  for (const auto& c : cases) EXPECT_EQ(cloud::PercentEncode(c.in), c.out) << c.in;
}

TEST(DocumentUrlTest, EncodesEachSegmentAndJoinsWithSlashes) {
  EXPECT_EQ(cloud::DocumentUrl("http://h:1", {"User", "abc"}), "http://h:1/db/User/abc");
  // A slash inside a segment becomes %2F, so "a/b c" stays one segment and is not read as two. The
  // base's own trailing slash is not doubled.
  EXPECT_EQ(cloud::DocumentUrl("http://h:1/", {"GiftsID", "a/b c"}), "http://h:1/db/GiftsID/a%2Fb%20c");
  EXPECT_EQ(cloud::DocumentUrl("http://h:1", {}), "http://h:1/db/");
}

TEST(UrlOriginTest, StopsAtPathQueryOrFragment) {
  EXPECT_EQ(cloud::UrlOrigin("http://127.0.0.1:47400/db/User"), "http://127.0.0.1:47400");
  EXPECT_EQ(cloud::UrlOrigin("https://example.test?x=1"), "https://example.test");
  EXPECT_EQ(cloud::UrlOrigin("http://h:2"), "http://h:2");
}

TEST(JoinUrlTest, DropsTrailingSlashesOfTheBase) {
  EXPECT_EQ(cloud::JoinUrl("http://h//", "/auth/signin"), "http://h/auth/signin");
  EXPECT_EQ(cloud::JoinUrl("http://h", "/healthz"), "http://h/healthz");
}

}  // namespace

}  // namespace cloud_test
