/*
 * Runs the HTTP server as a real child process and checks its answers from outside. The
 * RequestsTest cases share a fixture that starts a fresh server on a fresh data folder, so exact
 * counter values can be expected in the metrics. Ordinary requests go through HttpClient; the
 * cases about connection limits, malformed input and timeouts open raw sockets, because they must
 * send broken bytes or hold a connection in a chosen state. Those cases find the port through
 * endpoint_of and collect what the server sends until the connection ends with read_until_closed.
 * The timeout cases start their own server with a one-second limit.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "tests/integration/support/server_process.h"
#include "tests/server/integration/http_client.h"
#include "tests/server/integration/players.h"

namespace vorkan::test {
namespace {

using it::ServerProcess;
using it::TempFolder;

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
    // The overload with ec reports the end of the stream as an error instead of throwing, so an
    // orderly close and a reset both leave the loop here. Bytes read before that are kept.
    auto n = s.read_some(asio::buffer(buf), ec);
    if (ec) break;
    reply.append(buf, n);
  }
  return reply;
}

// The members are built in the order they are declared and destroyed in reverse: the server needs
// the folder's path and the client needs the server's URL, and the server is stopped before its
// folder is removed.
class RequestsTest : public ::testing::Test {
 protected:
  TempFolder dir;
  // The limit of eight is what ConnectionsBeyondTheLimitAreTurnedAway fills with its idle sockets;
  // change both together.
  ServerProcess server{{.data = dir.path() / "data", .flags = {"--max-connections", "8"}}};
  HttpClient http{server.BaseUrl()};
};

TEST_F(RequestsTest, HealthAndUnknownRoutes) {
  auto health = http.get("/healthz");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, R"({"status":"ok"})");
  EXPECT_EQ(http.get("/nowhere").status, 404);
  // The path exists but not for this method, so the answer is 405 and not the 404 of an unknown
  // path.
  EXPECT_EQ(http.send("DELETE", "/healthz").status, 405);
  EXPECT_FALSE(http.get("/nowhere").error_message().empty());
}

TEST_F(RequestsTest, AnalyticsEventsAreCountedInTheMetrics) {
  auto player = sign_up(http, "events");
  // The same event without a token. It must not be counted, or the total below would be 4 and not
  // 3.
  EXPECT_EQ(http.post("/analytics/event", {{"name", "race_started"}, {"params", {{"room", "12"}}}}).status, 401);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(http.post("/analytics/event", {{"name", "race_started"}, {"params", {{"room", "12"}}}},
                        bearer(player.id_token))
                  .status,
              200);
  // Two events refused for their content: a name with a space and a newline, and params that are a
  // number instead of an object.
  EXPECT_EQ(http.post("/analytics/event", {{"name", "bad name\n"}}, bearer(player.id_token)).status, 400);
  EXPECT_EQ(http.post("/analytics/event", {{"name", "x"}, {"params", 3}}, bearer(player.id_token)).status, 400);
  auto metrics = http.get("/metrics");
  ASSERT_EQ(metrics.status, 200);
  // The newline closes the match, so a value such as 30 does not pass for 3.
  EXPECT_NE(metrics.body.find("vorkan_analytics_events_total{name=\"race_started\"} 3\n"), std::string::npos);
  // One sign-up on a fresh server gives exactly 1. The status label holds the class "2xx", not the
  // single code.
  EXPECT_NE(metrics.body.find("vorkan_http_requests_total{endpoint=\"/auth/signup\",method=\"POST\",status=\"2xx\"} 1\n"),
            std::string::npos);
  EXPECT_NE(metrics.body.find("vorkan_store_commits_total "), std::string::npos);
  // The text stops before the remaining labels, so the test does not depend on the bucket bounds.
  EXPECT_NE(metrics.body.find("vorkan_http_request_duration_seconds_bucket{endpoint=\"/analytics/event\",method=\"POST\""),
            std::string::npos);
}

TEST_F(RequestsTest, DocumentReadsAndWritesAreMeasuredApartWithTheirCommits) {
  auto player = sign_up(http, "measured");
  const std::string path = "/db/User/" + player.uid;
  // Writes {"Fish":0} and then {"Fish":1}. Two writes against three reads make a mix-up of the PUT
  // and GET series visible.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(http.put(path, "{\"Fish\":" + std::to_string(i) + "}", bearer(player.id_token)).status, 200);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(http.get(path, bearer(player.id_token)).status, 200);
  // A read without a token lands in the 4xx series and must leave the 2xx count at 3.
  EXPECT_EQ(http.get(path).status, 401);
  auto body = http.get("/metrics").body;
  for (const char* line : {"vorkan_http_requests_total{endpoint=\"/db/*\",method=\"PUT\",status=\"2xx\"} 2\n",
                           "vorkan_http_requests_total{endpoint=\"/db/*\",method=\"GET\",status=\"2xx\"} 3\n",
                           "vorkan_http_requests_total{endpoint=\"/db/*\",method=\"GET\",status=\"4xx\"} 1\n",
                           "vorkan_http_request_duration_seconds_count{endpoint=\"/db/*\",method=\"PUT\"} 2\n"})
    EXPECT_NE(body.find(line), std::string::npos) << line;
  // The sign-up (account and refresh token) and both writes were each committed: at least three writes in all.
  auto at = body.find("vorkan_store_batch_size_sum ");
  ASSERT_NE(at, std::string::npos) << body;
  // stoi stops at the first character that is not part of the number, so the rest of the metrics
  // text does no harm. The bound is a minimum because further commits by the server are no error.
  EXPECT_GE(std::stoi(body.substr(at + std::string("vorkan_store_batch_size_sum ").size())), 3);
  EXPECT_NE(body.find("vorkan_store_batch_size_bucket{le=\"1\"} "), std::string::npos);
}

TEST_F(RequestsTest, ConnectionsBeyondTheLimitAreTurnedAway) {
  asio::io_context io;
  const auto endpoint = endpoint_of(server);
  // The sockets stay in this vector so that their connections remain open and keep their places
  // while the ninth one connects.
  std::vector<asio::ip::tcp::socket> idle;
  for (int i = 0; i < 8; ++i) {
    idle.emplace_back(io);
    idle.back().connect(endpoint);
  }
  // The server counts a connection once it has accepted it: an answered
  // request on each proves all eight are counted.
  const std::string request = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
  char buf[512];
  for (auto& s : idle) {
    asio::write(s, asio::buffer(request));
    // One read is enough: any byte of the reply shows that the server has accepted this connection
    // and served it.
    EXPECT_GT(s.read_some(asio::buffer(buf)), 0u);
  }
  asio::ip::tcp::socket extra(io);
  extra.connect(endpoint);
  boost::system::error_code ec;
  // The ninth client sends no request; the refusal must come unasked and the server must then
  // close, or this read would not end.
  std::string reply = read_until_closed(extra, ec);
  // The spaces around the number match it as the status code in "HTTP/1.1 503 ...", not as digits
  // inside another word.
  EXPECT_NE(reply.find(" 503 "), std::string::npos) << reply;
  idle.clear();
}

TEST_F(RequestsTest, MalformedRequestsGetAnErrorNotACrash) {
  asio::io_context io;
  const auto endpoint = endpoint_of(server);
  // Three kinds of bad input: a line that is no request, a negative Content-Length, and a header
  // value of 20000 characters.
  for (const std::string& garbage : {std::string("NOT HTTP AT ALL\r\n\r\n"),
                                    std::string("GET / HTTP/1.1\r\nContent-Length: -5\r\n\r\n"),
                                    std::string("GET /healthz HTTP/1.1\r\nX: ") + std::string(20000, 'a') + "\r\n\r\n"}) {
    // A new connection for each input, since the server is expected to close the one before.
    asio::ip::tcp::socket s(io);
    s.connect(endpoint);
    asio::write(s, asio::buffer(garbage));
    boost::system::error_code ec;
    std::string reply = read_until_closed(s, ec);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // reply begins with a 4xx status line. Which 4xx it is does not matter.
    EXPECT_EQ(reply.rfind("HTTP/1.1 4", 0), 0u) << reply;
  }
  // The same server process must still serve a normal request after the bad ones.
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
  // The second request lacks the blank line that ends the headers, so it never becomes complete.
  // The third is complete and gets its reply, after which the connection falls idle.
  const Case cases[] = {{"nothing sent", "", false},
                        {"half a request", "GET /healthz HTTP/1.1\r\nHost: x\r\n", false},
                        {"idle after a keep-alive reply", "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n", true}};
  for (const auto& c : cases) {
    asio::ip::tcp::socket s(io);
    s.connect(endpoint);
    timeval bound{10, 0};  // the test never hangs on a server that keeps the connection
    ::setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    // The clock starts after the connect, so the server's own timer may have begun slightly
    // earlier. The lower bound of 900 ms leaves room for that below the one-second timeout.
    auto start = Clock::now();
    if (!c.sent.empty()) asio::write(s, asio::buffer(c.sent));
    boost::system::error_code ec;
    std::string reply = read_until_closed(s, ec);
    auto waited = Clock::now() - start;
    // An orderly close and a reset both count as the server ending the connection; another error
    // fails the case.
    EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << c.what << ": " << ec.message();
    EXPECT_GE(waited, std::chrono::milliseconds(900)) << c.what;
    EXPECT_LT(waited, std::chrono::seconds(5)) << c.what;
    // Compares two truth values, so it checks both directions: the complete request must get its
    // 200, and the other two must not.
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
  // The name has 1,000,000 characters, which makes each GET of this document a reply of about a
  // megabyte.
  const std::string document = "{\"ID\":\"" + player.uid + "\",\"Name\":\"" + std::string(1000 * 1000, 'x') + "\"}";
  ASSERT_EQ(http.put(path, document, "Bearer " + player.id_token).status, 200);

  // Twenty replies of a megabyte each are far more than the socket buffers
  // hold: the server's write stalls while the client reads nothing.
  asio::io_context io;
  asio::ip::tcp::socket s(io);
  s.open(asio::ip::tcp::v4());
  // Set before the connect, because the TCP window scale is agreed during the handshake. A small
  // buffer makes the server's write stall early.
  s.set_option(asio::socket_base::receive_buffer_size(64 * 1024));
  s.connect(endpoint_of(server));
  timeval bound{10, 0};
  ::setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  std::string requests;
  for (int i = 0; i < 20; ++i)
    requests += "GET " + path + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + player.id_token + "\r\n\r\n";
  asio::write(s, asio::buffer(requests));
  // Three seconds without reading outlast the one-second write timeout, so the server has to give
  // up before the first read below.
  std::this_thread::sleep_for(std::chrono::seconds(3));

  auto start = Clock::now();
  boost::system::error_code ec;
  // What is read now is what was already in the socket buffers when the server stopped writing.
  std::string received = read_until_closed(s, ec);
  EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << "the connection ended once its buffers were read";
  EXPECT_GT(received.size(), 0u);
  // Twenty complete replies would hold at least twenty documents, about 20 MB; fewer bytes mean
  // that the replies were cut off.
  EXPECT_LT(received.size(), 20 * document.size()) << "the server gave up the stalled write";
}

}  // namespace
}  // namespace vorkan::test
