#pragma once
// The game's connect settings from its own server: the relay address from
// GET <server>/relay?app=…&version=… (a random match goes to the relay where
// a player of the same app and version waits) and the signed-in player's ID token from the
// authentication service (refreshed by it when expired). No setting of the
// player's own names the relay.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cloud/auth_service.h"
#include "platform/cloud/http_client.h"
#include "platform/net/enet_transport.h"

namespace net {

// The address in a GET /relay reply ({"host":...,"port":...}); nullopt when malformed.
std::optional<RelayAddress> ParseRelayAddress(std::string_view body);

// Looks both up at each connect, waiting at most a few seconds for each.
SettingsSource SettingsFromServer(std::string server_url, std::shared_ptr<cloud::HttpClient> http,
                                  std::shared_ptr<cloud::AuthService> auth, std::string app_id = "vorkan");

}  // namespace net
