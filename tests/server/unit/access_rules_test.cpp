/*
 * Checks who may read and write which stored documents, and how a write to another player's
 * profile is merged. Table cases map caller, path and deletion to a write rule; the merge tests
 * then cover what a foreign merge lets through. Most of them start from one stored profile, build
 * a proposed copy with some members changed, and compare the merged text byte for byte with an
 * expected text cut together from the stored one. The last test covers how consent to a friendship
 * is read from the writer's own profile, which the merge takes as an argument.
 */
#include "server/store/access_rules.h"

#include <gtest/gtest.h>

#include <cctype>
#include <nlohmann/json.hpp>

namespace vorkan::server {
namespace {

DocPath path(std::initializer_list<std::string> segments) { return DocPath{segments}; }

// A caller is an admin flag and a uid. The uid "owner" is also the document id in most paths
// below, which is what makes this caller the owner.
const Caller kOwner{false, "owner"};
const Caller kOther{false, "other"};
const Caller kAdmin{true, ""};

TEST(AccessRules, ReadsOfTheFourCollectionsNeedOnlyASignedInPlayer) {
  for (const char* collection : {"User", "UIDs", "ProfileImage", "GiftsID"}) {
    EXPECT_TRUE(may_read(kOther, path({collection, "owner"}))) << collection;
    // Only a path of exactly collection and document is readable for players; the collection as a
    // whole and anything below a document are not.
    EXPECT_FALSE(may_read(kOther, path({collection}))) << collection;
    EXPECT_FALSE(may_read(kOther, path({collection, "owner", "Fish"}))) << collection;
  }
  EXPECT_FALSE(may_read(kOther, path({"Secrets", "x"})));
  // An admin is bound neither to the path's depth nor to the four collections.
  EXPECT_TRUE(may_read(kAdmin, path({"User"})));
  EXPECT_TRUE(may_read(kAdmin, path({"Anything", "at", "all"})));
}

struct WriteCase {
  Caller caller;
  std::vector<std::string> segments;
  bool is_null;
  WriteRule expected;
};

const char* rule_name(WriteRule rule) {
  // There is no default case, so compilers that check switches can point out a rule added later.
  // The return below serves values outside the enum.
  switch (rule) {
    case WriteRule::Replace: return "Replace";
    case WriteRule::CreateOnce: return "CreateOnce";
    case WriteRule::ForeignMerge: return "ForeignMerge";
    case WriteRule::Forbidden: return "Forbidden";
  }
  return "Unknown";
}

// "Other_Deletes_User_owner_Forbidden": who, what, where, and the rule expected.
std::string describe(const WriteCase& c) {
  // The owner is told by uid, and any other caller who is no admin counts as "Other".
  std::string name = c.caller.admin ? "Admin" : c.caller.uid == "owner" ? "Owner" : "Other";
  name += c.is_null ? "_Deletes" : "_Writes";
  for (const auto& segment : c.segments) {
    name += '_';
    // GoogleTest allows only letters, digits and underscores in these names, so other characters
    // become underscores. The cast is needed because isalnum is undefined for negative char
    // values.
    for (char ch : segment) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  }
  return name + "_" + rule_name(c.expected);
}

std::string write_case_name(const ::testing::TestParamInfo<WriteCase>& info) { return describe(info.param); }

// GoogleTest finds this through the namespace of WriteCase and prints the description when a case
// fails, so it has to stay beside the type.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << describe(c); }

class WriteRuleTable : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteRuleTable, DecidesHowAWriteIsCarriedOut) {
  const auto& c = GetParam();
  EXPECT_EQ(write_rule(c.caller, DocPath{c.segments}, c.is_null), c.expected);
}

// Names are built from each case's content and must be unique, so two equal rows cannot stand
// here. Reading the table: a player may create a UIDs entry once but not delete it, while an admin
// may, and only a write to another's User document is merged.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteRuleTable,
    ::testing::Values(WriteCase{kOwner, {"User", "owner"}, false, WriteRule::Replace},
                      WriteCase{kOwner, {"User", "owner"}, true, WriteRule::Replace},
                      WriteCase{kOther, {"User", "owner"}, false, WriteRule::ForeignMerge},
                      WriteCase{kOther, {"User", "owner"}, true, WriteRule::Forbidden},
                      WriteCase{kOwner, {"User", "owner", "Fish"}, false, WriteRule::Forbidden},
                      WriteCase{kOwner, {"UIDs", "0123456789"}, false, WriteRule::CreateOnce},
                      WriteCase{kOwner, {"UIDs", "0123456789"}, true, WriteRule::Forbidden},
                      WriteCase{kOwner, {"ProfileImage", "owner"}, false, WriteRule::Replace},
                      WriteCase{kOther, {"ProfileImage", "owner"}, false, WriteRule::Forbidden},
                      WriteCase{kOwner, {"GiftsID", "code"}, false, WriteRule::Forbidden},
                      WriteCase{kAdmin, {"GiftsID", "code"}, false, WriteRule::Replace},
                      WriteCase{kAdmin, {"UIDs", "0123456789"}, true, WriteRule::Replace},
                      WriteCase{kOwner, {"Other", "owner"}, false, WriteRule::Forbidden}),
    write_case_name);

TEST(ShortIdEntry, MustNameTheWriter) {
  EXPECT_TRUE(is_own_short_id_entry(R"({"OrignalID":"owner"})", "owner"));
  // The entry must be an object whose "OrignalID" is a string equal to the writer's uid. Another
  // uid, a number, a missing member and a bare string each fail. The key is spelled as in the
  // stored data and must not be corrected here alone.
  EXPECT_FALSE(is_own_short_id_entry(R"({"OrignalID":"other"})", "owner"));
  EXPECT_FALSE(is_own_short_id_entry(R"({"OrignalID":7})", "owner"));
  EXPECT_FALSE(is_own_short_id_entry(R"({})", "owner"));
  EXPECT_FALSE(is_own_short_id_entry(R"("owner")", "owner"));
}

// A stored profile with a value whose bytes a re-serialisation would change.
const std::string kStored =
    R"({"ID":"owner","uID":"0123456789","Name":"Ali","Email":"a@b.c","IsThereAvatar":true,"Avatar":2,)"
    R"("AccountType":"Vorkan","Gender":77,"Country":3,"Level":1,"Fish":250,"Diamond":5,"Emerald":0,)"
    R"("Purchases":["18"],"FriendsRequsts":["x"],"Friends":[],"NumberOfWins":0,"ProbabilityOfWin":0.50,)"
    R"("Wins":0,"Lose":0,"InvitePlayers":{"ID":"","InviteTime":""},"Gifts":[]})";

nlohmann::ordered_json stored_with(std::initializer_list<std::pair<const char*, nlohmann::ordered_json>> changes) {
  // The ordered type keeps the members in their stored order. Dumping the result writes numbers
  // anew, so 0.50 becomes 0.5: a proposed copy differs from the stored text even where no value
  // changed.
  auto j = nlohmann::ordered_json::parse(kStored);
  for (const auto& [k, v] : changes) j[k] = v;
  return j;
}

// Replaces one member's value by cutting the text, so that all other bytes stay as they were. The
// member must be present, and its old value must have no commas or brackets inside strings, since
// quotes are not tracked.
std::string expected_text(const std::string& from, const std::string& member, const std::string& value) {
  auto start = from.find("\"" + member + "\":");
  // The value starts after the name, its two quotes and the colon: for Fish that is 4 + 3 = 7
  // characters further on.
  auto value_start = start + member.size() + 3;
  auto end = value_start;
  int depth = 0;
  for (; end < from.size(); ++end) {
    char c = from[end];
    if (c == '[' || c == '{') ++depth;
    if (c == ']' || c == '}') {
      // A closing bracket at depth 0 belongs to the enclosing object, so the value was its last
      // member, as with Gifts.
      if (depth == 0) break;
      --depth;
    }
    // Commas inside a list or object do not end the value. For ["a","b"] the depth is 1 at the
    // inner comma and 0 again at the one that follows the list.
    if (c == ',' && depth == 0) break;
  }
  return from.substr(0, value_start) + value + from.substr(end);
}

TEST(ForeignMerge, FriendRequestIsAppliedWhileOtherChangesAreIgnored) {
  // Two changes at once: the writer's own request, which is permitted, and a Fish value, which is
  // not. The second is dropped without refusing the first.
  auto proposed = stored_with({{"FriendsRequsts", {"x", "other"}}, {"Fish", 999999}});
  auto result = merge_foreign_write(kStored, proposed.dump(), "other");
  ASSERT_EQ(result.kind, MergeResult::Applied);
  EXPECT_EQ(result.document, expected_text(kStored, "FriendsRequsts", R"(["x","other"])"));
  EXPECT_NE(result.document.find(R"("Fish":250)"), std::string::npos);
  // Parsing and dumping the profile would shorten this to 0.5, so the merge has to leave the text
  // of untouched members alone.
  EXPECT_NE(result.document.find(R"("ProbabilityOfWin":0.50)"), std::string::npos);
}

TEST(ForeignMerge, OwnUidCountDecidesAddsAndRemovals) {
  std::string stored = expected_text(kStored, "Friends", R"(["a","other","b","other"])");
  // The stored list holds the writer twice and the proposed one once, so one entry goes. The
  // expected result shows that it is the first, and that "a" and "b" stay.
  auto remove_one = stored_with({{"Friends", {"a", "b", "other"}}});
  auto r1 = merge_foreign_write(stored, remove_one.dump(), "other");
  ASSERT_EQ(r1.kind, MergeResult::Applied);
  EXPECT_EQ(r1.document, expected_text(kStored, "Friends", R"(["a","b","other"])"));

  // Now three entries stand against two, so one is appended at the end. Adding to Friends needs
  // consent, hence Asked; the removal above did without it.
  auto duplicate = stored_with({{"Friends", {"a", "other", "b", "other", "other"}}});
  auto r2 = merge_foreign_write(stored, duplicate.dump(), "other", {}, FriendConsent::Asked);
  ASSERT_EQ(r2.kind, MergeResult::Applied);
  EXPECT_EQ(r2.document, expected_text(kStored, "Friends", R"(["a","other","b","other","other"])"));
}

TEST(ForeignMerge, OtherPlayersEntriesInAStaleCopyAreKeptAsStored) {
  // The writer's copy predates "x" and carries an entry "gone" that was removed since.
  auto proposed = stored_with({{"FriendsRequsts", {"gone", "third", "other"}}});
  auto result = merge_foreign_write(kStored, proposed.dump(), "other");
  ASSERT_EQ(result.kind, MergeResult::Applied);
  // Only the writer's count matters: 0 stored and 1 proposed, so "other" is appended. The stored
  // "x" stays, and neither "gone" nor "third" gets in.
  EXPECT_EQ(result.document, expected_text(kStored, "FriendsRequsts", R"(["x","other"])"));
}

TEST(ForeignMerge, InvitationOnlyFromTheWriter) {
  auto invite = stored_with({{"InvitePlayers", {{"ID", "other"}, {"InviteTime", "2026-12-23T12:11:06"}}}});
  auto applied = merge_foreign_write(kStored, invite.dump(), "other");
  ASSERT_EQ(applied.kind, MergeResult::Applied);
  EXPECT_EQ(applied.document,
            expected_text(kStored, "InvitePlayers", R"({"ID":"other","InviteTime":"2026-12-23T12:11:06"})"));

  // An invitation must carry the writer's own uid; one in a third player's name is refused.
  auto forged = stored_with({{"InvitePlayers", {{"ID", "third"}, {"InviteTime", "2026-12-23T12:11:06"}}}});
  EXPECT_EQ(merge_foreign_write(kStored, forged.dump(), "other").kind, MergeResult::Forbidden);

  auto withdraw = nlohmann::ordered_json::parse(applied.document);
  // The writer takes back its own invitation by blanking both members. The result must equal the
  // first profile byte for byte, so two merges in a row have left everything else untouched.
  withdraw["InvitePlayers"] = {{"ID", ""}, {"InviteTime", ""}};
  auto withdrawn = merge_foreign_write(applied.document, withdraw.dump(), "other");
  ASSERT_EQ(withdrawn.kind, MergeResult::Applied);
  EXPECT_EQ(withdrawn.document, kStored);
}

TEST(ForeignMerge, WritersEntriesAndGrowthAreBounded) {
  // Allows two entries of the writer and 20 more bytes. Each added ,"other" is 8 bytes, so two of
  // them take 16 and pass both bounds.
  const ForeignWriteLimits limits{.own_entries_per_list = 2, .max_record_bytes = kStored.size() + 20};
  const auto requests = [](int copies) {
    nlohmann::ordered_json list = {"x"};
    for (int i = 0; i < copies; ++i) list.push_back("other");
    return stored_with({{"FriendsRequsts", list}}).dump();
  };
  EXPECT_EQ(merge_foreign_write(kStored, requests(2), "other", limits).kind, MergeResult::Applied);
  EXPECT_EQ(merge_foreign_write(kStored, requests(3), "other", limits).kind, MergeResult::Forbidden);
  EXPECT_EQ(merge_foreign_write(kStored, requests(30000), "other", limits).kind, MergeResult::Forbidden);
  // Stored before the limit: removing some is allowed, adding is not.
  const std::string crowded = expected_text(kStored, "FriendsRequsts", R"(["x","other","other","other"])");
  // The crowded profile holds three entries, above the limit of two. Going from 3 to 1 is allowed
  // because the count falls, while 4 would raise it further.
  EXPECT_EQ(merge_foreign_write(crowded, requests(1), "other", limits).kind, MergeResult::Applied);
  EXPECT_EQ(merge_foreign_write(crowded, requests(4), "other", limits).kind, MergeResult::Forbidden);

  // Growth: an invitation whose time makes the profile too long is refused,
  // as is any growth of a profile already past the limit; shrinking is not.
  const auto invite = [](const std::string& time) {
    return stored_with({{"InvitePlayers", {{"ID", "other"}, {"InviteTime", time}}}}).dump();
  };
  // Writes "other" and "12:00" into two blank strings, 10 bytes more and within the 20; the next
  // one adds 105.
  EXPECT_EQ(merge_foreign_write(kStored, invite("12:00"), "other", limits).kind, MergeResult::Applied);
  EXPECT_EQ(merge_foreign_write(kStored, invite(std::string(100, '1')), "other", limits).kind, MergeResult::Forbidden);
  // Four entries are allowed here, so only the size decides. The stored profile is already longer
  // than 100 bytes: one more entry is refused, but going from three entries to two is accepted.
  const ForeignWriteLimits tight{.own_entries_per_list = 4, .max_record_bytes = 100};
  EXPECT_EQ(merge_foreign_write(kStored, requests(1), "other", tight).kind, MergeResult::Forbidden);
  EXPECT_EQ(merge_foreign_write(crowded, requests(2), "other", tight).kind, MergeResult::Applied);
}

TEST(ForeignMerge, RefusesWritesWithoutAPermittedChange) {
  // With no permitted change beside it, a foreign change is refused instead of silently dropped.
  EXPECT_EQ(merge_foreign_write(kStored, stored_with({{"Fish", 1}}).dump(), "other").kind, MergeResult::Forbidden);
  EXPECT_EQ(merge_foreign_write(kStored, stored_with({{"Friends", {"third"}}}).dump(), "other").kind,
            MergeResult::Forbidden);
  // An identical copy asks for nothing, so it is reported as Unchanged and not as Forbidden.
  EXPECT_EQ(merge_foreign_write(kStored, kStored, "other").kind, MergeResult::Unchanged);
}

TEST(ForeignMerge, RefusesMalformedInput) {
  // Neither valid JSON that is no object nor text that does not parse may throw; both are plain
  // refusals.
  EXPECT_EQ(merge_foreign_write(kStored, "[1]", "other").kind, MergeResult::Forbidden);
  EXPECT_EQ(merge_foreign_write(kStored, "{", "other").kind, MergeResult::Forbidden);
  // The stored side is checked as well: a stored null is no profile to merge into.
  EXPECT_EQ(merge_foreign_write("null", stored_with({}).dump(), "other").kind, MergeResult::Forbidden);
  EXPECT_EQ(merge_foreign_write(kStored, stored_with({{"Friends", "other"}}).dump(), "other").kind,
            MergeResult::Forbidden);
  // One entry that is no string spoils the whole list, even with the writer's own uid beside it.
  EXPECT_EQ(merge_foreign_write(kStored, stored_with({{"Friends", {1, "other"}}}).dump(), "other").kind,
            MergeResult::Forbidden);
  EXPECT_EQ(merge_foreign_write(kStored, stored_with({{"InvitePlayers", "other"}}).dump(), "other").kind,
            MergeResult::Forbidden);
}

TEST(ForeignMerge, AddsAMissingListAtTheEnd) {
  const std::string stored = R"({"ID":"owner","Fish":3})";
  auto result =
      merge_foreign_write(stored, R"({"ID":"owner","Fish":3,"Friends":["other"]})", "other", {}, FriendConsent::Asked);
  ASSERT_EQ(result.kind, MergeResult::Applied);
  EXPECT_EQ(result.document, R"({"ID":"owner","Fish":3,"Friends":["other"]})");
}

TEST(ForeignMerge, OnlyAnAskedWriterAddsItselfToFriends) {
  // Here the writer is already a friend, which is the starting point for a second entry, a
  // withdrawal and an unchanged list.
  const std::string befriended = expected_text(kStored, "Friends", R"(["other"])");
  struct Case {
    const char* what;
    std::string stored;
    nlohmann::ordered_json friends;
    FriendConsent consent;
    MergeResult::Kind expected;
  };
  // Consent matters only when the writer's count in Friends rises: from 0 to 1 or from 1 to 2
  // needs Asked, while 1 to 0 and 1 to 1 do not.
  const Case cases[] = {
      {"added, asked", kStored, {"other"}, FriendConsent::Asked, MergeResult::Applied},
      {"added, not asked", kStored, {"other"}, FriendConsent::NotAsked, MergeResult::Forbidden},
      {"a second entry, not asked", befriended, {"other", "other"}, FriendConsent::NotAsked, MergeResult::Forbidden},
      {"withdrawn, not asked", befriended, nlohmann::ordered_json::array(), FriendConsent::NotAsked,
       MergeResult::Applied},
      {"kept, not asked", befriended, {"other"}, FriendConsent::NotAsked, MergeResult::Unchanged},
  };
  for (const Case& c : cases) {
    // Built from the case's own stored profile, so Friends is the only value that can differ.
    auto proposed = nlohmann::ordered_json::parse(c.stored);
    proposed["Friends"] = c.friends;
    EXPECT_EQ(merge_foreign_write(c.stored, proposed.dump(), "other", {}, c.consent).kind, c.expected) << c.what;
  }
  // A request needs no consent.
  EXPECT_EQ(merge_foreign_write(kStored, stored_with({{"FriendsRequsts", {"x", "other"}}}).dump(), "other").kind,
            MergeResult::Applied);
}

TEST(FriendConsentOf, TheOwnerMustStandInTheWritersRequestsOrFriends) {
  // The profile read here is the writer's. The owner's uid in its requests or friends means that
  // the owner had asked or is a friend already. The same uid in Name, a plain string in place of a
  // list, and a profile that is no object or does not parse all give NotAsked.
  const std::pair<const char*, FriendConsent> cases[] = {
      {R"({"FriendsRequsts":["a","owner"],"Friends":[]})", FriendConsent::Asked},
      {R"({"FriendsRequsts":[],"Friends":["owner"]})", FriendConsent::Asked},
      {R"({"FriendsRequsts":["a"],"Friends":["b"],"Name":"owner"})", FriendConsent::NotAsked},
      {R"({"FriendsRequsts":"owner"})", FriendConsent::NotAsked},
      {R"(["owner"])", FriendConsent::NotAsked},
      {"{", FriendConsent::NotAsked},
  };
  for (const auto& [profile, expected] : cases) EXPECT_EQ(friend_consent(profile, "owner"), expected) << profile;
}

}  // namespace
}  // namespace vorkan::server
