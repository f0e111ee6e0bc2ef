#pragma once
// GET /relay answered from the directory of live relays in Redis: a named
// room (?room=NAME) goes to its rendezvous relay; a random match
// (?app=ID&version=V, app "vorkan" when not given) to a relay with a room of
// that app and version waiting for a player, else to the least loaded one.

#include <string>

namespace vorkan::server {
class Router;
}

namespace vorkan::relay {

void add_relay_directory_routes(server::Router& router, const std::string& redis_address);

}  // namespace vorkan::relay
