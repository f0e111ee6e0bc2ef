// vorkan-server: the game's backend over HTTP (document store, accounts,
// time service, analytics). See server/README.md.
#include "server/config/server_config.h"
#include "server/server_app.h"

int main(int argc, char** argv) {
  auto parsed = vorkan::server::parse_server_config(argc, argv);
  if (auto* exit_code = std::get_if<int>(&parsed)) return *exit_code;
  return vorkan::server::run_server(std::get<vorkan::server::ServerConfig>(parsed));
}
