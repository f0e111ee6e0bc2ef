#pragma once
#include "server/config/server_config.h"
#include "server/console/game_catalog.h"

namespace vorkan::server {

// Builds every part from the settings, prints "listening on HOST:PORT" and
// serves until SIGINT or SIGTERM. Returns the process exit code. catalog:
// what the operator console shows of the game's own tables.
int run_server(const ServerConfig& config, GameCatalog catalog = {});

}  // namespace vorkan::server
