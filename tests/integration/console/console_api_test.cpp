// The operator console's API against a real server on loopback: sign-in and
// its limits, the checks that keep other pages out, the player search, the
// conditional profile edit, the account actions with their audit entries,
// the documents and the console's files with their headers.
#include <gtest/gtest.h>

#include <set>

#include "tests/integration/support/http_client.h"
#include "tests/integration/support/players.h"
#include "tests/integration/support/process.h"
#include "tests/integration/support/server_process.h"

namespace integration_test {
namespace {

// server_flags writes this key to the file the server reads, and sign_in_admin sends it, so both
// sides stay in step through this one constant.
constexpr const char* kAdminKey = "console-test-admin-key-0123456789";
constexpr const char* kPage = "<!doctype html><title>console</title><script src=\"assets/app.js\"></script>";
constexpr const char* kScript = "console.log('console');";
// Compared as a whole string with the header, so the order of the directives and the spaces
// between them count as well.
constexpr const char* kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; connect-src 'self'; "
    "font-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

// The console's files as a build leaves them, with two that must not be served.
struct ConsoleFiles {
  ConsoleFiles() {
    folder.Write("index.html", kPage);
    std::filesystem::create_directories(folder.path() / "assets");
    folder.Write("assets/app.js", kScript);
    // This one lies inside the served folder and is held back for its leading dot, while
    // secret.txt lies one level above it. Both have their 404 rows in
    // TheConsoleFilesAreServedWithTheirTypesAndHeaders.
    folder.Write("assets/.hidden", "secret");
    folder.Write("secret.txt", "outside the assets");
  }
  TempFolder folder;
};

// Besides building the list this writes admin.key into `dir`, so the folder must exist first. The
// operator test later passes that same file to the admin tool. Tests lean on the two limits: three
// wrong console sign-ins are answered 401 before the 429, and four wrong passwords lock a player's
// account.
std::vector<std::string> server_flags(const TempFolder& dir, const std::filesystem::path& files) {
  return {"--admin-key-file", dir.Write("admin.key", kAdminKey).string(),
          "--console-files", files.string(),
          "--signin-max-failures", "3",
          "--signin-max-failures-per-account", "4"};
}

// One operator's browser: the session cookie, and the header every change carries.
class ConsoleClient {
 public:
  explicit ConsoleClient(const std::string& url) : http_(url) {}

  // `headers` is taken by value, so the additions below stay within this one request.
  HttpReply call(const std::string& method, const std::string& path, const std::string& body = "",
                 std::vector<std::string> headers = {}) {
    // Before the first successful sign-in the cookie is empty and no Cookie header is sent at all,
    // which is how a request without a session is made.
    if (!cookie_.empty()) headers.push_back("Cookie: vorkan_console=" + cookie_);
    // Reads go without this header; the server wants it on requests that change something and
    // answers 403 when it is absent.
    if (method != "GET") headers.push_back("X-Console: 1");
    return http_.send(method, path, body, "", headers);
  }
  HttpReply sign_in(const nlohmann::json& body) {
    HttpReply reply = call("POST", "/console/api/session", body.dump());
    const std::string set_cookie = reply.header("set-cookie").value_or("");
    // For "vorkan_console=abc; Path=/console" the first '=' is at 14, so start is 15, the ';' is
    // at 18 and the cookie becomes "abc". With no header find gives npos, and adding 1 wraps to 0,
    // which is harmless for a refused sign-in because the next line skips it.
    const auto start = set_cookie.find('=') + 1;
    // A refused sign-in leaves an earlier cookie as it was, so a client stays in its old session.
    if (reply.status == 200) cookie_ = set_cookie.substr(start, set_cookie.find(';') - start);
    return reply;
  }
  HttpReply sign_in_admin() { return sign_in({{"key", kAdminKey}}); }
  const std::string& cookie() const { return cookie_; }
  // For requests that must carry exactly the headers a test lists, with neither the cookie nor
  // X-Console added.
  HttpClient& raw() { return http_; }

 private:
  HttpClient http_;
  std::string cookie_;
};

class ConsoleApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty URL means the server did not start. A failed ASSERT in SetUp keeps the test body
    // from running, so no test goes on to talk to a missing server.
    ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
    // Each test of this fixture thus begins with `console` already signed in as the admin.
    ASSERT_EQ(console.sign_in_admin().status, 200);
  }

  // A player with a profile (Name, uID) and the short-ID entry the game registers.
  Player player_named(const std::string& name, const std::string& short_id) {
    Player p = sign_up(game, "console");
    // Tests count on these values: Fish 250 is the "before" of the edit's audit entry, and
    // purchase 9 is the item looked for on the player page.
    nlohmann::json profile = {{"ID", p.uid}, {"uID", short_id}, {"Name", name}, {"Email", p.email},
                              {"Fish", 250},  {"Diamond", 5},     {"Purchases", {"9"}}};
    // The writes go to the game's port with the player's own token, as the game would make them.
    // They are EXPECTs because ASSERT returns without a value and cannot be used in a function
    // that returns one.
    EXPECT_EQ(game.put("/db/User/" + p.uid, profile.dump(), bearer(p.id_token)).status, 200);
    EXPECT_EQ(game.put("/db/UIDs/" + short_id, nlohmann::json{{"OrignalID", p.uid}}.dump(), bearer(p.id_token)).status,
              200);
    return p;
  }
  // `query` goes into the URL as it is, so a caller has to percent-encode it first, as in
  // "q=rowan%20r".
  std::vector<std::string> found_uids(const std::string& query) {
    HttpReply reply = console.call("GET", "/console/api/players?" + query);
    EXPECT_EQ(reply.status, 200) << reply.body;
    std::vector<std::string> uids;
    const auto found = reply.json();
    for (const auto& row : found["players"]) uids.push_back(row["uid"]);
    return uids;
  }
  // Fetched anew on each call, so a version or an account flag read from it is the one stored at
  // that moment.
  nlohmann::json player_page(const std::string& uid) {
    HttpReply reply = console.call("GET", "/console/api/players/" + uid);
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json();
  }
  // The newest entry comes first, so entries[0] is the last change made.
  nlohmann::json audit() { return console.call("GET", "/console/api/audit").json()["entries"]; }

  // The order of these members matters. The folders must exist before the server starts with their
  // paths, and the two clients need the URLs of a running server. Members are destroyed in
  // reverse, so the server ends before its folders go.
  TempFolder dir;
  ConsoleFiles files;
  ServerProcess server{{.data = dir.path() / "data", .flags = server_flags(dir, files.folder.path())}};
  HttpClient game{server.BaseUrl()};
  // The console is served on the metrics address, not on the game's. The test of the console files
  // checks that the game's port answers 404 for it.
  ConsoleClient console{server.MetricsUrl()};
};

TEST_F(ConsoleApiTest, SignInAnswersAndTheCookieKeepsToTheConsole) {
  // A second client, so that signing out at the end does not end the fixture's own session.
  ConsoleClient other(server.MetricsUrl());
  struct Case {
    nlohmann::json body;
    long status;
  };
  // Two rows are wrong sign-ins, one below the limit of 3 set in server_flags, so the right key is
  // still accepted after the loop. Another 401 row would reach the limit.
  const Case cases[] = {
      {{{"key", kAdminKey}}, 200},
      {{{"key", "not-the-admin-key-at-all"}}, 401},
      {{{"operator", "nobody"}, {"password", "whatever-pass"}}, 401},
      {nlohmann::json::array(), 400},
  };
  for (const auto& c : cases) {
    // Uses call and not sign_in, so the cookie of the 200 row is not kept and each row is sent
    // without a session.
    HttpReply reply = other.call("POST", "/console/api/session", c.body.dump());
    EXPECT_EQ(reply.status, c.status) << c.body;
    EXPECT_EQ(reply.header("cache-control").value_or(""), "no-store");
    EXPECT_EQ(reply.header("content-security-policy").value_or(""), kPolicy);
    if (c.status != 200) EXPECT_EQ(reply.header("set-cookie").value_or(""), "");
  }
  HttpReply reply = other.sign_in_admin();
  EXPECT_EQ(reply.json()["operator"], "admin");
  const std::string set_cookie = reply.header("set-cookie").value_or("");
  EXPECT_NE(set_cookie.find("; Path=/console; HttpOnly; SameSite=Strict"), std::string::npos) << set_cookie;
  // Base64 carries 6 bits in a character, so 256 bits need 42.67 of them, rounded up to 43 without
  // padding.
  EXPECT_EQ(other.cookie().size(), 43u);  // 256 random bits, URL-safe base64
  EXPECT_EQ(other.call("GET", "/console/api/session").json()["operator"], "admin");
  EXPECT_EQ(other.call("DELETE", "/console/api/session").status, 200);
  // The client still holds and sends its cookie after the DELETE, so this 401 shows that the
  // server itself ended the session.
  EXPECT_EQ(other.call("GET", "/console/api/session").status, 401);
}

TEST_F(ConsoleApiTest, RepeatedWrongSignInsAreLimited) {
  ConsoleClient guesser(server.MetricsUrl());
  std::vector<long> statuses;
  // Each guess is a different key, so the limit has to count failed attempts and not repeats of
  // one value.
  for (int i = 0; i < 5; ++i) statuses.push_back(guesser.sign_in({{"key", "a-wrong-guess-" + std::to_string(i)}}).status);
  EXPECT_EQ(statuses, (std::vector<long>{401, 401, 401, 429, 429}));
  // The right key is refused too while the limit holds.
  EXPECT_EQ(guesser.sign_in_admin().status, 429);
}

TEST_F(ConsoleApiTest, OperatorsAreAddedByTheAdminAndSignInWithTheirPassword) {
  // The admin tool reads the password from stdin and sends it with the admin key.
  const std::string command = "printf 'operator-pass-1\\n' | '" + AppBinary("vorkan-admin") + "' operator add nadia --console " +
                              server.MetricsUrl() + " --admin-key-file '" + (dir.path() / "admin.key").string() + "'";
  // The shell is there for the pipe, which feeds printf's line to the tool's stdin. The single
  // quotes in the command keep paths with spaces in one piece.
  const ProcessResult tool = RunProcess("/bin/sh", {"-c", command});
  EXPECT_EQ(tool.exit_code, 0) << tool.err;
  EXPECT_EQ(tool.LastLine(), "ok operator name=\"nadia\"");
  const std::string added = R"({"password":"operator-pass-1"})";
  // The name "admin" cannot be taken by an operator, even when the admin asks for it with a
  // password that is otherwise accepted.
  EXPECT_EQ(console.call("PUT", "/console/api/operators/admin", added).status, 400);
  EXPECT_EQ(console.call("PUT", "/console/api/operators/short", R"({"password":"short"})").status, 400);

  ConsoleClient nadia(server.MetricsUrl());
  EXPECT_EQ(nadia.sign_in({{"operator", "nadia"}, {"password", "wrong-pass-1"}}).status, 401);
  HttpReply reply = nadia.sign_in({{"operator", "nadia"}, {"password", "operator-pass-1"}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.json()["operator"], "nadia");
  // 403 and not 401: nadia has a valid session, but adding operators is left to the admin.
  EXPECT_EQ(nadia.call("PUT", "/console/api/operators/other", added).status, 403);

  const auto entries = audit();
  ASSERT_FALSE(entries.empty());
  // The refused requests and nadia's sign-in came after the operator was added, yet that change is
  // still the newest entry, so none of them was logged.
  EXPECT_EQ(entries[0]["action"], "operator_set");
  EXPECT_EQ(entries[0]["target"], "nadia");
  // Searches the entry's whole text, so the password may not turn up in any of its fields.
  EXPECT_EQ(entries[0].dump().find("operator-pass"), std::string::npos);
}

TEST_F(ConsoleApiTest, RequestsWithoutTheSessionOrFromAnotherPageChangeNothing) {
  const Player p = player_named("Target", "1000000001");
  const std::string path = "/console/api/players/" + p.uid + "/disable";
  // The raw client adds no headers, so each case sends just what its row lists.
  HttpClient& raw = console.raw();
  const std::string cookie = "Cookie: vorkan_console=" + console.cookie();
  struct Case {
    const char* what;
    std::vector<std::string> headers;
    long status;
  };
  // The first three rows have no valid session and get 401. The others carry the real cookie and
  // fail on X-Console or Origin, which gives 403. In the last row the text after the last ':' of
  // the URL is the port, so the Origin differs from the console's in its host alone and must still
  // be refused.
  const Case cases[] = {
      {"no cookie", {"X-Console: 1"}, 401},
      {"a forged cookie", {"X-Console: 1", "Cookie: vorkan_console=" + std::string(43, 'A')}, 401},
      {"a wrong admin key", {"X-Console: 1", "Authorization: Admin not-the-admin-key-at-all"}, 401},
      {"no X-Console", {cookie}, 403},
      {"X-Console other than 1", {cookie, "X-Console: yes"}, 403},
      {"another origin", {cookie, "X-Console: 1", "Origin: http://evil.example"}, 403},
      {"the console's port on another name", {cookie, "X-Console: 1", "Origin: http://evil.example:" +
                                                                           server.MetricsUrl().substr(
                                                                               server.MetricsUrl().rfind(':') + 1)},
       403},
  };
  // Each row asks to disable the player, so a single request let through by mistake would show in
  // the account flag checked below.
  for (const auto& c : cases) EXPECT_EQ(raw.send("POST", path, "", "", c.headers).status, c.status) << c.what;
  for (const char* read : {"/console/api/players", "/console/api/audit", "/console/api/health"})
    EXPECT_EQ(raw.get(read).status, 401) << read;
  EXPECT_FALSE(player_page(p.uid)["account"]["disabled"]);
  // Neither the refused requests nor the sign-in in SetUp leaves an audit entry.
  EXPECT_TRUE(audit().empty());
  // The same change from the console's own origin goes through.
  EXPECT_EQ(raw.send("POST", path, "", "", {cookie, "X-Console: 1", "Origin: " + server.MetricsUrl()}).status, 200);
  EXPECT_TRUE(player_page(p.uid)["account"]["disabled"]);
}

TEST_F(ConsoleApiTest, SearchFindsPlayersByEveryKindAndPages) {
  const Player latin = player_named("Rowan Reed", "2000000001");
  const Player arabic = player_named("نهر الوركان", "2000000002");
  const Player other = player_named("Rowena", "2000000003");
  struct Case {
    std::string query;
    std::string uid;
  };
  const Case cases[] = {
      {"q=" + latin.email.substr(0, latin.email.find('@')), latin.uid},  // e-mail prefix
      {"q=" + latin.uid.substr(0, 12), latin.uid},                       // uid prefix
      {"q=2000000002", arabic.uid},                                      // short ID
      {"q=rowan%20r", latin.uid},                                        // name prefix, any case
      {"q=ROWEN", other.uid},
      {"q=%D9%86%D9%87%D8%B1", arabic.uid},  // an Arabic name prefix ("نهر")
  };
  for (const auto& c : cases) {
    const auto uids = found_uids(c.query);
    // The player only has to be among the results, since a prefix may match others too.
    EXPECT_NE(std::find(uids.begin(), uids.end(), c.uid), uids.end()) << c.query;
  }
  EXPECT_TRUE(found_uids("q=zz-nobody-by-that-name").empty());

  // Pages of one follow each other to the end, each player once.
  std::set<std::string> seen;
  // Empty for the first page. Later it holds the cursor from the previous reply, which goes into
  // the next query as it came, without escaping.
  std::string after;
  // The cap of ten pages ends the test if the cursor never moves on. Two players match "row", so
  // with one to a page far fewer are needed.
  for (int page = 0; page < 10; ++page) {
    HttpReply reply = console.call("GET", "/console/api/players?q=row&limit=1" + (after.empty() ? "" : "&after=" + after));
    ASSERT_EQ(reply.status, 200) << reply.body;
    const auto found = reply.json();
    // insert reports false for a uid it already holds, so a player shown on two pages fails here.
    for (const auto& row : found["players"]) EXPECT_TRUE(seen.insert(row["uid"]).second);
    if (found["next"].is_null()) break;
    after = found["next"];
  }
  // Comparing the whole set also shows that the Arabic name, which does not start with "row",
  // stayed out.
  EXPECT_EQ(seen, (std::set<std::string>{latin.uid, other.uid}));
  // 0 and 101 lie just outside the accepted page sizes. The last row decodes to a text starting
  // with "{", which is not a cursor the server gave out.
  for (const char* bad : {"limit=0", "limit=101", "limit=x", "after=%7Bnot-a-cursor"})
    EXPECT_EQ(console.call("GET", std::string("/console/api/players?") + bad).status, 400) << bad;
}

TEST_F(ConsoleApiTest, AnEditCarriesItsVersionAndNeverOverwritesANewerWrite) {
  const Player p = player_named("Editor", "3000000001");
  const std::string edit = "/console/api/players/" + p.uid + "/profile";
  const std::string read_version = player_page(p.uid)["version"];

  HttpReply edited = console.call("PUT", edit, nlohmann::json{{"field", "Fish"}, {"value", 777}, {"version", read_version}}.dump());
  ASSERT_EQ(edited.status, 200) << edited.body;
  const std::string after_edit = edited.json()["version"];
  EXPECT_NE(after_edit, read_version);
  EXPECT_EQ(game.get("/db/User/" + p.uid, bearer(p.id_token)).json()["Fish"], 777);

  // The game writes meanwhile; an edit made from the older read is refused and changes nothing.
  auto profile = game.get("/db/User/" + p.uid, bearer(p.id_token)).json();
  profile["Diamond"] = 9;
  ASSERT_EQ(game.put("/db/User/" + p.uid, profile.dump(), bearer(p.id_token)).status, 200);
  // after_edit was current until the game's write just above, so this is an edit made from a page
  // that is one write behind.
  HttpReply stale = console.call("PUT", edit, nlohmann::json{{"field", "Fish"}, {"value", 1}, {"version", after_edit}}.dump());
  EXPECT_EQ(stale.status, 412);
  EXPECT_EQ(stale.error_message(), "The profile was changed meanwhile. Reload it and edit again.");
  // The refusal brings the current version with it, the same one a fresh read gives.
  EXPECT_EQ(stale.json()["version"], player_page(p.uid)["version"]);
  const auto stored = game.get("/db/User/" + p.uid, bearer(p.id_token)).json();
  // Both writes must survive: the 777 from the first edit and the 9 the game stored after it.
  EXPECT_EQ(stored["Fish"], 777);
  EXPECT_EQ(stored["Diamond"], 9);

  const std::string current = player_page(p.uid)["version"];
  // All but the last carry the current version, so they are refused for their field or value and
  // not as stale. The last has a good field and value but no version, and an edit without one is
  // not accepted.
  const nlohmann::json refused[] = {
      {{"field", "Fishes"}, {"value", 1}, {"version", current}},
      {{"field", "Fish"}, {"value", "many"}, {"version", current}},
      {{"field", "Fish"}, {"value", -5}, {"version", current}},
      {{"field", "ID"}, {"value", "another-uid"}, {"version", current}},
      {{"field", "Friends"}, {"value", {1, 2}}, {"version", current}},
      {{"field", "Fish"}, {"value", 5}},
  };
  for (const auto& body : refused) EXPECT_EQ(console.call("PUT", edit, body.dump()).status, 400) << body;
  // An unchanged version shows that no refused edit wrote anything, not even the old values again.
  EXPECT_EQ(player_page(p.uid)["version"], current);

  const auto entries = audit();
  // One entry for the one edit that went through. The stale edit, the refused ones and the game's
  // own write leave none.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["operator"], "admin");
  EXPECT_EQ(entries[0]["action"], "profile_edit");
  EXPECT_EQ(entries[0]["target"], "User/" + p.uid);
  // before and after hold the edited field alone, not the whole profile; 250 is the Fish that
  // player_named stored.
  EXPECT_EQ(entries[0]["before"], (nlohmann::json{{"Fish", 250}}));
  EXPECT_EQ(entries[0]["after"], (nlohmann::json{{"Fish", 777}}));
}

TEST_F(ConsoleApiTest, UnlockSignOutDisableAndEnableActOnTheAccountAndAreAudited) {
  const Player p = player_named("Locked Out", "4000000001");
  const nlohmann::json wrong = {{"email", p.email}, {"password", "wrong-pass"}};
  // Four failures match --signin-max-failures-per-account in server_flags, so a change of that
  // number has to be made here too.
  for (int i = 0; i < 4; ++i) game.post("/auth/signin", wrong);
  const nlohmann::json right = {{"email", p.email}, {"password", "secret-pass"}};
  // While the account is locked even the right password is refused.
  EXPECT_EQ(game.post("/auth/signin", right).status, 400);
  EXPECT_TRUE(player_page(p.uid)["account"]["locked"]);

  const std::string actions = "/console/api/players/" + p.uid + "/";
  EXPECT_EQ(console.call("POST", actions + "unlock").status, 200);
  EXPECT_FALSE(player_page(p.uid)["account"]["locked"]);
  HttpReply signed_in = game.post("/auth/signin", right);
  ASSERT_EQ(signed_in.status, 200) << signed_in.body;

  EXPECT_EQ(console.call("POST", actions + "signout").status, 200);
  // The refresh token was given out before the sign-out, so its refusal shows that the action ends
  // sessions already open.
  EXPECT_EQ(game.post("/auth/refresh", {{"refreshToken", signed_in.json()["refreshToken"]}}).status, 400);

  EXPECT_EQ(console.call("POST", actions + "disable").status, 200);
  EXPECT_TRUE(player_page(p.uid)["account"]["disabled"]);
  EXPECT_EQ(game.post("/auth/signin", right).error_message(), "The user account has been disabled by an administrator.");
  EXPECT_EQ(console.call("POST", actions + "enable").status, 200);
  EXPECT_EQ(game.post("/auth/signin", right).status, 200);
  // An action the console does not know and a player who does not exist both give 404, and the
  // list checked below shows that neither is logged.
  EXPECT_EQ(console.call("POST", actions + "reboot").status, 404);
  EXPECT_EQ(console.call("POST", "/console/api/players/no-such-player/disable").status, 404);

  std::vector<std::string> logged;
  const auto entries = audit();
  for (const auto& entry : entries) {
    EXPECT_EQ(entry["target"], "User/" + p.uid);
    logged.push_back(entry["action"]);
  }
  // The reverse of the order in which the actions were made, as the audit lists the newest first.
  EXPECT_EQ(logged, (std::vector<std::string>{"enable", "disable", "signout", "unlock"}));
  // The entry at 0 is the enable, made while the account was disabled, and the one at 3 is the
  // unlock, made while it was locked. Each "before" holds the state its action ended.
  EXPECT_EQ(entries[0]["before"], (nlohmann::json{{"disabled", true}}));
  EXPECT_EQ(entries[3]["before"], (nlohmann::json{{"locked", true}}));
}

TEST_F(ConsoleApiTest, ThePlayerPageShowsTheAccountProfileAndItems) {
  const Player p = player_named("<img src=x onerror=alert(1)>", "5000000001");
  const auto page = player_page(p.uid);
  EXPECT_EQ(page["account"]["email"], p.email);
  EXPECT_EQ(page["account"]["provider"], "Vorkan");
  EXPECT_TRUE(page["account"]["last_sign_in"].is_number());
  // The name comes back exactly as stored, markup included, neither stripped nor escaped by the
  // API.
  EXPECT_EQ(page["profile"]["Name"], "<img src=x onerror=alert(1)>");
  // An ASSERT, because the next line uses [] on a const JSON value, and nlohmann leaves that
  // undefined for a key that is not there.
  ASSERT_TRUE(page["items"].contains("9"));
  EXPECT_FALSE(page["items"]["9"].get<std::string>().empty());  // the store's name of item 9
  EXPECT_EQ(console.call("GET", "/console/api/players/" + p.uid + "/photo").status, 404);
  EXPECT_EQ(console.call("GET", "/console/api/players/no-such-player").status, 404);
}

TEST_F(ConsoleApiTest, GiftCardsAreMadeOnceAndListedWithTheirRedemptions) {
  const auto made = console.call("POST", "/console/api/gifts", R"({"code":"SUMMER","card_id":"VORKAN-GIFT-2"})");
  ASSERT_EQ(made.status, 200) << made.body;
  EXPECT_EQ(made.json()["code"], "summer");  // the key the game looks the typed code up by
  // The first row is a duplicate although the card was made as "SUMMER", because the code is
  // stored in lower case; hence 409 and not 400. The others have a code, a card ID or a member
  // list that cannot be accepted.
  const std::pair<const char*, long> refused[] = {
      {R"({"code":"summer","card_id":"VORKAN-GIFT-1"})", 409},
      {R"({"code":"","card_id":"VORKAN-GIFT-1"})", 400},
      {R"({"code":"a/b","card_id":"VORKAN-GIFT-1"})", 400},
      {R"({"code":"winter","card_id":"NOT-A-CARD"})", 400},
      {R"({"code":5,"card_id":"VORKAN-GIFT-1"})", 400},
      {R"({"code":"winter","card_id":"VORKAN-GIFT-1","members":"many"})", 400},
  };
  for (const auto& [body, status] : refused) EXPECT_EQ(console.call("POST", "/console/api/gifts", body).status, status) << body;

  // A player who redeemed the card has its card ID in the profile's Gifts.
  const Player p = player_named("Gift Taker", "7000000001");
  // The stored profile is read first and sent back whole with Gifts added, so the other fields
  // stay as they were.
  auto profile = game.get("/db/User/" + p.uid, bearer(p.id_token)).json();
  profile["Gifts"] = {"VORKAN-GIFT-2"};
  ASSERT_EQ(game.put("/db/User/" + p.uid, profile.dump(), bearer(p.id_token)).status, 200);
  const auto listed = console.call("GET", "/console/api/gifts").json();
  // Only the first card is listed, so the refused requests made none. The ASSERT also guards the
  // [0] on the next line.
  ASSERT_EQ(listed["gifts"].size(), 1u) << listed;
  const auto& gift = listed["gifts"][0];
  EXPECT_EQ(gift["code"], "summer");
  EXPECT_EQ(gift["card_id"], "VORKAN-GIFT-2");
  // The request never named an item; the server finds it from the card ID.
  EXPECT_EQ(gift["item"], "20");
  ASSERT_EQ(gift["redemptions"].size(), 1u);
  EXPECT_EQ(gift["redemptions"][0]["uid"], p.uid);
  EXPECT_EQ(gift["redemptions"][0]["name"], "Gift Taker");
  EXPECT_EQ(audit()[0]["action"], "gift_create");
}

TEST_F(ConsoleApiTest, DocumentsAreListedByPathWithTheirVersionAndChecksum) {
  const Player a = player_named("Doc A", "6000000001");
  const Player b = player_named("Doc B", "6000000002");
  std::vector<std::string> paths;
  std::string after;
  for (int page = 0; page < 10; ++page) {
    // The prefix keeps the listing to the short-ID entries that start with 6, one from each
    // player_named call, and leaves out the User documents. With limit=1 the two entries need two
    // pages.
    HttpReply reply =
        console.call("GET", "/console/api/documents?prefix=UIDs/6&limit=1" + (after.empty() ? "" : "&after=" + after));
    ASSERT_EQ(reply.status, 200) << reply.body;
    const auto listed = reply.json();
    for (const auto& row : listed["documents"]) {
      paths.push_back(row["path"]);
      EXPECT_TRUE(row["checksum_ok"]);
    }
    if (listed["next"].is_null()) break;
    after = listed["next"];
  }
  // The exact list checks three things at once: sorted by path, none missing and none repeated.
  EXPECT_EQ(paths, (std::vector<std::string>{"UIDs/6000000001", "UIDs/6000000002"}));
  const auto doc = console.call("GET", "/console/api/document?path=User/" + a.uid).json();
  // `text` is the document as a string inside the reply's JSON, so it has to be parsed a second
  // time.
  EXPECT_EQ(nlohmann::json::parse(doc["text"].get<std::string>())["Name"], "Doc A");
  // The player page and the document view must give the same version for one document, or an edit
  // based on either would be refused.
  EXPECT_EQ(doc["version"], player_page(a.uid)["version"]);
  // size() counts bytes and not characters, so the listed size is the length of the text in bytes.
  EXPECT_EQ(doc["size"], doc["text"].get<std::string>().size());
  EXPECT_EQ(console.call("GET", "/console/api/document?path=User/nobody").status, 404);
  (void)b;
}

TEST_F(ConsoleApiTest, TheConsoleFilesAreServedWithTheirTypesAndHeaders) {
  HttpClient& raw = console.raw();
  struct Case {
    std::string path;
    long status;
    std::string type;
    std::string body;
  };
  // The two rows with secret.txt ask for the same file: %2e is '.' and %2f is '/', so the encoded
  // path decodes to "../secret.txt". Both must be refused, whether the path is decoded before or
  // after the check.
  const Case cases[] = {
      {"/console/", 200, "text/html; charset=utf-8", kPage},
      {"/console/assets/app.js", 200, "text/javascript; charset=utf-8", kScript},
      {"/console/assets/.hidden", 404, "", ""},
      {"/console/assets/../secret.txt", 404, "", ""},
      {"/console/assets/%2e%2e%2fsecret.txt", 404, "", ""},
      {"/console/assets/missing.js", 404, "", ""},
  };
  for (const auto& c : cases) {
    HttpReply reply = raw.get(c.path);
    EXPECT_EQ(reply.status, c.status) << c.path;
    EXPECT_EQ(reply.header("content-security-policy").value_or(""), kPolicy) << c.path;
    EXPECT_EQ(reply.header("x-content-type-options").value_or(""), "nosniff") << c.path;
    EXPECT_EQ(reply.header("referrer-policy").value_or(""), "no-referrer") << c.path;
    // The three headers above are wanted on the 404 answers as well; type and body are only
    // compared for files that are served.
    if (c.status != 200) continue;
    EXPECT_EQ(reply.header("content-type").value_or(""), c.type) << c.path;
    EXPECT_EQ(reply.body, c.body) << c.path;
  }
  // The game's port serves no console.
  EXPECT_EQ(game.get("/console/").status, 404);
  EXPECT_EQ(game.get("/console/api/session").status, 404);
}

TEST(ConsoleWithoutFiles, SaysTheConsoleIsNotBuiltAndTheApiStillWorks) {
  TempFolder dir;
  // "no-console" is never created, which is how a server looks whose console files were not built.
  // A plain TEST is used because the fixture would make those files.
  ServerProcess server{{.data = dir.path() / "data", .flags = server_flags(dir, dir.path() / "no-console")}};
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  ConsoleClient console(server.MetricsUrl());
  HttpReply page = console.raw().get("/console/");
  EXPECT_EQ(page.status, 404);
  EXPECT_NE(page.body.find("not built"), std::string::npos) << page.body;
  // Sign-in and the health call do not depend on the files, so the API must work while the page
  // itself answers 404.
  EXPECT_EQ(console.sign_in_admin().status, 200);
  EXPECT_EQ(console.call("GET", "/console/api/health").status, 200);
}

}  // namespace
}  // namespace integration_test
