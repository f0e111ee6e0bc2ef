/*
 * Splits listen addresses into host and port and joins them again, using brackets to keep an IPv6
 * host's colons apart from the port's. The host is not checked beyond being non-empty.
 */
#include "server/config/listen_address.h"

#include <charconv>
#include <iostream>

namespace vorkan::server {

std::optional<ListenAddress> parse_listen_address(std::string_view text) {
  ListenAddress out;
  std::string_view port_text;
  if (!text.empty() && text.front() == '[') {
    auto close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
    // For "[::1]:80" close is 4, so the host is the 3 characters "::1" and the port text starts at
    // index 6.
    out.host = std::string(text.substr(1, close - 1));
    port_text = text.substr(close + 2);
  } else {
    auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    out.host = std::string(text.substr(0, colon));
    port_text = text.substr(colon + 1);
  }
  if (out.host.empty() || port_text.empty()) return std::nullopt;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
  // Refuses trailing text such as "80x" and numbers too large for unsigned. The 65535 test must
  // precede the cast, which would turn 65536 into 0.
  if (ec != std::errc() || end != port_text.data() + port_text.size() || value > 65535) return std::nullopt;
  out.port = static_cast<std::uint16_t>(value);
  return out;
}

std::optional<ListenAddress> parse_listen_option(std::string_view option, std::string_view text) {
  auto address = parse_listen_address(text);
  if (!address) std::cerr << option << ": expected HOST:PORT, got '" << text << "'\n";
  return address;
}

std::string format_listen_address(const std::string& host, std::uint16_t port) {
  if (host.find(':') != std::string::npos) return "[" + host + "]:" + std::to_string(port);
  return host + ":" + std::to_string(port);
}

}  // namespace vorkan::server
