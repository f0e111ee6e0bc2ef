// Versions and conditional writes of documents over HTTP: GET answers the
// stored version as ETag, and a PUT with If-Match or If-None-Match is applied
// only while its precondition holds.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/integration/support/http_client.h"
#include "tests/integration/support/marking_writers.h"
#include "tests/integration/support/players.h"
#include "tests/integration/support/server_process.h"

namespace integration_test {
namespace {

constexpr std::string_view kChanged = "The document was changed since it was read.";

std::string if_match(const std::string& tag) { return "If-Match: " + tag; }
const std::string kIfNoneMatchAny = "If-None-Match: *";

// A version no stored document has.
const std::string kOtherTag = "\"0123456789abcdef\"";

class ConditionalWritesTest : public ::testing::Test {
 protected:
  // The ETag of the stored document at path (nullopt when none), checking
  // that GET answers one exactly when something is stored.
  std::optional<std::string> stored_tag(const std::string& path) {
    auto reply = http.get(path, bearer(owner.id_token));
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.body == "null", !reply.header("etag")) << reply.body;
    return reply.header("etag");
  }
  std::string stored_text(const std::string& path) { return http.get(path, bearer(owner.id_token)).body; }

  TempFolder dir;
  ServerProcess server{{.data = dir.path() / "data"}};
  HttpClient http{server.BaseUrl()};
  Player owner = sign_up(http, "owner");
  Player other = sign_up(http, "other");
  const std::string own = "/db/User/" + owner.uid;
};

TEST_F(ConditionalWritesTest, EachPutIsAppliedOnlyWhileItsPreconditionHolds) {
  // Each step's headers are made from the version stored before it.
  struct Step {
    const char* what;
    std::function<std::vector<std::string>(const std::optional<std::string>& tag)> headers;
    std::string body;
    long status;
  };
  const auto none = [](const std::optional<std::string>&) { return std::vector<std::string>{}; };
  const auto matching = [](const std::optional<std::string>& tag) {
    return std::vector<std::string>{if_match(tag.value_or(kOtherTag))};
  };
  const auto other_version = [](const std::optional<std::string>&) {
    return std::vector<std::string>{if_match(kOtherTag)};
  };
  const auto any = [](const std::optional<std::string>&) { return std::vector<std::string>{"If-Match: *"}; };
  const auto absent = [](const std::optional<std::string>&) { return std::vector<std::string>{kIfNoneMatchAny}; };
  const auto fixed = [](std::vector<std::string> lines) {
    return [lines](const std::optional<std::string>&) { return lines; };
  };
  const Step steps[] = {
      {"any, nothing stored", any, R"({"n":1})", 412},
      {"a version, nothing stored", other_version, R"({"n":1})", 412},
      {"absent, nothing stored", absent, R"({"n":1})", 200},
      {"absent, stored", absent, R"({"n":2})", 412},
      {"the stored version", matching, R"({"n":2})", 200},
      {"another version", other_version, R"({"n":3})", 412},
      {"any, stored", any, R"({"n":3})", 200},
      {"the same text again", matching, R"({"n":3})", 200},
      // The change is already made (a retry whose reply was lost): done.
      {"another version, the text already stored", other_version, R"({"n":3})", 200},
      {"absent, the text already stored", absent, R"({"n":3})", 412},
      {"no precondition", none, R"({"n":4})", 200},
      {"malformed If-Match", fixed({"If-Match: 0123456789abcdef"}), R"({"n":5})", 400},
      {"weak If-Match", fixed({"If-Match: W/" + kOtherTag}), R"({"n":5})", 400},
      {"If-None-Match with a version", fixed({"If-None-Match: " + kOtherTag}), R"({"n":5})", 400},
      {"both headers", fixed({"If-Match: *", kIfNoneMatchAny}), R"({"n":5})", 400},
      {"a delete, another version", other_version, "null", 412},
      {"a delete, the stored version", matching, "null", 200},
      {"a delete, absent", absent, "null", 200},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::optional<std::string> before = stored_tag(own);
    const std::string text_before = stored_text(own);
    auto reply = http.put(own, step.body, bearer(owner.id_token), step.headers(before));
    ASSERT_EQ(reply.status, step.status) << reply.body;
    const std::optional<std::string> after = stored_tag(own);
    if (step.status == 200) {
      EXPECT_EQ(reply.body, "{}");
      EXPECT_EQ(stored_text(own), step.body);
      EXPECT_EQ(reply.header("etag"), after);  // the new version, none after a delete
    } else {
      EXPECT_EQ(stored_text(own), text_before);
      EXPECT_EQ(after, before);
    }
    if (step.status == 412) {
      EXPECT_EQ(reply.error_message(), kChanged);
      EXPECT_EQ(reply.header("etag"), before);  // the current version, none when absent
    }
  }
}

TEST_F(ConditionalWritesTest, VersionsFollowTheTextOnEveryStore) {
  // A SQLite server beside this binary's store: the same text has the same
  // version there, and another text another version.
  TempFolder sqlite_dir;
  ServerProcess sqlite_server{{.data = sqlite_dir.path() / "data",
                               .flags = {"--store", "sqlite:" + (sqlite_dir.path() / "data").string()}}};
  HttpClient sqlite_http{sqlite_server.BaseUrl()};
  Player sqlite_owner = sign_up(sqlite_http, "sqlite");
  const std::string path = "/db/User/" + sqlite_owner.uid;
  std::vector<std::optional<std::string>> tags;
  for (const std::string text : {R"({"Fish":1})", R"({"Fish":2})", R"( { "Fish" : 1 } )"}) {
    ASSERT_EQ(http.put(own, text, bearer(owner.id_token)).status, 200);
    ASSERT_EQ(sqlite_http.put(path, text, bearer(sqlite_owner.id_token)).status, 200);
    tags.push_back(stored_tag(own));
    ASSERT_TRUE(tags.back()) << text;
    EXPECT_EQ(tags.back(), sqlite_http.get(path, bearer(sqlite_owner.id_token)).header("etag")) << text;
  }
  EXPECT_NE(tags[0], tags[1]);
  EXPECT_NE(tags[0], tags[2]);
}

// Another player's copy read before the owner refused its request cannot
// bring the request back.
TEST_F(ConditionalWritesTest, AStaleForeignWriteIsRefused) {
  const std::string profile = R"({"ID":")" + owner.uid + R"(","FriendsRequsts":[],"Friends":[]})";
  ASSERT_EQ(http.put(own, profile, bearer(owner.id_token)).status, 200);
  auto read = http.get(own, bearer(other.id_token));
  auto request = read.json();
  request["FriendsRequsts"].push_back(other.uid);
  auto sent = http.put(own, request.dump(), bearer(other.id_token), {if_match(read.header("etag").value_or(""))});
  ASSERT_EQ(sent.status, 200) << sent.body;
  ASSERT_TRUE(sent.header("etag"));
  EXPECT_EQ(sent.header("etag"), stored_tag(own));

  // The owner refuses it; the other player writes its copy again.
  auto refused = http.put(own, profile, bearer(owner.id_token), {if_match(*sent.header("etag"))});
  ASSERT_EQ(refused.status, 200) << refused.body;
  auto stale = http.put(own, request.dump(), bearer(other.id_token), {if_match(*sent.header("etag"))});
  EXPECT_EQ(stale.status, 412) << stale.body;
  EXPECT_EQ(stale.error_message(), kChanged);
  EXPECT_EQ(stale.header("etag"), refused.header("etag"));
  EXPECT_EQ(stored_text(own), profile);

  // Read again, the same request is a fresh one.
  auto fresh = http.put(own, request.dump(), bearer(other.id_token), {if_match(*refused.header("etag"))});
  EXPECT_EQ(fresh.status, 200) << fresh.body;
  EXPECT_EQ(http.get(own, bearer(owner.id_token)).json()["FriendsRequsts"], nlohmann::json::array({other.uid}));
}

// Writers that each add their own mark to one record, re-reading and
// writing again whenever another came first, all end with their mark stored.
TEST_F(ConditionalWritesTest, ConcurrentWritersThatRetryOnConflictAllKeepTheirChange) {
  constexpr int kWriters = 64;
  ASSERT_EQ(http.put(own, R"({"Marks":[]})", bearer(owner.id_token)).status, 200);
  const MarkingOutcome outcome = mark_concurrently({server.BaseUrl()}, own, bearer(owner.id_token), kWriters);
  EXPECT_EQ(outcome.unexpected, 0);
  EXPECT_EQ(outcome.gave_up, 0);
  EXPECT_EQ(stored_marks(http, own, bearer(owner.id_token)), every_mark(kWriters)) << outcome.conflicts << " conflicts";
}

}  // namespace
}  // namespace integration_test
