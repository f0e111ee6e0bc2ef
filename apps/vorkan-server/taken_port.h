#pragma once
// Before the server makes anything in its data folder, it checks that it
// can have its ports: a server that cannot listen leaves no store behind.

#include <optional>
#include <string>

#include "server/config/server_config.h"

namespace vorkan::server {

// Why the HTTP port or the relay's UDP port of `config` cannot be had (in
// use by another process, an address of no interface), naming the flag that
// chooses another; nothing when both are free. Port 0 is always free.
std::optional<std::string> taken_port(const ServerConfig& config);

}  // namespace vorkan::server
