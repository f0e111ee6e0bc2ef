// vorkan-server: the game's backend over HTTP (document store, accounts,
// time service, analytics). See server/README.md.
#include <iostream>

#include "apps/vorkan-server/game_catalog.h"
#include "apps/vorkan-server/taken_port.h"
#include "server/config/server_config.h"
#include "server/server_app.h"

int main(int argc, char** argv) {
  using namespace vorkan::server;
  auto parsed = parse_server_config(argc, argv);
  // --help and --version end with 0; a command line it cannot use (its
  // message, already printed, names the flag) with 2.
  if (auto* exit_code = std::get_if<int>(&parsed)) return *exit_code == 0 ? 0 : 2;
  const ServerConfig& config = std::get<ServerConfig>(parsed);
  if (auto taken = taken_port(config)) {
    std::cerr << "vorkan-server: " << *taken << "\n";
    return 1;
  }
  return run_server(config, GameCatalogOfTheGame());
}
