/*
 * Feeds HTTP text to RequestParser and checks the Request it fills: the same result for any split
 * of the bytes, nothing left over when a Request is reused, repeated If-Match headers joined, and
 * errors past the size limits. Most tests go through the parse helper; the reuse test drives a
 * second parser by hand, because it also needs that parser's version and keep-alive answers.
 */
#include "server/http/request_parser.h"

#include <gtest/gtest.h>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>

namespace vorkan::server {
namespace {

namespace http = boost::beast::http;

// Feeds text to a fresh parser for request in pieces of at most step bytes,
// as a socket might deliver it; returns the first error other than need_more.
boost::beast::error_code parse(Request& request, std::string_view text, std::size_t step = 1 << 20,
                               std::uint64_t body_limit = 1024) {
  RequestParser parser(request, body_limit, 1024);
  std::string pending;
  for (std::size_t at = 0; at < text.size() && !parser.is_done(); at += step) {
    pending += text.substr(at, step);
    boost::beast::error_code ec;
    // Bytes that put leaves unused stay at the front of pending, so the next piece is appended to
    // them and the parser sees the text without gaps.
    std::size_t used = parser.put(boost::asio::buffer(pending), ec);
    pending.erase(0, used);
    if (ec && ec != http::error::need_more) return ec;
  }
  // Text that ends too early is reported as an error, so a caller expecting success also fails on
  // an incomplete message.
  if (!parser.is_done()) return http::error::need_more;
  EXPECT_TRUE(pending.empty()) << "bytes left after the request";
  return {};
}

TEST(RequestParser, FillsTheRequestFromTextInAnyPieces) {
  const std::string put =
      "PUT /db/User/abc?x=1&y=2 HTTP/1.1\r\nHost: h\r\nauthorization: Bearer first\r\n"
      "Authorization: Bearer second\r\nContent-Length: 11\r\n\r\n{\"Fish\":12}";
  // The chunks of 4 and 3 bytes join to {"a":1}, and the chunk of size 0 ends the body.
  const std::string chunked =
      "PUT /db/a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n{\"a\"\r\n3\r\n:1}\r\n0\r\n\r\n";
  for (std::size_t step : {std::size_t{1}, std::size_t{7}, put.size()}) {
    Request r;
    ASSERT_FALSE(parse(r, put, step)) << step;
    EXPECT_EQ(r.method, "PUT");
    EXPECT_EQ(r.path, "/db/User/abc");
    EXPECT_EQ(r.query, "x=1&y=2");
    EXPECT_EQ(r.authorization, "Bearer first") << "the first Authorization header counts";
    EXPECT_EQ(r.body, "{\"Fish\":12}");

    Request c;
    ASSERT_FALSE(parse(c, chunked, step)) << step;
    EXPECT_EQ(c.body, "{\"a\":1}");
  }
}

TEST(RequestParser, AReusedRequestKeepsNothingOfTheLastMessage) {
  Request r;
  r.client_address = "127.0.0.1";
  ASSERT_FALSE(parse(r, "PUT /db/a?q=1 HTTP/1.1\r\nAuthorization: Admin k\r\nIf-Match: *\r\nIf-None-Match: *\r\n"
                        "Content-Length: 2\r\n\r\n{}"));
  // Shows that both optional fields were really set, since otherwise the checks that they are
  // empty after the second message would prove nothing.
  ASSERT_EQ(r.if_match, "*");
  ASSERT_EQ(r.if_none_match, "*");
  RequestParser next(r, 1024, 1024);
  boost::beast::error_code ec;
  next.put(boost::asio::buffer(std::string_view("GET /healthz HTTP/1.0\r\n\r\n")), ec);
  ASSERT_FALSE(ec);
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.path, "/healthz");
  EXPECT_EQ(r.query, "");
  EXPECT_EQ(r.authorization, "");
  EXPECT_EQ(r.body, "");
  EXPECT_FALSE(r.if_match);
  EXPECT_FALSE(r.if_none_match);
  EXPECT_EQ(r.client_address, "127.0.0.1") << "the connection's own field stays";
  // The version is major times ten plus minor, so HTTP/1.0 gives 10, and without a Connection
  // header that version does not keep the connection open.
  EXPECT_EQ(next.version(), 10u);
  EXPECT_FALSE(next.keep_alive());
}

TEST(RequestParser, RepeatedPreconditionHeadersJoinAsOneList) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"", std::nullopt},
      {"If-Match: \"a\"\r\n", "\"a\""},
      {"if-match:  \"a\"  \r\n", "\"a\""},
      {"If-Match:\r\n", ""},
      {"If-Match: \"a\"\r\nIf-Match: \"b\"\r\n", "\"a\", \"b\""},
  };
  for (const auto& [headers, expected] : cases) {
    Request r;
    ASSERT_FALSE(parse(r, std::string("PUT /db/a HTTP/1.1\r\n") + headers + "Content-Length: 0\r\n\r\n")) << headers;
    EXPECT_EQ(r.if_match, expected) << headers;
  }
}

TEST(RequestParser, RefusesBodiesAndHeadersPastTheLimits) {
  Request r;
  // No body bytes follow, so the declared length of 2000 alone must trigger the limit of 1024.
  EXPECT_EQ(parse(r, "PUT /db/a HTTP/1.1\r\nContent-Length: 2000\r\n\r\n", 1 << 20, 1024), http::error::body_limit);
  std::string chunks = "PUT /db/a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Chunk sizes are hexadecimal: 200 is 512 bytes, so two chunks reach exactly 1024 and the third
  // passes the limit, with no total declared beforehand.
  for (int i = 0; i < 3; ++i) chunks += "200\r\n" + std::string(512, 'x') + "\r\n";
  EXPECT_EQ(parse(r, chunks, 1 << 20, 1024), http::error::body_limit);
  std::string long_header = "GET / HTTP/1.1\r\nX: " + std::string(2000, 'a') + "\r\n\r\n";
  EXPECT_EQ(parse(r, long_header), http::error::header_limit);
}

}  // namespace
}  // namespace vorkan::server
