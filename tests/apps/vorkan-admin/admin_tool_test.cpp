// vorkan-admin's pieces without a server: the admin key file, the gift
// document of a code, the pattern count over an export, the export file.

#include "apps/vorkan-admin/admin_tool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/temp_folder.h"

namespace {

using Folder = test_support::TempFolder;

// Spaces, carriage returns and line feeds go from both ends, while spaces between the words of a
// key stay part of it.
TEST(AdminKeyFile, KeyIsTrimmedLikeTheServerReadsIt) {
  Folder f;
  std::string error;
  EXPECT_EQ(admin::ReadAdminKeyFile(f.Write("k", "  key-0123456789abcdef\r\n\n"), &error),
            std::optional<std::string>("key-0123456789abcdef"));
  EXPECT_EQ(admin::ReadAdminKeyFile(f.Write("inner", "a key with spaces inside\n"), &error),
            std::optional<std::string>("a key with spaces inside"));
}

TEST(AdminKeyFile, RefusalsNameTheFileButNeverTheKey) {
  Folder f;
  struct Case {
    std::filesystem::path file;
    const char* says;
  };
  // The blank file is reported as empty, not as too short, so trimming comes before the length
  // test. "shortsecret" has 11 characters, under the minimum of 16.
  for (const Case& c : {Case{f.path() / "missing", "cannot read"}, Case{f.Write("empty", " \n\t"), "is empty"},
                        Case{f.Write("short", "shortsecret\n"), "shorter than 16"},
                        Case{f.Write("big", std::string(5000, 'k')), "too large"}}) {
    std::string error;
    EXPECT_FALSE(admin::ReadAdminKeyFile(c.file, &error)) << c.file;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_NE(error.find(c.file.string()), std::string::npos) << error;
    // This bites in the short-key case, where the file's content could slip into the message; the
    // other files never hold that text.
    EXPECT_EQ(error.find("shortsecret"), std::string::npos) << error;
  }
}

TEST(GiftDocument, CodeKeyIsLowerCasedAndTheRecordHasEveryField) {
  admin::GiftSeed seed;
  // The accented capitals lie outside ASCII, so a byte-wise ASCII lower-casing would leave them as
  // they are and give the wrong document key.
  seed.code = "ÉTÉ-Boat";
  seed.card_id = "VORKAN-GIFT-3";
  seed.members = 7;
  seed.as_test = {"qa"};
  std::string error;
  auto doc = admin::GiftDocumentFor(seed, &error);
  ASSERT_TRUE(doc) << error;
  EXPECT_EQ(doc->key, "été-boat");
  EXPECT_EQ(doc->path, "GiftsID/été-boat");
  // The JSON is compared as text, so the order of the fields counts as well as their values. The
  // test never sets a limit, and the record still spells out "Limited":false.
  EXPECT_EQ(doc->json, R"({"ID":"VORKAN-GIFT-3","Limited":false,"Members":7,"AsTest":["qa"]})");
}

TEST(GiftDocument, RefusesWhatCannotBeRedeemed) {
  struct Case {
    const char* code;
    const char* card_id;
    bool any_card_id;
    const char* says;
  };
  // The second row sets any_card_id and is refused all the same: the flag does not excuse an empty
  // card ID. The last row differs from a known ID only in its letter case, so the lookup is
  // case-sensitive.
  for (const Case& c : {Case{"", "VORKAN-GIFT-1", false, "code is empty"},
                        Case{"a", "", true, "card ID is empty"},
                        Case{"gift.1", "VORKAN-GIFT-1", false, "cannot name a document"},
                        Case{"a/b", "VORKAN-GIFT-1", false, "cannot name a document"},
                        Case{"tab\there", "VORKAN-GIFT-1", false, "cannot name a document"},
                        Case{"a", "vorkan-gift-1", false, "knows no card ID"}}) {
    admin::GiftSeed seed;
    seed.code = c.code;
    seed.card_id = c.card_id;
    seed.any_card_id = c.any_card_id;
    std::string error;
    EXPECT_FALSE(admin::GiftDocumentFor(seed, &error)) << c.code;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  // The counterpart of the last row above: with any_card_id set, an ID outside the known ones
  // passes. The null error pointer shows that a caller may leave the message out.
  admin::GiftSeed unknown;
  unknown.code = "a";
  unknown.card_id = "SOMETHING-ELSE";
  unknown.any_card_id = true;
  EXPECT_TRUE(admin::GiftDocumentFor(unknown, nullptr));
}

TEST(CountPattern, CountsOccurrencesAndTheRecordsHoldingThem) {
  const std::string export_text =
      R"({"a":{"Gender":77,"Fish":77},"b":{"Gender":70,"Fish":1770},"c":{"Gender":77,"Fish":5}})";
  struct Case {
    const char* pattern;
    long long matches, records_matching;
  };
  // The bare "77" matches inside longer numbers too: twice in a, once in b within 1770 and once in
  // c, which makes 4 matches in 3 records. With the key in the pattern, only a and c are left.
  for (const Case& c : {Case{R"("Gender":77)", 2, 2}, Case{R"("Gender":70)", 1, 1}, Case{"77", 4, 3},
                        Case{"Gender", 3, 3}, Case{"Dimound", 0, 0}}) {
    std::string error;
    auto count = admin::CountPattern(export_text, c.pattern, &error);
    ASSERT_TRUE(count) << error;
    EXPECT_EQ(count->matches, c.matches) << c.pattern;
    EXPECT_EQ(count->records, 3) << c.pattern;
    EXPECT_EQ(count->records_matching, c.records_matching) << c.pattern;
  }
}

TEST(CountPattern, OccurrencesDoNotOverlap) {
  // Seven sevens hold three pairs, at offsets 0, 2 and 4, with one digit left over. Moving on by
  // one character after each match would count 6.
  auto count = admin::CountPattern(R"({"a":"7777777"})", "77", nullptr);
  ASSERT_TRUE(count);
  EXPECT_EQ(count->matches, 3);
  EXPECT_EQ(count->records_matching, 1);
}

TEST(CountPattern, ExportsThatAreNoNodeCountOnlyMatches) {
  // The array has two matches but no keyed records to count, while null is accepted as an export
  // with nothing in it instead of being refused.
  auto array = admin::CountPattern(R"([{"Gender":77},{"Gender":77}])", "77", nullptr);
  ASSERT_TRUE(array);
  EXPECT_EQ(array->matches, 2);
  EXPECT_FALSE(array->records);
  auto null = admin::CountPattern("null", "77", nullptr);
  ASSERT_TRUE(null);
  EXPECT_EQ(null->matches, 0);
  EXPECT_EQ(null->records, 0);
}

TEST(CountPattern, RefusesAnEmptyPatternAndTextThatIsNotJson) {
  std::string error;
  EXPECT_FALSE(admin::CountPattern("{}", "", &error));
  EXPECT_EQ(error, "the pattern is empty");
  // The cut-off text does contain the pattern, so a plain search would find a match; the refusal
  // shows that the export has to parse first.
  EXPECT_FALSE(admin::CountPattern(R"({"a":)", "a", &error));
  EXPECT_EQ(error, "the export is not JSON");
}

TEST(ExportFile, ReplacesTheFileWholeAndOnlyItsOwnerMayReadIt) {
  Folder f;
  // The old text is longer on purpose: writing over it in place without truncating would leave its
  // tail behind the new "{}".
  auto file = f.Write("users.json", "old contents that are longer than the new ones");
  std::string error;
  ASSERT_TRUE(admin::WriteExportFile(file, "{}", &error)) << error;
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{}");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions, where 0600 is read and write for
  // the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
}

TEST(ExportFile, MissingFolderIsAClearError) {
  Folder f;
  std::string error;
  // Parent folders are not created on the way; a wrong path ends in an error.
  EXPECT_FALSE(admin::WriteExportFile(f.path() / "no" / "such" / "users.json", "{}", &error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

TEST(AdStats, OneLinePerUnitAndFormatOrNoneCounted) {
  std::string error;
  auto lines = admin::AdStatsLines(
      R"({"units":[{"unit":"u1","format":"rewarded","request":3,"fill":2,"no_fill":1,"impression":2,"click":1,)"
      R"("close":2,"reward":1,"reward_amount":10}]})",
      &error);
  ASSERT_TRUE(lines) << error;
  EXPECT_EQ(*lines, std::vector<std::string>{"ok ads unit=u1 format=rewarded request=3 fill=2 no_fill=1 impression=2 "
                                             "click=1 close=2 reward=1 reward_amount=10"});
  // No units still gives one line, so the output is never blank on success.
  EXPECT_EQ(*admin::AdStatsLines(R"({"units":[]})", &error), std::vector<std::string>{"ok ads units=0"});
  EXPECT_FALSE(admin::AdStatsLines("<html>", &error));
  EXPECT_FALSE(error.empty());
}

TEST(MemberCount, CountsTheMembersOfAnObjectOnly) {
  // Only top-level members count, and text that is no object gives 0 instead of an error, so 0
  // alone does not tell an empty object from bad input.
  EXPECT_EQ(admin::MemberCount(R"({"a":{},"b":{}})"), 2);
  EXPECT_EQ(admin::MemberCount("{}"), 0);
  EXPECT_EQ(admin::MemberCount("[1,2]"), 0);
  EXPECT_EQ(admin::MemberCount("not json"), 0);
}

}  // namespace
