#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vorkan::server {

// What a handler sees of one HTTP request.
struct Request {
  std::string method;         // "GET", "PUT", ...
  std::string path;           // target before '?', still percent-encoded
  std::string query;          // text after '?', without it
  std::string authorization;  // the Authorization header, or ""
  // The precondition headers when sent (repeated ones joined by ", ", as a list).
  std::optional<std::string> if_match;
  std::optional<std::string> if_none_match;
  std::string body;
  std::string client_address;
};

// One JSON (or metrics text) reply.
struct Response {
  unsigned status = 200;
  std::string body;
  std::string content_type = "application/json; charset=utf-8";
  std::string etag;          // the ETag header's value (quoted), or "" for none
  std::string error_reason;  // for the failure log line only, never sent
};

// A reply with body {"error":{"message":<message>}}.
Response error_response(unsigned status, std::string_view message);

// A 200 reply with the given JSON text.
Response json_response(std::string body);

// A 200 reply with a metrics exposition in Prometheus text form.
Response metrics_response(std::string text);

// The 200 reply of a health check: {"status":"ok"}.
Response health_response();

// The value of key in an "a=b&c=d" query, percent-decoded; nullopt when absent or undecodable.
std::optional<std::string> query_value(std::string_view query, std::string_view key);

// Common texts of the server's own error replies.
inline constexpr std::string_view kInternalError = "An internal error has occurred.";
inline constexpr std::string_view kUnauthorized = "A valid ID token is required.";
inline constexpr std::string_view kForbidden = "Permission denied.";
inline constexpr std::string_view kBadJson = "The request body is not valid JSON.";

}  // namespace vorkan::server
