/*
 * Tests the server as a network program: routes and metrics, connection limits, timeouts, port
 * conflicts, shutdown and the failure log. Ordinary requests go through HttpClient, while cases
 * that need half a request, a chosen client address or a stalled reader write raw bytes to Asio
 * sockets. The raw tests follow one pattern: bring connections into a known state, often proved by
 * a health round trip, then watch how the server ends them and how long that takes. Many finish
 * with a fresh request, to show that the server still answers.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include "tests/integration/support/process.h"
#include "tests/integration/support/server_process.h"
#include "tests/integration/support/http_client.h"
#include "tests/integration/support/players.h"

namespace integration_test {
namespace {


namespace asio = boost::asio;

// The loopback endpoint of a server's "http://127.0.0.1:<port>".
asio::ip::tcp::endpoint endpoint_of(const ServerProcess& server) {
  auto colon = server.BaseUrl().rfind(':');
  auto port = static_cast<unsigned short>(std::stoi(server.BaseUrl().substr(colon + 1)));
  return {asio::ip::make_address("127.0.0.1"), port};
}

// Everything the peer sends until the connection ends; ec tells how it ended.
std::string read_until_closed(asio::ip::tcp::socket& s, boost::system::error_code& ec) {
  std::string reply;
  char buf[512];
  for (;;) {
    auto n = s.read_some(asio::buffer(buf), ec);
    // A normal close arrives here as eof, so ec is set whenever this returns. Callers that care
    // how the connection ended accept eof or connection_reset.
    if (ec) break;
    reply.append(buf, n);
  }
  return reply;
}

// A connection to the server from a chosen loopback address (127.0.0.2 and
// up reach the server like other clients would), whose reads give up after
// ten seconds so that a test never hangs.
asio::ip::tcp::socket connect_from(asio::io_context& io, const ServerProcess& server, const char* local) {
  // Opened and bound by hand because a plain connect lets the system choose the local address. The
  // socket must be open before bind; port 0 leaves the port to the system, so one address can hold
  // many connections.
  asio::ip::tcp::socket s(io);
  s.open(asio::ip::tcp::v4());
  s.bind({asio::ip::make_address(local), 0});
  s.connect(endpoint_of(server));
  timeval bound{10, 0};
  ::setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  return s;
}

// Sends GET /healthz on a kept-alive connection; its reply's status line.
std::string health_round_trip(asio::ip::tcp::socket& s) {
  asio::write(s, asio::buffer(std::string("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")));
  std::string reply;
  boost::system::error_code ec;
  // The connection stays open after the reply, so reading up to its end would wait for a timeout.
  // The tail of the known health body marks the end instead.
  asio::read_until(s, asio::dynamic_buffer(reply), "\"ok\"}", ec);
  // If nothing arrived, find gives npos and the result is an empty string, so a lost connection
  // shows up as a failed comparison in the caller.
  return reply.substr(0, reply.find("\r\n"));
}

class RequestsTest : public ::testing::Test {
 protected:
  TempFolder dir;
  // Every connection of these tests comes from one address: give it the
  // whole of the small limit, so that a connection still closing on the
  // server's side does not make the next request wait for its share.
  ServerProcess server{{.data = dir.path() / "data",
                        .flags = {"--max-connections", "8", "--max-connections-per-address", "8"}}};
  HttpClient http{server.BaseUrl()};
};

TEST_F(RequestsTest, HealthAndUnknownRoutes) {
  auto health = http.get("/healthz");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, R"({"status":"ok"})");
  // An unknown path is 404, while a known path with the wrong method is 405.
  EXPECT_EQ(http.get("/nowhere").status, 404);
  EXPECT_EQ(http.send("DELETE", "/healthz").status, 405);
  EXPECT_FALSE(http.get("/nowhere").error_message().empty());
}

// The counts are the operator's: served on their own loopback address, not
// on the public port, where /healthz stays.
TEST_F(RequestsTest, MetricsAreServedOnTheirOwnAddressOnly) {
  // rfind with position 0 matches at the start only, so this is a prefix test; the tests below
  // check status lines in the same way.
  ASSERT_EQ(server.MetricsUrl().rfind("http://127.0.0.1:", 0), 0u) << server.MetricsUrl();
  ASSERT_NE(server.MetricsUrl(), server.BaseUrl());
  EXPECT_EQ(http.post("/ads/request", {{"format", "banner"}, {"unit", "u"}}).status, 200);
  EXPECT_EQ(http.get("/metrics").status, 404);
  EXPECT_EQ(http.get("/healthz").status, 200);
  HttpClient scraper(server.MetricsUrl());
  auto metrics = scraper.get("/metrics");
  EXPECT_EQ(metrics.status, 200);
  // The ad request went to the public port and its count appears on the metrics port: two
  // listeners of one process.
  EXPECT_NE(metrics.body.find("vorkan_ads_events_total{unit=\"u\",format=\"banner\",event=\"request\"} 1"),
            std::string::npos)
      << metrics.body;
  EXPECT_EQ(scraper.get("/healthz").status, 200);
  // A document route on the public port answers 401 without credentials; the 404 here means the
  // route does not exist on this address.
  EXPECT_EQ(scraper.get("/db/User/x").status, 404) << "the metrics address serves nothing else";
}

TEST_F(RequestsTest, AnalyticsEventsAreCountedInTheMetrics) {
  auto player = sign_up(http, "events");
  // Refused for want of a token, so it must not be counted; the same holds for the two invalid
  // events below. Exactly three remain.
  EXPECT_EQ(http.post("/analytics/event", {{"name", "race_started"}, {"params", {{"room", "12"}}}}).status, 401);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(http.post("/analytics/event", {{"name", "race_started"}, {"params", {{"room", "12"}}}},
                        bearer(player.id_token))
                  .status,
              200);
  EXPECT_EQ(http.post("/analytics/event", {{"name", "bad name\n"}}, bearer(player.id_token)).status, 400);
  EXPECT_EQ(http.post("/analytics/event", {{"name", "x"}, {"params", 3}}, bearer(player.id_token)).status, 400);
  auto metrics = HttpClient(server.MetricsUrl()).get("/metrics");
  ASSERT_EQ(metrics.status, 200);
  // The line break after the number is part of the match; without it, 3 would also match 30.
  EXPECT_NE(metrics.body.find("vorkan_analytics_events_total{name=\"race_started\"} 3\n"), std::string::npos);
  EXPECT_NE(metrics.body.find("vorkan_http_requests_total{endpoint=\"/auth/signup\",method=\"POST\",status=\"2xx\"} 1\n"),
            std::string::npos);
  // Matched up to the value only, since the test does not fix how many commits the requests take.
  EXPECT_NE(metrics.body.find("vorkan_store_commits_total "), std::string::npos);
  EXPECT_NE(metrics.body.find("vorkan_http_request_duration_seconds_bucket{endpoint=\"/analytics/event\",method=\"POST\""),
            std::string::npos);
}

TEST_F(RequestsTest, DocumentReadsAndWritesAreMeasuredApartWithTheirCommits) {
  auto player = sign_up(http, "measured");
  const std::string path = "/db/User/" + player.uid;
  // The bodies differ, {"Fish":0} and then {"Fish":1}, so the second write is a real change too.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(http.put(path, "{\"Fish\":" + std::to_string(i) + "}", bearer(player.id_token)).status, 200);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(http.get(path, bearer(player.id_token)).status, 200);
  EXPECT_EQ(http.get(path).status, 401);
  auto body = HttpClient(server.MetricsUrl()).get("/metrics").body;
  for (const char* line : {"vorkan_http_requests_total{endpoint=\"/db/*\",method=\"PUT\",status=\"2xx\"} 2\n",
                           "vorkan_http_requests_total{endpoint=\"/db/*\",method=\"GET\",status=\"2xx\"} 3\n",
                           "vorkan_http_requests_total{endpoint=\"/db/*\",method=\"GET\",status=\"4xx\"} 1\n",
                           "vorkan_http_request_duration_seconds_count{endpoint=\"/db/*\",method=\"PUT\"} 2\n"})
    EXPECT_NE(body.find(line), std::string::npos) << line;
  // The sign-up (account and refresh token) and both writes were each committed: at least three writes in all.
  auto at = body.find("vorkan_store_batch_size_sum ");
  ASSERT_NE(at, std::string::npos) << body;
  EXPECT_GE(std::stoi(body.substr(at + std::string("vorkan_store_batch_size_sum ").size())), 3);
  EXPECT_NE(body.find("vorkan_store_batch_size_bucket{le=\"1\"} "), std::string::npos);
}

TEST(ConnectionSlots, OneAddressGetsItsShareAndAFreshClientIsServed) {
  TempFolder dir;
  ServerProcess server(
      {.data = dir.path() / "data", .flags = {"--max-connections", "8", "--max-connections-per-address", "4"}});
  asio::io_context io;
  std::vector<asio::ip::tcp::socket> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(connect_from(io, server, "127.0.0.2"));
    // A finished round trip proves that the server has accepted this connection. connect alone can
    // succeed while the connection still waits in the kernel's queue, where it would not yet count
    // towards the share.
    EXPECT_EQ(health_round_trip(held.back()), "HTTP/1.1 200 OK") << i;
  }
  // The address has its share: more connections from it are turned away...
  for (int i = 0; i < 8; ++i) {
    auto extra = connect_from(io, server, "127.0.0.2");
    boost::system::error_code ec;
    // Nothing is sent first: the 503 comes on connecting, and the server then closes.
    std::string reply = read_until_closed(extra, ec);
    EXPECT_EQ(reply.rfind("HTTP/1.1 503", 0), 0u) << reply;
  }
  // ...and another client is served.
  HttpClient fresh(server.BaseUrl(), "127.0.0.1");
  EXPECT_EQ(fresh.get("/healthz").status, 200);
  // Turning the extra connections away must not have cost the earlier ones their slots.
  for (auto& s : held) EXPECT_EQ(health_round_trip(s), "HTTP/1.1 200 OK");
}

TEST(ConnectionSlots, AFullServerShedsTheConnectionThatWaitedLongestForAFreshClient) {
  TempFolder dir;
  ServerProcess server({.data = dir.path() / "data",
                        .flags = {"--threads", "1", "--max-connections", "8", "--max-connections-per-address", "4"}});
  asio::io_context io;
  std::vector<asio::ip::tcp::socket> idle;
  // Two addresses with four connections each fill all eight slots, while neither goes over its
  // share. The round trips run one after another, so idle.front() has waited the longest.
  for (const char* address : {"127.0.0.2", "127.0.0.3"}) {
    for (int i = 0; i < 4; ++i) {
      idle.push_back(connect_from(io, server, address));
      EXPECT_EQ(health_round_trip(idle.back()), "HTTP/1.1 200 OK");
    }
  }
  HttpClient fresh(server.BaseUrl(), "127.0.0.1");
  EXPECT_EQ(fresh.get("/healthz").status, 200);
  // The first connection, idle the longest, made room; the others stay.
  boost::system::error_code ec;
  // Returns once the server has closed this connection; nothing more was requested on it, so no
  // reply is expected.
  read_until_closed(idle.front(), ec);
  EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
  // Starts at 1 because the first was given up. A round trip on the other seven shows that exactly
  // one connection was closed for the newcomer.
  for (std::size_t i = 1; i < idle.size(); ++i) EXPECT_EQ(health_round_trip(idle[i]), "HTTP/1.1 200 OK") << i;
}

// The descriptors a process holds open.
std::size_t OpenDescriptors(pid_t pid) {
  // Errors go into ec and end the loop, so a process that is gone gives 0 instead of an exception.
  std::error_code ec;
  std::size_t count = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++count;
  return count;
}

// Raises this process's open-file limit (the server started after inherits
// it) to at least `wanted`; false when the hard limit is lower.
bool RaiseOpenFileLimit(rlim_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max < wanted) return false;
  // Only the soft limit is raised, which needs no privilege up to the hard limit; a soft limit
  // that is already higher stays.
  limit.rlim_cur = std::max(limit.rlim_cur, wanted);
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Fifty addresses, each well within its share, send half a request head on
// every slot of the server: a fresh client pushes out the oldest unfinished
// head instead of getting 503 until the head time ends.
TEST(ConnectionSlots, HalfSentHeadsFromManyAddressesDoNotLockOutAFreshClient) {
  using Clock = std::chrono::steady_clock;
  // 50 addresses with 20 connections each make 1000, exactly the server's --max-connections below.
  constexpr int kAddresses = 50, kPerAddress = 20, kFresh = 30;
  // Has to run before the server starts, which inherits the limit. Each of the two processes holds
  // its own end of the 1000 connections, besides the files it has open anyway.
  if (!RaiseOpenFileLimit(4096)) GTEST_SKIP() << "needs 4096 open files";
  TempFolder dir;
  ServerProcess server({.data = dir.path() / "data", .flags = {"--max-connections", "1000"}});
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  // Taken before the first connection, so that growth over this number counts accepted
  // connections.
  const std::size_t descriptors = OpenDescriptors(server.Pid());
  asio::io_context io;
  std::vector<asio::ip::tcp::socket> held;
  for (int a = 0; a < kAddresses; ++a) {
    const std::string address = "127.0.1." + std::to_string(a + 1);
    for (int i = 0; i < kPerAddress; ++i) {
      held.push_back(connect_from(io, server, address.c_str()));
      // The blank line that ends a head is left out, so the server keeps waiting for more.
      asio::write(held.back(), asio::buffer(std::string("GET /healthz HTTP/1.1\r\nHost: x\r\n")));
    }
  }
  // Bounded wait until the server holds every one of them.
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  // A connection can be established before the server accepts it. Without this wait the fresh
  // clients could find free slots, and the test would pass without the server ever being full.
  while (OpenDescriptors(server.Pid()) < descriptors + held.size() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GE(OpenDescriptors(server.Pid()), descriptors + held.size());

  int answered_in_time = 0;
  for (int i = 0; i < kFresh; ++i) {
    // The clock starts before connecting, so time spent waiting for a slot counts as well.
    const auto start = Clock::now();
    auto fresh = connect_from(io, server, "127.0.0.1");
    const std::string status = health_round_trip(fresh);
    // The comparison adds 1 or 0. A correct reply after a second or more does not count, because
    // waiting for the head time to free a slot is what must not happen.
    answered_in_time += status == "HTTP/1.1 200 OK" && Clock::now() - start < std::chrono::seconds(1);
  }
  // One of the thirty may be late or refused; more than that fails the test.
  EXPECT_GE(answered_in_time, kFresh - 1);
}

TEST(ConnectionSlots, AHeadSentAByteAtATimeIsCutOffAfterTheHeadTime) {
  using Clock = std::chrono::steady_clock;
  TempFolder dir;
  ServerProcess server({.data = dir.path() / "data", .flags = {"--head-timeout", "1"}});
  asio::io_context io;
  auto slow = connect_from(io, server, "127.0.0.2");
  timeval short_wait{0, 200 * 1000};  // each read waits at most 0.2 s for the server to close
  ::setsockopt(slow.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &short_wait, sizeof short_wait);
  // The padding makes the head 247 bytes long. Sent one byte per pass, it is still unfinished when
  // the one-second head time ends.
  const std::string head = "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Padding: " + std::string(200, 'a') + "\r\n\r\n";
  const auto start = Clock::now();
  bool closed = false;
  for (std::size_t sent = 0; sent < head.size() && !closed && Clock::now() - start < std::chrono::seconds(10);
       ++sent) {
    boost::system::error_code ec;
    asio::write(slow, asio::buffer(head.data() + sent, 1), ec);
    char byte;
    slow.read_some(asio::buffer(&byte, 1), ec);
    // A received byte (no error) counts as closed too: the head is not complete, so whatever the
    // server sends can only mean that it gave up waiting.
    closed = ec == asio::error::eof || ec == asio::error::connection_reset || (!ec) || ec == asio::error::broken_pipe;
  }
  const auto waited = Clock::now() - start;
  EXPECT_TRUE(closed) << "the server kept a head arriving a byte every 0.2 s";
  // The lower bound shows that the head got its second, with 0.1 s left for timer differences; the
  // upper bound shows that new bytes do not keep extending the time.
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(5));
  HttpClient fresh(server.BaseUrl());
  EXPECT_EQ(fresh.get("/healthz").status, 200);
}

TEST(ListenPort, ASecondServerOnAPortInUseRefusesToStart) {
  TempFolder dir;
  ServerProcess first({.data = dir.path() / "first"});
  // Cuts off the scheme and leaves host:port, the form that --listen takes.
  const std::string taken = first.BaseUrl().substr(std::string("http://").size());
  // A refusal ends the process by itself. A server that did start would go on running, so the ten
  // seconds bound that case.
  auto second = RunProcess(ServerProcess::BinaryPath(),
                               {"--listen", taken, "--data", (dir.path() / "second").string(), "--threads", "2"}, {},
                               std::chrono::seconds(10));
  EXPECT_EQ(second.exit_code, 1) << second.out << second.err;
  EXPECT_NE(second.err.find("already in use"), std::string::npos) << second.err;

  // Any other program's socket on the port counts too, one that would share it as well.
  asio::io_context io;
  asio::ip::tcp::acceptor other(io);
  other.open(asio::ip::tcp::v4());
  // Linux lets two sockets share a port only when both set this option, and it must be set before
  // bind. A server that merely relied on bind failing could share the port if it set the option as
  // well.
  int one = 1;
  ::setsockopt(other.native_handle(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
  other.bind({asio::ip::make_address("127.0.0.1"), 0});
  other.listen();
  // Binding to port 0 let the system choose, so the real number is read back from the socket.
  const std::string port = std::to_string(other.local_endpoint().port());
  auto third = RunProcess(ServerProcess::BinaryPath(),
                              {"--listen", "127.0.0.1:" + port, "--data", (dir.path() / "third").string()}, {},
                              std::chrono::seconds(10));
  EXPECT_EQ(third.exit_code, 1) << third.out << third.err;
  EXPECT_EQ(HttpClient(first.BaseUrl()).get("/healthz").status, 200);
}

TEST(Shutdown, ASignUpInFlightIsAnsweredAndTheServerExitsWithZero) {
  using Clock = std::chrono::steady_clock;
  TempFolder dir;
  ServerProcess server({.data = dir.path() / "data"});
  asio::io_context io;
  // This connection has been served and then stays silent. It stands for kept-alive clients, which
  // must not delay the shutdown.
  auto idle = connect_from(io, server, "127.0.0.1");
  ASSERT_EQ(health_round_trip(idle), "HTTP/1.1 200 OK");
  auto s = connect_from(io, server, "127.0.0.1");
  // The round trip makes sure that the server is already serving this connection; one still
  // waiting to be accepted could be dropped by the stop instead of answered.
  ASSERT_EQ(health_round_trip(s), "HTTP/1.1 200 OK");
  const std::string body = R"({"email":"stopped@example.com","password":"secret-pass"})";
  // Headers and body are written in full before the signal, so the server has a whole request to
  // finish.
  asio::write(s, asio::buffer("POST /auth/signup HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
  // The request is in the server's socket buffer, its password not hashed yet.
  const auto stopped = Clock::now();
  server.Signal(SIGTERM);
  boost::system::error_code ec;
  // Ends when the server closes the connection, after the reply. The Connection: close checked
  // below announces that to the client.
  const std::string reply = read_until_closed(s, ec);
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  EXPECT_NE(reply.find("\"idToken\""), std::string::npos) << reply;
  EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
  s.close();
  const auto status = server.WaitForExit(std::chrono::seconds(15));
  // An empty result means that the process was still running after 15 seconds. Otherwise it is a
  // wait status, which the macros below split into a normal exit and its code.
  ASSERT_TRUE(status) << "the server did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  // The idle connection did not hold the stop for the whole grace time.
  EXPECT_LT(Clock::now() - stopped, std::chrono::seconds(5));
  read_until_closed(idle, ec);
  EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();

  // The account was committed: a server on the same folder knows it.
  ServerProcess again({.data = dir.path() / "data"});
  HttpClient http(again.BaseUrl());
  EXPECT_EQ(http.post("/auth/signin", {{"email", "stopped@example.com"}, {"password", "secret-pass"}}).status, 200);
}

TEST(FailureLog, EveryFailedRequestIsLoggedTooLargeBodiesIncluded) {
  TempFolder dir;
  // The limit of 1000 leaves room for the sign-up but not for the 5000-character name below.
  // keep_errors makes the server's stderr available to Errors().
  ServerProcess server({.data = dir.path() / "data", .flags = {"--max-body-bytes", "1000"}, .keep_errors = true});
  HttpClient http(server.BaseUrl());
  Player player = sign_up(http, "logged");
  EXPECT_EQ(http.put("/db/User/" + player.uid, "{\"Name\":\"" + std::string(5000, 'x') + "\"}", bearer(player.id_token))
                .status,
            413);
  EXPECT_EQ(http.get("/nowhere").status, 404);
  // The endpoints are the grouped names, not the requested paths, so neither the uid nor
  // "/nowhere" is expected in them. The second text stops after the status and leaves open what
  // follows.
  const std::string expected[] = {
      R"(event=request_failed method="PUT" endpoint="/db/*" status="413" reason="The request body is too large.")",
      R"(event=request_failed method="GET" endpoint="other" status="404")"};
  std::string errors;
  // At most 100 tries of 50 ms, about five seconds; the loop ends early once both lines are there.
  for (int i = 0; i < 100; ++i) {  // the log is read from the server's stderr as it comes
    errors = server.Errors();
    if (errors.find(expected[0]) != std::string::npos && errors.find(expected[1]) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (const auto& line : expected) EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
  // The token was sent with the refused write, so this shows that logging a failure does not put
  // credentials into the log.
  EXPECT_EQ(errors.find(player.id_token), std::string::npos);
}

TEST_F(RequestsTest, MalformedRequestsGetAnErrorNotACrash) {
  asio::io_context io;
  const auto endpoint = endpoint_of(server);
  // Three different failures: a line that is no HTTP request, a negative body length, and a header
  // of 20,000 characters. Each must get a 4xx reply before its connection ends.
  for (const std::string& garbage : {std::string("NOT HTTP AT ALL\r\n\r\n"),
                                    std::string("GET / HTTP/1.1\r\nContent-Length: -5\r\n\r\n"),
                                    std::string("GET /healthz HTTP/1.1\r\nX: ") + std::string(20000, 'a') + "\r\n\r\n"}) {
    asio::ip::tcp::socket s(io);
    s.connect(endpoint);
    asio::write(s, asio::buffer(garbage));
    boost::system::error_code ec;
    std::string reply = read_until_closed(s, ec);
    EXPECT_EQ(reply.rfind("HTTP/1.1 4", 0), 0u) << reply;
  }
  EXPECT_EQ(http.get("/healthz").status, 200);
}

TEST(SocketTimeouts, SilentHalfSentAndIdleConnectionsAreClosedAfterTheReadTimeout) {
  using Clock = std::chrono::steady_clock;
  TempFolder dir;
  ServerProcess server({.data = dir.path() / "data", .flags = {"--read-timeout", "1"}});
  const auto endpoint = endpoint_of(server);
  asio::io_context io;
  struct Case {
    const char* what;
    std::string sent;
    bool answered;
  };
  // Only the last text ends with the blank line that completes a head, so only it gets a reply;
  // that connection then waits for a next request which does not come.
  const Case cases[] = {{"nothing sent", "", false},
                        {"half a request", "GET /healthz HTTP/1.1\r\nHost: x\r\n", false},
                        {"idle after a keep-alive reply", "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n", true}};
  for (const auto& c : cases) {
    asio::ip::tcp::socket s(io);
    s.connect(endpoint);
    timeval bound{10, 0};  // the test never hangs on a server that keeps the connection
    ::setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    // Measured from before sending. In the third case the wait therefore includes the short time
    // of the reply, which the upper bound easily covers.
    auto start = Clock::now();
    if (!c.sent.empty()) asio::write(s, asio::buffer(c.sent));
    boost::system::error_code ec;
    std::string reply = read_until_closed(s, ec);
    auto waited = Clock::now() - start;
    EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << c.what << ": " << ec.message();
    EXPECT_GE(waited, std::chrono::milliseconds(900)) << c.what;
    EXPECT_LT(waited, std::chrono::seconds(5)) << c.what;
    // Compares two booleans: the reply starts with a 200 exactly when one is expected. The
    // unfinished cases may end with silence or with an error status.
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0) == 0, c.answered) << c.what << ": " << reply;
  }
}

TEST(SocketTimeouts, AClientThatStopsReadingIsCutOffAfterTheWriteTimeout) {
  using Clock = std::chrono::steady_clock;
  TempFolder dir;
  ServerProcess server({.data = dir.path() / "data", .flags = {"--write-timeout", "1"}});
  HttpClient http(server.BaseUrl());
  Player player = sign_up(http);
  const std::string path = "/db/User/" + player.uid;
  // A little over 1,000,000 bytes, which still fits into the default body limit.
  const std::string document = "{\"ID\":\"" + player.uid + "\",\"Name\":\"" + std::string(1000 * 1000, 'x') + "\"}";
  ASSERT_EQ(http.put(path, document, "Bearer " + player.id_token).status, 200);

  // Twenty replies of a megabyte each are far more than the socket buffers
  // hold: the server's write stalls while the client reads nothing.
  asio::io_context io;
  asio::ip::tcp::socket s(io);
  s.open(asio::ip::tcp::v4());
  // Set before connecting, because the window scale is agreed during the handshake. A small fixed
  // buffer keeps the kernel from absorbing the replies for a client that does not read.
  s.set_option(asio::socket_base::receive_buffer_size(64 * 1024));
  s.connect(endpoint_of(server));
  timeval bound{10, 0};
  ::setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  std::string requests;
  // The requests are pipelined: all twenty are sent on one connection without reading a reply in
  // between.
  for (int i = 0; i < 20; ++i)
    requests += "GET " + path + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + player.id_token + "\r\n\r\n";
  asio::write(s, asio::buffer(requests));
  // Longer than the one-second write timeout, so the server has given up by the time the client
  // starts to read.
  std::this_thread::sleep_for(std::chrono::seconds(3));

  // Started after the pause, so this measures only how long it takes to drain what was already
  // buffered and reach the end.
  auto start = Clock::now();
  boost::system::error_code ec;
  std::string received = read_until_closed(s, ec);
  EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << "the connection ended once its buffers were read";
  EXPECT_GT(received.size(), 0u);
  // A server that waited for the reader would deliver all twenty documents, over 20,000,000 bytes.
  // Less than that, but more than nothing, means that it began to reply and then stopped.
  EXPECT_LT(received.size(), 20 * document.size()) << "the server gave up the stalled write";
}

}  // namespace
}  // namespace integration_test
