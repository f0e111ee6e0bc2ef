#pragma once
// The command line of vorkan-relay.

#include <optional>
#include <string>
#include <variant>

#include "server/config/listen_address.h"
#include "server/relay/relay.h"

namespace vorkan::relay {

struct RelayOptions {
  RelayConfig relay;
  std::string public_key_file;
  std::optional<server::ListenAddress> http;  // health and metrics
  std::string redis;                          // the relay directory to register in
  std::optional<server::ListenAddress> announce;  // the public address registered there
};

// The options, or an exit code with help or errors already printed.
std::variant<RelayOptions, int> parse_relay_options(int argc, char** argv);

}  // namespace vorkan::relay
