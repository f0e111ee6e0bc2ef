/*
 * Pins down the text form of a document version and the rules of conditional requests. Versions go
 * through etag_of and back through precondition_of, a table of header pairs checks what
 * precondition_of accepts, and admits is then tested on Precondition values built directly, so
 * that part does not depend on the parsing.
 */
#include "server/store/etag.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "server/store/checksum.h"

namespace vorkan::server {
namespace {

TEST(Etag, IsTheUnsignedVersionInSixteenLowercaseHexDigitsAndReadsBack) {
  // Negative versions check the unsigned form: -1 must become sixteen f digits with no minus sign,
  // and still read back as -1.
  const DocumentVersion versions[] = {0, 1, 0x0123456789abcdefLL, -1, std::numeric_limits<DocumentVersion>::min(),
                                      document_checksum(R"({"Fish":1})")};
  for (DocumentVersion version : versions) {
    const std::string tag = etag_of(version);
    ASSERT_EQ(tag.size(), 18u) << tag;
    EXPECT_EQ(tag.front(), '"');
    EXPECT_EQ(tag.back(), '"');
    EXPECT_EQ(std::stoull(tag.substr(1, 16), nullptr, 16), static_cast<std::uint64_t>(version)) << tag;
    EXPECT_EQ(tag.find_first_of("ABCDEF"), std::string::npos) << tag;
    auto read = precondition_of(tag, std::nullopt);
    ASSERT_TRUE(read) << tag;
    EXPECT_EQ(read->kind, Precondition::Matches);
    EXPECT_EQ(read->version, version);
  }
}

TEST(Etag, PreconditionHeaders) {
  using Headers = std::pair<std::optional<std::string>, std::optional<std::string>>;  // If-Match, If-None-Match
  const std::string tag = etag_of(0x5eed);
  struct Case {
    Headers headers;
    std::optional<Precondition::Kind> kind;  // nullopt: malformed
  };
  // An empty header counts as malformed, while an absent one sets no condition. If-None-Match
  // takes only "*", so a tag that If-Match accepts is refused there, and so is sending both
  // headers.
  const Case cases[] = {
      {{std::nullopt, std::nullopt}, Precondition::None},
      {{"*", std::nullopt}, Precondition::Exists},
      {{" * ", std::nullopt}, Precondition::Exists},
      {{std::nullopt, "*"}, Precondition::Absent},
      {{tag, std::nullopt}, Precondition::Matches},
      {{"", std::nullopt}, std::nullopt},
      {{tag.substr(1, 16), std::nullopt}, std::nullopt},        // unquoted
      {{"\"0000000000005EED\"", std::nullopt}, std::nullopt},   // upper case
      {{"\"000000000005eed\"", std::nullopt}, std::nullopt},    // 15 digits
      {{"\"00000000000005EED\"", std::nullopt}, std::nullopt},  // 17 digits
      {{"\"000000000005eedx\"", std::nullopt}, std::nullopt},
      {{"W/" + tag, std::nullopt}, std::nullopt},
      {{tag + ", " + tag, std::nullopt}, std::nullopt},
      {{"*, " + tag, std::nullopt}, std::nullopt},
      {{std::nullopt, tag}, std::nullopt},
      {{std::nullopt, ""}, std::nullopt},
      {{"*", "*"}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto read = precondition_of(c.headers.first, c.headers.second);
    const std::string label = c.headers.first.value_or("-") + " / " + c.headers.second.value_or("-");
    // Stops on a mismatch, so the kind below is dereferenced only when both sides hold a value.
    ASSERT_EQ(read.has_value(), c.kind.has_value()) << label;
    if (read) EXPECT_EQ(read->kind, *c.kind) << label;
  }
}

TEST(Precondition, AdmitsWhatItStates) {
  const DocumentVersion v = 42;
  struct Case {
    Precondition precondition;
    std::optional<DocumentVersion> stored;
    bool admits;
  };
  // With v at 42, Matches admits a stored 42 but neither 43 nor an empty store; Exists and Absent
  // look only at whether something is stored.
  const Case cases[] = {
      {{Precondition::None}, std::nullopt, true},       {{Precondition::None}, v, true},
      {{Precondition::Matches, v}, v, true},            {{Precondition::Matches, v}, v + 1, false},
      {{Precondition::Matches, v}, std::nullopt, false}, {{Precondition::Exists}, v, true},
      {{Precondition::Exists}, std::nullopt, false},    {{Precondition::Absent}, std::nullopt, true},
      {{Precondition::Absent}, v, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.precondition.admits(c.stored), c.admits)
        << c.precondition.kind << " over " << (c.stored ? std::to_string(*c.stored) : "nothing");
}

}  // namespace
}  // namespace vorkan::server
