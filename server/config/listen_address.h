#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorkan::server {

// A host and port to listen on, as given by "HOST:PORT" or "[V6]:PORT".
struct ListenAddress {
  std::string host;
  std::uint16_t port = 0;
};

// Parses "HOST:PORT" (IPv6 hosts in brackets); nullopt when malformed.
std::optional<ListenAddress> parse_listen_address(std::string_view text);

// Parses the HOST:PORT text of a command-line option; when it is malformed,
// prints "<option>: expected HOST:PORT, got '<text>'" to stderr and gives nullopt.
std::optional<ListenAddress> parse_listen_option(std::string_view option, std::string_view text);

// Formats an address as "HOST:PORT", bracketing IPv6 hosts.
std::string format_listen_address(const std::string& host, std::uint16_t port);

}  // namespace vorkan::server
