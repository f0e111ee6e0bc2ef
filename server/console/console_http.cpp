/*
 * Reads and writes the HTTP parts of the console: it finds the session cookie in a Cookie header,
 * builds the Set-Cookie line, judges whether a changing request comes from an accepted origin, and
 * adds the security headers. The list of origins is empty until set_port fills it, so on a
 * specific listen address a request that names an Origin is refused before that.
 */
#include "server/console/console_http.h"

#include <algorithm>

#include "server/config/listen_address.h"

namespace vorkan::server {
namespace {

// Each line carries its own CRLF because add_console_headers appends the text as it is.
constexpr std::string_view kPolicy =
    "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; "
    "connect-src 'self'; font-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Referrer-Policy: no-referrer\r\n";
constexpr std::string_view kNoStore = "Cache-Control: no-store\r\n";

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool is_loopback_host(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

bool is_any_host(const std::string& host) { return host.empty() || host == "0.0.0.0" || host == "::"; }

}  // namespace

std::string console_cookie(std::string_view cookie_header) {
  while (!cookie_header.empty()) {
    const auto end = cookie_header.find(';');
    std::string_view pair = trimmed(cookie_header.substr(0, end));
    const auto eq = pair.find('=');
    // The pair splits at its first '=', so a value may itself contain one. The first cookie with
    // the name wins.
    if (eq != std::string_view::npos && trimmed(pair.substr(0, eq)) == kConsoleCookie)
      return std::string(trimmed(pair.substr(eq + 1)));
    if (end == std::string_view::npos) break;
    cookie_header.remove_prefix(end + 1);
  }
  return {};
}

std::string console_cookie_line(std::string_view session_id, bool secure) {
  std::string line = "Set-Cookie: ";
  line += kConsoleCookie;
  line += '=';
  line += session_id;
  line += "; Path=/console; HttpOnly; SameSite=Strict";
  // Max-Age=0 makes the browser drop the cookie; the Path must equal the one it was set with.
  if (session_id.empty()) line += "; Max-Age=0";
  if (secure) line += "; Secure";
  line += "\r\n";
  return line;
}

// any_host_ is worked out from the member host_, as the parameter is moved from by then, so host_
// must stay declared before it.
ConsoleOrigins::ConsoleOrigins(std::string host, bool secure)
    : host_(std::move(host)), any_host_(is_any_host(host_)), scheme_(secure ? "https://" : "http://") {}

void ConsoleOrigins::set_port(unsigned port) {
  const std::string suffix = ":" + std::to_string(port);
  origins_ = {scheme_ + format_listen_address(host_, static_cast<std::uint16_t>(port))};
  if (is_loopback_host(host_))
    for (const char* name : {"localhost", "127.0.0.1", "[::1]"}) origins_.push_back(scheme_ + name + suffix);
}

bool ConsoleOrigins::admits_change(const Request& request) const {
  if (request.x_console != "1") return false;
  if (request.origin.empty()) return true;
  if (any_host_) return !request.host.empty() && request.origin == scheme_ + request.host;
  return std::find(origins_.begin(), origins_.end(), request.origin) != origins_.end();
}

void add_console_headers(Response& response, bool api) {
  response.headers += kPolicy;
  if (api) response.headers += kNoStore;
}

}  // namespace vorkan::server
