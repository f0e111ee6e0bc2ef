#pragma once
#include <boost/beast/http/basic_parser.hpp>

#include <cstdint>

#include "server/http/request.h"

namespace vorkan::server {

// Parses one HTTP/1.x request straight into a Request, keeping only what the
// handlers use (method, target, Authorization, If-Match, If-None-Match,
// body): no header map is built, and a Request reused across a connection's
// messages keeps its buffers.
// Like every Beast parser it reads one message; make a new one per request.
class RequestParser : public boost::beast::http::basic_parser<true> {
 public:
  // Clears the per-message fields of into; body_limit: most body bytes accepted.
  RequestParser(Request& into, std::uint64_t body_limit, std::uint32_t header_limit);

  // 10 for HTTP/1.0, 11 for HTTP/1.1; valid once the request line is parsed.
  unsigned version() const { return version_; }

 private:
  using error_code = boost::beast::error_code;
  using string_view = boost::beast::string_view;

  void on_request_impl(boost::beast::http::verb, string_view method, string_view target, int version,
                       error_code&) override;
  void on_response_impl(int, string_view, int, error_code&) override {}
  void on_field_impl(boost::beast::http::field name, string_view, string_view value, error_code&) override;
  void on_header_impl(error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>& content_length, error_code&) override;
  std::size_t on_body_impl(string_view body, error_code&) override;
  void on_chunk_header_impl(std::uint64_t, string_view, error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code&) override;
  void on_finish_impl(error_code&) override {}

  Request& request_;
  unsigned version_ = 11;
  bool has_authorization_ = false;
};

}  // namespace vorkan::server
