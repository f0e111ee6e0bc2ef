// vorkan-admin against the real server: seeding gift cards with the admin
// key, its refusals, the export of the User node and the statistics over it.

#include <sys/stat.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/integration/extras/extras_server.h"
#include "tests/support/read_text.h"

namespace integration_test {
namespace {

using test_support::ReadText;

// The key never shows in anything the tool prints.
void ExpectNoKey(const ProcessResult& r, const std::string& key) {
  // Both streams are searched, because results go to standard output and errors to standard error.
  EXPECT_EQ(r.out.find(key), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find(key), std::string::npos) << r.err;
}

TEST(AdminToolHelp, ListsEveryFlag) {
  auto r = RunProcess(AppBinary("vorkan-admin"), {"--help"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // EXPECT keeps the loop going, so a single run lists every text the help lacks.
  for (const char* flag : {"--server", "--admin-key-file", "--timeout", "gift put", "--code", "--card-id", "--limited",
                           "--members", "--as-test", "--any-card-id", "export", "--path", "--out", "stats", "--export",
                           "--pattern", "http://127.0.0.1:47400", "VORKAN_SERVER"})
    EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
}

using AdminTool = ExtrasServerTest;

// One code as the admin types it, with the key it must end up under. The name becomes the last
// part of the test's name, so it must be unique and made of letters and digits.
struct SeedCase {
  const char* name;
  std::string code;
  std::string key;  // where the card is stored
};

// Each case gets its own server and data folder from the fixture's SetUp, so no card is left over
// from another case.
class GiftPut : public ExtrasServerTest, public testing::WithParamInterface<SeedCase> {};

TEST_P(GiftPut, StoresTheCardUnderTheLowerCasedShapedKey) {
  auto r = RunAdmin({"gift", "put", "--code", GetParam().code, "--card-id", "VORKAN-GIFT-2"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The whole output is compared, so the order of the fields, the quotes and the line end are all
  // fixed here.
  EXPECT_EQ(r.out, "ok gift key=\"" + GetParam().key + "\" card-id=\"VORKAN-GIFT-2\"\n");
  EXPECT_NE(r.err.find("Save Gift Is Completed!"), std::string::npos);
  // This key is the fixture's admin key, not the card's key in GetParam().
  ExpectNoKey(r, key.Key());
  // Reads the card over HTTP instead of through the tool, so the tool does not vouch for itself.
  // DbPath percent-encodes the segments, which the Arabic key with its space needs.
  auto stored = http->get(DbPath({"GiftsID", GetParam().key}), Admin());
  // With no optional flags the card gets false, 0 and an empty list; the fields are written even
  // when not given.
  EXPECT_EQ(stored.body, R"({"ID":"VORKAN-GIFT-2","Limited":false,"Members":0,"AsTest":[]})");
}

// The Latin code is only lower-cased. In the Arabic one the order turns round: the first typed
// letter, U+0647, ends the key as U+FEEB, while "26", typed last, comes first with its digits in
// their own order.
INSTANTIATE_TEST_SUITE_P(
    Codes, GiftPut,
    testing::Values(SeedCase{"Latin", "Summer-GIFT-2026", "summer-gift-2026"},
                    // Arabic letters take their joined forms in visual order; the digits stay Western.
                    SeedCase{"Arabic", "\u0647\u062F\u064A\u0629 26", "26 \uFE94\uFEF3\uFEAA\uFEEB"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdminTool, GiftPutWritesTheFieldsTheGameDoesNotInterpretAndReplacesTheCard) {
  ASSERT_EQ(RunAdmin({"gift", "put", "--code", "x1", "--card-id", "VORKAN-GIFT-1"}).exit_code, 0);
  // "X1" is lower-cased to "x1" and so hits the card stored just before. The repeated --as-test
  // adds to a list in the order given.
  auto r = RunAdmin({"gift", "put", "--code", "X1", "--card-id", "VORKAN-GIFT-3", "--limited", "--members", "40",
                      "--as-test", "a", "--as-test", "b"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The exact body shows a full replacement, with nothing left of the first card.
  EXPECT_EQ(http->get("/db/GiftsID/x1", Admin()).body,
            R"({"ID":"VORKAN-GIFT-3","Limited":true,"Members":40,"AsTest":["a","b"]})");
}

TEST_F(AdminTool, ServerUrlDefaultsToTheEnvironment) {
  // Calls RunProcess directly because RunAdmin puts --server in front of its arguments, which
  // would hide the variable under test.
  auto r = RunProcess(AppBinary("vorkan-admin"),
                      {"--admin-key-file", KeyFile(), "gift", "put", "--code", "env", "--card-id", "VORKAN-GIFT-1"},
                      {{"VORKAN_SERVER", server->BaseUrl()}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(http->get("/db/GiftsID/env", Admin()).status, 200);
  // A node that holds nothing reads as the body "null", so the status is not enough to show that
  // the card is there.
  EXPECT_NE(http->get("/db/GiftsID/env", Admin()).body, "null");
}

// One refused call. The arguments may hold the words KEY, WRONG and SHORT in place of key file
// paths, because the cases are built before the fixture has a folder to put such files in.
struct Refusal {
  const char* name;
  std::vector<std::string> args;
  const char* says;  // part of the error line
};

class GiftPutRefusal : public ExtrasServerTest, public testing::WithParamInterface<Refusal> {};

TEST_P(GiftPutRefusal, StoresNothingAndSaysWhy) {
  // A key file with another key than the server's.
  std::ofstream(dir.path() / "wrong.key") << "another-key-0123456789abcdef\n";
  // This key has 5 characters and fails on its length. The wrong key above has 28, long enough to
  // get past the limit of 16 and be refused for its content.
  std::ofstream(dir.path() / "short.key") << "short\n";
  std::vector<std::string> args = {"--server", server->BaseUrl()};
  for (const auto& a : GetParam().args) {
    // Only an argument that is exactly one of these words is swapped; all others pass through as
    // they are.
    if (a == "KEY") {
      args.push_back(KeyFile());
    } else if (a == "WRONG") {
      args.push_back((dir.path() / "wrong.key").string());
    } else if (a == "SHORT") {
      args.push_back((dir.path() / "short.key").string());
    } else {
      args.push_back(a);
    }
  }
  auto r = RunProcess(AppBinary("vorkan-admin"), args);
  EXPECT_NE(r.exit_code, 0);
  // Scripts may read standard output, so a refusal must leave it empty and speak on standard
  // error.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
  ExpectNoKey(r, key.Key());
  EXPECT_EQ(http->get("/db/GiftsID", Admin()).body, "null");  // nothing stored under GiftsID/
}

// Each case breaks one thing and is otherwise complete, so the expected text can only come from
// that one fault. The texts are fragments of the error, not whole lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, GiftPutRefusal,
    testing::Values(
        Refusal{"NoKeyFile", {"gift", "put", "--code", "a", "--card-id", "VORKAN-GIFT-1"}, "needs --admin-key-file"},
        Refusal{"WrongKey",
                {"--admin-key-file", "WRONG", "gift", "put", "--code", "a", "--card-id", "VORKAN-GIFT-1"},
                "refused the admin key"},
        Refusal{"ShortKey",
                {"--admin-key-file", "SHORT", "gift", "put", "--code", "a", "--card-id", "VORKAN-GIFT-1"},
                "shorter than 16 characters"},
        Refusal{"UnknownCardId", {"--admin-key-file", "KEY", "gift", "put", "--code", "a", "--card-id", "OTHER"},
                "knows no card ID 'OTHER'"},
        Refusal{"CodeWithSlash",
                {"--admin-key-file", "KEY", "gift", "put", "--code", "../User/x", "--card-id", "VORKAN-GIFT-1"},
                "cannot name a document"},
        Refusal{"EmptyCode", {"--admin-key-file", "KEY", "gift", "put", "--code", "", "--card-id", "VORKAN-GIFT-1"},
                "the gift code is empty"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdminTool, UnknownCardIdIsStoredOnlyWhenAskedFor) {
  // The same card ID is refused in the UnknownCardId case; --any-card-id is the one thing that
  // lets it through.
  auto r = RunAdmin({"gift", "put", "--code", "odd", "--card-id", "OTHER", "--any-card-id"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(http->get("/db/GiftsID/odd", Admin()).body, R"({"ID":"OTHER","Limited":false,"Members":0,"AsTest":[]})");
}

TEST_F(AdminTool, ExportAndStatsCountTheGenderCodesOfEverySignedUpProfile) {
  // The gender is stored as the number of its character: 'M' is 77 and 'F' is 70, which the
  // patterns below look for.
  for (int i = 0; i < 3; ++i) SignUpWithProfile("male", u'M');
  for (int i = 0; i < 2; ++i) SignUpWithProfile("female", u'F');
  // Another node is not part of the User export.
  ASSERT_EQ(RunAdmin({"gift", "put", "--code", "g", "--card-id", "VORKAN-GIFT-1"}).exit_code, 0);

  const auto out = dir.path() / "users.json";
  auto r = RunAdmin({"export", "--path", "User", "--out", out.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ExpectNoKey(r, key.Key());
  const std::string text = ReadText(out);
  // The byte count must match the file just read, and the five records are the three and two
  // sign-ups above.
  EXPECT_EQ(r.out, "ok export path=\"User\" records=5 bytes=" + std::to_string(text.size()) + " out=\"" + out.string() +
                       "\"\n");
  auto all = nlohmann::json::parse(text);
  ASSERT_TRUE(all.is_object());
  EXPECT_EQ(all.size(), 5u);
  // Records are keyed by account ID, and each must carry that same ID inside.
  for (const auto& [uid, record] : all.items()) EXPECT_EQ(record["ID"], uid);
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: the owner may read and write,
  // all others nothing.
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // profiles hold e-mail addresses

  struct Count {
    const char* pattern;
    const char* line;
  };
  // The pattern is matched as plain text against the export, quotes and colon included, and comes
  // back with its quotes escaped. Three male profiles give matches=3 in 3 of 5 records. The last
  // pattern finds nothing because the card stored above is outside the exported node.
  for (const Count& c : {Count{R"("Gender":77)", R"(ok stats pattern="\"Gender\":77" matches=3 records=3 of=5)"},
                         Count{R"("Gender":70)", R"(ok stats pattern="\"Gender\":70" matches=2 records=2 of=5)"},
                         Count{"@example.com", R"(ok stats pattern="@example.com" matches=5 records=5 of=5)"},
                         Count{"VORKAN-GIFT", R"(ok stats pattern="VORKAN-GIFT" matches=0 records=0 of=5)"}}) {
    // stats works on the local file alone: no server, no key.
    auto s = RunProcess(AppBinary("vorkan-admin"), {"stats", "--export", out.string(), "--pattern", c.pattern});
    EXPECT_EQ(s.exit_code, 0) << s.err;
    EXPECT_EQ(s.out, std::string(c.line) + "\n");
  }
}

TEST_F(AdminTool, ExportOfAnEmptyNodeIsAnEmptyObject) {
  const auto out = dir.path() / "empty.json";
  auto r = RunAdmin({"export", "--out", out.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // An export with no records is still a JSON object, so stats can read it like any other.
  EXPECT_EQ(ReadText(out), "{}");
  auto s = RunProcess(AppBinary("vorkan-admin"), {"stats", "--export", out.string(), "--pattern", "77"});
  // Zero records is a valid result, not an error.
  EXPECT_EQ(s.out, "ok stats pattern=\"77\" matches=0 records=0 of=0\n");
}

TEST_F(AdminTool, ExportWithoutTheServerFailsAndLeavesTheOldFile) {
  const auto out = dir.path() / "users.json";
  std::ofstream(out) << "{\"old\":1}";
  // Uses RunProcess because RunAdmin would name the running server. The key file is the right one,
  // so the failure comes from the connection alone.
  auto r = RunProcess(AppBinary("vorkan-admin"), {"--server", "http://127.0.0.1:9", "--admin-key-file", KeyFile(),
                                                  "--timeout", "5", "export", "--out", out.string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("the export failed"), std::string::npos) << r.err;
  // A failed export must not empty or replace the file already there, which may be the only
  // earlier copy.
  EXPECT_EQ(ReadText(out), "{\"old\":1}");
}

// A plain TEST without the server fixture, since stats needs only a local file.
TEST(AdminToolStats, BadExportsGiveAClearError) {
  integration_test::TempFolder dir;
  std::ofstream(dir.path() / "broken.json") << "{\"a\":";
  // The first path is never created and the second holds an object cut off after its colon, so
  // reading and parsing fail separately, each with its own message.
  for (const auto& [file, says] : std::vector<std::pair<std::string, std::string>>{
           {(dir.path() / "missing.json").string(), "cannot read the export"},
           {(dir.path() / "broken.json").string(), "the export is not JSON"}}) {
    auto r = RunProcess(AppBinary("vorkan-admin"), {"stats", "--export", file, "--pattern", "x"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace integration_test
