// The operator console's pieces on their own: sessions and their idle end,
// the cookie, the origin rule of changes, the profile fields an operator may
// set, and the hour of health samples.
#include <gtest/gtest.h>

#include <sodium.h>

#include "server/console/console_http.h"
#include "server/console/console_sessions.h"
#include "server/console/profile_fields.h"
#include "server/console/service_history.h"

namespace vorkan::server {
namespace {

using namespace std::chrono_literals;

// Tests the console's parts without a server and without waiting. Sessions take the current time
// as an argument, and the service history reads its clock and its counters through functions the
// test supplies, so both are moved forward by hand. The fixture readies libsodium before a session
// is started. The cookie, origin and profile field rules are tables of inputs with the expected
// answer, where the refused rows matter as much as the admitted ones.
class ConsoleSessionsTest : public ::testing::Test {
 protected:
  // Runs before each session test. sodium_init() returns 1 when the library is already initialised
  // and a negative number on failure, so 0 or more is success.
  void SetUp() override { ASSERT_GE(sodium_init(), 0); }
  const ConsoleSessions::Clock::time_point t0 = ConsoleSessions::Clock::now();
};

TEST_F(ConsoleSessionsTest, ASessionLivesWhileUsedAndEndsAfterTheIdleTime) {
  ConsoleSessions sessions(900s);
  const std::string id = sessions.start("nadia", t0);
  EXPECT_EQ(id.size(), 43u);
  // The same operator at the same instant still gets a separate session with its own id.
  EXPECT_NE(sessions.start("nadia", t0), id);
  struct Step {
    std::chrono::seconds at;
    bool alive;
  };
  // Each use keeps it alive for the idle time from then on.
  const Step steps[] = {{899s, true}, {1700s, true}, {2599s, true}, {3498s, true}, {4398s, false}, {4399s, false}};
  // The limit itself is outside: the use at 3498 s carries the session to 4398 s, where it is
  // already over. The row at 4399 s shows that the refused lookup did not revive it.
  for (const auto& step : steps)
    EXPECT_EQ(sessions.operator_of(id, t0 + step.at).has_value(), step.alive) << step.at.count();
}

TEST_F(ConsoleSessionsTest, OnlyTheIdHandedOutOpensItsSession) {
  ConsoleSessions sessions(900s);
  const std::string id = sessions.start("nadia", t0);
  std::string altered = id;
  // Picks a letter that differs from the one in place; always writing 'A' would sometimes leave
  // the id unchanged.
  altered[0] = altered[0] == 'A' ? 'B' : 'A';
  // Nothing at all, one changed character, one too few and one too many: a prefix or suffix match
  // is not enough.
  for (const std::string& forged : {std::string(), altered, id.substr(1), id + "A"})
    EXPECT_FALSE(sessions.operator_of(forged, t0)) << forged;
  EXPECT_EQ(sessions.operator_of(id, t0), "nadia");
  sessions.end(id);
  EXPECT_FALSE(sessions.operator_of(id, t0));
}

TEST_F(ConsoleSessionsTest, ANewSessionBeyondTheMostEndsTheOneIdleLongest) {
  // The second argument is the most sessions kept at once.
  ConsoleSessions sessions(900s, 2);
  const std::string first = sessions.start("a", t0);
  const std::string second = sessions.start("b", t0 + 1s);
  ASSERT_TRUE(sessions.operator_of(first, t0 + 2s));  // the first is used again
  // The last uses are now 2 s for the first and 1 s for the second, so the second has to go
  // although it was started later.
  const std::string third = sessions.start("c", t0 + 3s);
  EXPECT_TRUE(sessions.operator_of(first, t0 + 4s));
  EXPECT_FALSE(sessions.operator_of(second, t0 + 4s));
  EXPECT_TRUE(sessions.operator_of(third, t0 + 4s));
}

TEST(ConsoleCookie, IsFoundAmongOtherCookies) {
  // The two lookalike names rule out a plain substring search. Spaces around the value are
  // dropped, and a name without "=" counts as no cookie.
  const std::pair<const char*, const char*> cases[] = {
      {"vorkan_console=abc", "abc"},
      {"a=1; vorkan_console=abc; b=2", "abc"},
      {"a=1;vorkan_console= abc ", "abc"},
      {"xvorkan_console=abc", ""},
      {"vorkan_console_old=abc", ""},
      {"", ""},
      {"vorkan_console", ""},
  };
  for (const auto& [header, value] : cases) EXPECT_EQ(console_cookie(header), value) << header;
  EXPECT_EQ(console_cookie_line("id", false), "Set-Cookie: vorkan_console=id; Path=/console; HttpOnly; SameSite=Strict\r\n");
  EXPECT_EQ(console_cookie_line("id", true),
            "Set-Cookie: vorkan_console=id; Path=/console; HttpOnly; SameSite=Strict; Secure\r\n");
  // An empty id builds the line that removes the cookie: Max-Age=0 makes the browser discard it at
  // once.
  EXPECT_NE(console_cookie_line("", false).find("Max-Age=0"), std::string::npos);
}

TEST(ConsoleOrigins, AChangeNeedsTheHeaderAndTheConsolesOwnOrigin) {
  ConsoleOrigins loopback("127.0.0.1", false);
  loopback.set_port(9400);
  ConsoleOrigins everywhere("0.0.0.0", false);
  everywhere.set_port(9400);
  // With true the console's own origin is https, and the plain http form of the same address is
  // refused.
  ConsoleOrigins proxied("127.0.0.1", true);
  proxied.set_port(9400);
  struct Case {
    const ConsoleOrigins& origins;
    const char* x_console;
    const char* origin;
    const char* host;
    bool admitted;
  };
  const Case cases[] = {
      {loopback, "1", "", "", true},
      {loopback, "1", "http://127.0.0.1:9400", "", true},
      {loopback, "1", "http://localhost:9400", "", true},
      {loopback, "1", "http://[::1]:9400", "", true},
      {loopback, "", "http://127.0.0.1:9400", "", false},
      {loopback, "true", "", "", false},
      {loopback, "1", "http://127.0.0.1:9401", "", false},
      {loopback, "1", "https://127.0.0.1:9400", "", false},
      {loopback, "1", "http://evil.example", "127.0.0.1:9400", false},
      {loopback, "1", "null", "", false},
      {everywhere, "1", "http://ops.example:9400", "ops.example:9400", true},
      {everywhere, "1", "http://evil.example", "ops.example:9400", false},
      {everywhere, "1", "http://ops.example:9400", "", false},
      {proxied, "1", "https://127.0.0.1:9400", "", true},
      {proxied, "1", "http://127.0.0.1:9400", "", false},
  };
  for (const auto& c : cases) {
    Request request;
    request.method = "POST";
    request.x_console = c.x_console;
    request.origin = c.origin;
    request.host = c.host;
    EXPECT_EQ(c.origins.admits_change(request), c.admitted) << c.x_console << " " << c.origin << " " << c.host;
  }
}

TEST(ProfileFields, AnOperatorSetsKnownFieldsToValuesOfTheirType) {
  using Json = nlohmann::ordered_json;
  struct Case {
    const char* field;
    Json value;
    bool admitted;
  };
  // Values are not converted: "5" is no number, 1 is no boolean and 1.5 is no count. Numbers end
  // at the largest signed 32-bit value, so 2147483648 is one too many. Lists are checked element
  // by element and objects for their members. ID, uID and Email are refused whatever the value, as
  // is an unknown field.
  const Case cases[] = {
      {"Fish", 0, true},
      {"Fish", 2147483647, true},
      {"Fish", 2147483648LL, false},
      {"Fish", -1, false},
      {"Fish", 1.5, false},
      {"Diamond", "5", false},
      {"Gender", 77, true},
      {"Gender", 70, true},
      {"Gender", 71, false},
      {"IsThereAvatar", true, true},
      {"IsThereAvatar", 1, false},
      {"Name", "نهر", true},
      {"Name", std::string(257, 'x'), false},
      {"Friends", Json::array({"a", "b"}), true},
      {"Friends", Json::array({1}), false},
      {"Purchases", Json::array(), true},
      {"InvitePlayers", Json{{"ID", "x"}, {"InviteTime", "2027-01-02T10:00:00"}}, true},
      {"InvitePlayers", Json{{"ID", "x"}}, false},
      {"ID", "other", false},
      {"uID", "0123456789", false},
      {"Email", "a@b.c", false},
      {"Fishes", 1, false},
  };
  // The function returns a reason to refuse, so an empty result means admitted.
  for (const auto& c : cases)
    EXPECT_EQ(!profile_edit_refusal(c.field, c.value).has_value(), c.admitted) << c.field << " " << c.value.dump();
}

TEST(LatencyQuantile, IsTheUpperBoundOfTheBucketTheShareFallsIn) {
  Metrics::LatencyBuckets buckets{};
  // With no requests there is no share to find, and the answer is 0.
  EXPECT_EQ(latency_quantile_ms(buckets, 0.99), 0);
  buckets[0] = 98;  // under 0.1 ms
  buckets[5] = 1;   // under 5 ms
  buckets[12] = 1;  // over the last bound
  EXPECT_DOUBLE_EQ(latency_quantile_ms(buckets, 0.5), 0.1);
  // Of 100 requests the 99th is wanted: the first bucket reaches 98, and the one at index 5 brings
  // the sum to 99, so its bound of 5 ms is the answer.
  EXPECT_DOUBLE_EQ(latency_quantile_ms(buckets, 0.99), 5);
  // The 100th request lies in the bucket that has no upper bound; 1000 is reported for it.
  EXPECT_DOUBLE_EQ(latency_quantile_ms(buckets, 1.0), 1000);
}

TEST(ServiceHistory, EachSampleIsTheChangeSinceTheOneBeforeAndAnHourIsKept) {
  ServiceHistory::Readings now{};
  std::int64_t clock = 1000;
  // Both functions capture by reference, so changing now or clock between samples is what the
  // history sees next.
  ServiceHistory history([&] { return now; }, [&] { return clock; });
  history.sample();  // the baseline
  // Five more samples than are kept, so the five oldest, including the one with errors and ad
  // requests, must have dropped out.
  for (int i = 0; i < static_cast<int>(ServiceHistory::kSamples) + 5; ++i) {
    clock += 10;
    now.requests.requests += 100;
    now.requests.errors += i == 0 ? 5 : 0;
    now.requests.latency[3] += 100;  // every request under 1 ms
    // A level, not a running total: it is reported as read, while the counters above are turned
    // into differences.
    now.requests.connections = i;
    if (i == 0) {
      now.ad_requests += 4;
      now.ad_fills += 3;
    }
    history.sample();
  }
  const auto health = nlohmann::json::parse(history.health_series());
  ASSERT_EQ(health["t"].size(), ServiceHistory::kSamples);
  EXPECT_EQ(health["t"].back(), clock);
  // The kept samples are 10 s apart, so the first and last are kSamples - 1 steps from each other.
  EXPECT_EQ(health["t"].front(), clock - 10 * (static_cast<std::int64_t>(ServiceHistory::kSamples) - 1));
  // 100 more requests in 10 s make 10 a second.
  EXPECT_DOUBLE_EQ(health["rps"].back().get<double>(), 10);
  EXPECT_DOUBLE_EQ(health["p99_ms"].back().get<double>(), 1);
  EXPECT_DOUBLE_EQ(health["error_rate"].back().get<double>(), 0);
  EXPECT_EQ(health["connections"].back(), static_cast<int>(ServiceHistory::kSamples) + 4);
  const auto fills = nlohmann::json::parse(history.fill_series());
  EXPECT_TRUE(fills["fill_rate"].back().is_null());  // no ad requests in that sample
}

TEST(ServiceHistory, TheFirstSamplesErrorAndFillRates) {
  ServiceHistory::Readings now{};
  std::int64_t clock = 0;
  ServiceHistory history([&] { return now; }, [&] { return clock; });
  history.sample();
  clock = 10;
  now.requests.requests = 20;
  now.requests.errors = 5;
  now.ad_requests = 4;
  now.ad_fills = 3;
  history.sample();
  // 5 errors in 20 requests. Index 0 is the second call to sample(), since the baseline adds no
  // entry of its own.
  EXPECT_DOUBLE_EQ(nlohmann::json::parse(history.health_series())["error_rate"][0].get<double>(), 0.25);
  EXPECT_DOUBLE_EQ(nlohmann::json::parse(history.fill_series())["fill_rate"][0].get<double>(), 0.75);
}

}  // namespace
}  // namespace vorkan::server
