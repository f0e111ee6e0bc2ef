// The curl worker against a loopback responder: connection reuse, replies of
// any status, refused requests, oversized replies and shutdown.

#include "platform/cloud/curl_http_client.h"

#include <gtest/gtest.h>

#include <mutex>

#include "tests/support/tiny_http_server.h"

namespace cloud_test {

namespace {

using test_support::TinyHttpServer;
using namespace std::chrono_literals;

// Each reply is awaited before the next request starts, so the connection is idle again by then.
// Five requests over one connection show that it is kept open between calls.
TEST(CurlHttpClientTest, SequentialRequestsReuseOneConnection) {
  TinyHttpServer server(0, 200, R"({"ok":true})");
  ASSERT_TRUE(server.Listening());
  cloud::CurlHttpClient http;
  for (int i = 0; i < 5; ++i) {
    auto reply = http.Get(server.BaseUrl() + "/healthz", "");
    ASSERT_TRUE(reply.Wait(10s));
    ASSERT_TRUE(reply.IsCompletedSuccessfully()) << reply.Error();
    EXPECT_EQ(reply.Result().body, R"({"ok":true})");
  }
  EXPECT_EQ(server.Requests(), 5);
  EXPECT_EQ(server.Connections(), 1);
}

// An HTTP error status is not a task failure: the 404 arrives as a result with its body. The
// client puts the "?" between URL and query, and the slash inside the query stays unescaped.
TEST(CurlHttpClientTest, AnyStatusCompletesWithItsBodyAndTheQueryIsAppended) {
  TinyHttpServer server(0, 404, R"({"error":{"message":"Not found."}})");
  cloud::CurlHttpClient http;
  auto reply = http.Get(server.BaseUrl() + "/api/Time/current/zone", "timeZone=Europe/Amsterdam");
  ASSERT_TRUE(reply.Wait(10s));
  ASSERT_TRUE(reply.IsCompletedSuccessfully()) << reply.Error();
  EXPECT_EQ(reply.Result().status, 404);
  EXPECT_EQ(reply.Result().body, R"({"error":{"message":"Not found."}})");
  EXPECT_EQ(server.LastRequestLine(), "GET /api/Time/current/zone?timeZone=Europe/Amsterdam HTTP/1.1");
}

TEST(CurlHttpClientTest, PutAndPostSendTheirBodies) {
  TinyHttpServer server(0, 200, "{}");
  cloud::CurlHttpClient http;
  for (const char* method : {"PUT", "POST"}) {
    cloud::HttpRequest request;
    request.method = method;
    request.url = server.BaseUrl() + "/db/User/x";
    request.body = std::string(5000, 'a');  // large enough that curl would otherwise wait for 100-continue
    auto reply = http.Send(request);
    ASSERT_TRUE(reply.Wait(10s));
    ASSERT_TRUE(reply.IsCompletedSuccessfully()) << reply.Error();
    EXPECT_EQ(server.LastRequestLine(), std::string(method) + " /db/User/x HTTP/1.1");
  }
}

TEST(CurlHttpClientTest, MalformedRequestsFaultAtOnceWithoutSending) {
  cloud::CurlHttpClient http;
  struct Case {
    cloud::HttpRequest request;
    std::string error_start;
  };
  // The last two cases carry CR LF inside the URL or a header value. Sent as they are, those would
  // end the line and let the rest pass as an extra header.
  std::vector<Case> cases = {
      {{"GET", "file:///etc/passwd", {}, ""}, "not an http(s) URL"},
      {{"GET", "ftp://127.0.0.1/", {}, ""}, "not an http(s) URL"},
      {{"PATCH", "http://127.0.0.1:9/", {}, ""}, "unsupported HTTP method"},
      {{"GET", "http://127.0.0.1:9/\r\nX: y", {}, ""}, "line break in URL"},
      {{"GET", "http://127.0.0.1:9/", {{"Authorization", "Bearer a\r\nX-Injected: 1"}}, ""}, "malformed header"},
  };
  for (const auto& c : cases) {
    auto task = http.Send(c.request);
    // There is no Wait here, so the task must already be faulted when Send returns.
    ASSERT_TRUE(task.IsFaulted()) << c.request.url;
    // rfind with position 0 can only match at the start, which makes this a prefix test; the text
    // after the prefix is left open.
    EXPECT_EQ(task.Error().rfind(c.error_start, 0), 0u) << task.Error();
  }
}

TEST(CurlHttpClientTest, OversizedReplyFaults) {
  TinyHttpServer server(0, 200, std::string(4096, 'x'));
  cloud::CurlHttpOptions options;
  // The body of 4096 bytes is well over this limit of 1000, so the request must fault instead of
  // handing over a shortened body.
  options.largest_reply = 1000;
  cloud::CurlHttpClient http(options);
  auto reply = http.Get(server.BaseUrl() + "/", "");
  ASSERT_TRUE(reply.Wait(10s));
  ASSERT_TRUE(reply.IsFaulted());
  EXPECT_NE(reply.Error().find("too large"), std::string::npos) << reply.Error();
}

TEST(CurlHttpClientTest, ShutdownCancelsHeldRequestsAndRefusesNewOnes) {
  int closed_port;
  {
    // The probe takes a port and gives it up at the end of the scope, so a later connection to
    // that port is expected to be refused. The text after the last colon of its base URL is the
    // port number.
    TinyHttpServer probe;
    closed_port = std::stoi(probe.BaseUrl().substr(probe.BaseUrl().rfind(':') + 1));
  }
  std::string url = "http://127.0.0.1:" + std::to_string(closed_port) + "/";
  cloud::CurlHttpOptions options;
  options.backoff = {10s, 10s};  // after one failure, later requests are held for long
  cloud::CurlHttpClient http(options);
  auto first = http.Get(url, "");
  ASSERT_TRUE(first.Wait(10s));
  ASSERT_TRUE(first.IsFaulted());
  auto held = http.Get(url, "");
  // 100 ms is far below the 10 s backoff, so an unfinished task here means that the request is
  // being held.
  EXPECT_FALSE(held.Wait(100ms));
  http.Shutdown();
  // Checked without waiting: Shutdown must have canceled the held request by the time it returns.
  EXPECT_TRUE(held.IsCanceled());
  EXPECT_TRUE(http.Get(url, "").IsCanceled());
}

TEST(CurlHttpClientTest, ClientDroppedFromItsOwnCompletionStopsCleanly) {
  TinyHttpServer server;
  auto http = std::make_shared<cloud::CurlHttpClient>();
  std::mutex mutex;
  // Two references keep the client alive: this one, taken by the continuation, and the one reset
  // at the end of the test. Whichever is released second destroys the client.
  std::shared_ptr<cloud::CurlHttpClient> owner = http;
  tasks::TaskSource<tasks::Unit> dropped;
  http->Get(server.BaseUrl() + "/", "").ContinueWith([&mutex, &owner, dropped](const tasks::Task<cloud::HttpResponse>&) mutable {
    std::shared_ptr<cloud::CurlHttpClient> last;
    {
      // Only the swap happens under the lock. The reference is released after the scope ends, so
      // the client's destructor does not run with the mutex held.
      std::lock_guard lock(mutex);
      last.swap(owner);
    }
    last.reset();  // the worker thread destroys its own client
    dropped.SetResult({});
  });
  http.reset();
  // Waiting on a separate source shows that the continuation got past the release. It also keeps
  // the mutex and owner, both captured by reference, alive until the continuation has finished
  // with them.
  ASSERT_TRUE(dropped.GetTask().Wait(10s));
}

}  // namespace

}  // namespace cloud_test
