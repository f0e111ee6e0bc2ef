#pragma once
#include "server/config/server_config.h"

namespace vorkan::server {

// Builds every part from the settings, prints "listening on HOST:PORT" and
// serves until SIGINT or SIGTERM. Returns the process exit code.
int run_server(const ServerConfig& config);

}  // namespace vorkan::server
