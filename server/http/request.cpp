/*
 * Builds replies from Response's defaults, changing only what differs, and looks up single query
 * parameters. The functions share no state. json_response does not check its text, so callers must
 * pass finished JSON.
 */
#include "server/http/request.h"

#include <nlohmann/json.hpp>

#include "server/http/percent_decode.h"

namespace vorkan::server {

Response error_response(unsigned status, std::string_view message) {
  nlohmann::json j = {{"error", {{"message", std::string(message)}}}};
  Response r;
  r.status = status;
  // dump() escapes the message, but throws if it is not valid UTF-8.
  r.body = j.dump();
  r.error_reason = std::string(message);
  return r;
}

Response json_response(std::string body) {
  Response r;
  r.body = std::move(body);
  return r;
}

Response metrics_response(std::string text) {
  Response r = json_response(std::move(text));
  r.content_type = "text/plain; version=0.0.4; charset=utf-8";
  return r;
}

Response health_response() { return json_response(R"({"status":"ok"})"); }

std::optional<std::string> query_value(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    auto amp = query.find('&');
    auto pair = query.substr(0, amp);
    auto eq = pair.find('=');
    // Without '=' eq is npos, so the whole pair is the key. Keys are compared undecoded and the
    // first match decides: "a=1&a=2" gives "1".
    if (pair.substr(0, eq) == key) {
      if (eq == std::string_view::npos) return std::string();
      return percent_decode(pair.substr(eq + 1), true);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

}  // namespace vorkan::server
