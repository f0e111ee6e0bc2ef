#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "server/http/request.h"

namespace vorkan::server {

// The HTTP pieces of the operator console: its cookie, the rules a
// changing request must meet, and the headers of its replies.

inline constexpr std::string_view kConsoleCookie = "vorkan_console";

// The value of the console's cookie in a Cookie header; "" when absent.
std::string console_cookie(std::string_view cookie_header);

// The Set-Cookie line that hands out a session id, or (empty id) that
// clears it. secure: the console is reached over TLS.
std::string console_cookie_line(std::string_view session_id, bool secure);

// Who the console accepts a changing request from: the origins it is
// reached at ("http://127.0.0.1:9400"; on a loopback address also under
// the loopback names), or, when it listens on every address, the origin the
// request's own Host names.
class ConsoleOrigins {
 public:
  // host: the operator listen address's; secure: reached over TLS.
  ConsoleOrigins(std::string host, bool secure);
  // Sets the port once it is bound (before the first request).
  void set_port(unsigned port);
  // A POST, PUT or DELETE must carry "X-Console: 1" and, when it names an
  // Origin, one of these (a page of another site cannot do both).
  bool admits_change(const Request& request) const;

 private:
  std::string host_;
  bool any_host_;
  std::string scheme_;
  std::vector<std::string> origins_;
};

// Adds the console's security headers (content policy, no sniffing, no
// referrer) to a reply, and for an API reply that it must not be cached.
void add_console_headers(Response& response, bool api);

}  // namespace vorkan::server
