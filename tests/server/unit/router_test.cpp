/*
 * Registers three routes of different kinds, then looks up requests and checks the index, handler,
 * refusal status and metrics label that come back. The index ties a match to its label. Index 3,
 * one past the last route, stands for requests that found no handler, so they share one label.
 */
#include "server/http/router.h"

#include <gtest/gtest.h>

namespace vorkan::server {
namespace {

Request request_for(std::string method, std::string path) {
  Request r;
  r.method = std::move(method);
  r.path = std::move(path);
  return r;
}

TEST(Router, EveryRouteIsAMetricsEndpointInOrderAndTheRestIsOther) {
  Router router;
  router.add("GET", "/healthz", [](const Request&) { return json_response("{}"); });
  router.add_prefix("PUT", "/db/", [](Request&) -> Task<Response> { co_return json_response("{}"); });
  router.add("POST", "/auth/signin", [](Request&) -> Task<Response> { co_return json_response("{}"); });
  EXPECT_EQ(router.endpoint_labels(), (std::vector<std::string>{"GET /healthz", "PUT /db/*", "POST /auth/signin"}));

  struct Case {
    const char* method;
    const char* path;
    std::size_t endpoint;
    unsigned refusal;
    std::string_view label;
  };
  // Routes take 0 to 2 in the order of the add calls. GET on /db/User/abc gets 405 because the
  // path fits the prefix but was added for PUT; /healthz/more gets 404 because add, unlike
  // add_prefix, wants the whole path.
  const Case cases[] = {{"GET", "/healthz", 0, 0, "/healthz"},
                        {"PUT", "/db/User/abc", 1, 0, "/db/*"},
                        {"POST", "/auth/signin", 2, 0, "/auth/signin"},
                        {"GET", "/db/User/abc", 3, 405, "other"},
                        {"GET", "/healthz/more", 3, 404, "other"},
                        {"GET", "/nowhere", 3, 404, "other"}};
  for (const auto& c : cases) {
    auto match = router.find(request_for(c.method, c.path));
    EXPECT_EQ(match.endpoint, c.endpoint) << c.method << " " << c.path;
    EXPECT_EQ(match.handler == nullptr, c.refusal != 0) << c.method << " " << c.path;
    EXPECT_EQ(match.refusal, c.refusal) << c.method << " " << c.path;
    EXPECT_EQ(router.label(match.endpoint), c.label) << c.method << " " << c.path;
  }
  // A lambda returning the response directly is held as Immediate, one returning a Task as
  // Coroutine.
  EXPECT_TRUE(std::holds_alternative<Router::Immediate>(*router.find(request_for("GET", "/healthz")).handler));
  EXPECT_TRUE(std::holds_alternative<Router::Coroutine>(*router.find(request_for("PUT", "/db/x")).handler));
  EXPECT_EQ(Router::refusal_response(405).status, 405u);
}

}  // namespace
}  // namespace vorkan::server
