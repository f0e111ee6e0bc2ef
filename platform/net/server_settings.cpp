/*
 * Turns the server's relay reply and the player's ID token into the settings for one connect.
 * SettingsFromServer only builds a closure; each call of it starts both lookups, waits for the
 * token, then for the relay, and parses the reply. A failed step returns nullopt with the reason
 * in `problem`. The waits block the calling thread.
 */
#include "platform/net/server_settings.h"

#include <nlohmann/json.hpp>

#include "platform/cloud/url.h"

namespace net {
namespace {

// Applies to each wait separately, so the two can add up to nearly 20 s.
constexpr auto kLookupTimeout = std::chrono::seconds(10);

}  // namespace

std::optional<RelayAddress> ParseRelayAddress(std::string_view body) {
  // With exceptions off, bad JSON gives a discarded value, which fails the object check below.
  auto json = nlohmann::json::parse(body, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  auto host = json.find("host");
  auto port = json.find("port");
  if (host == json.end() || !host->is_string() || host->get_ref<const std::string&>().empty()) return std::nullopt;
  // Compared as 64 bits before the narrowing below: 65536 is refused here, while a 16-bit cast
  // would make it 0. Negative and fractional ports are not unsigned.
  if (port == json.end() || !port->is_number_unsigned() || port->get<std::uint64_t>() == 0 ||
      port->get<std::uint64_t>() > 65535)
    return std::nullopt;
  return RelayAddress{host->get<std::string>(), static_cast<std::uint16_t>(port->get<std::uint64_t>())};
}

SettingsSource SettingsFromServer(std::string server_url, std::shared_ptr<cloud::HttpClient> http,
                                  std::shared_ptr<cloud::AuthService> auth, std::string app_id) {
  return [server_url = std::move(server_url), http = std::move(http), auth = std::move(auth),
          app_id = std::move(app_id)](const std::string& game_version,
                                      std::string& problem) -> std::optional<ConnectSettings> {
    auto token = auth->GetIdToken();
    // Requested before the token wait, so the lookups can overlap.
    auto relay = http->Get(cloud::JoinUrl(server_url, "/relay") + "?app=" + cloud::PercentEncode(app_id) +
                               "&version=" + cloud::PercentEncode(game_version),
                           "");
    if (!token.Wait(kLookupTimeout) || !token.IsCompletedSuccessfully()) {
      problem = "no signed-in player: " + (token.IsCompleted() ? token.Error() : std::string("timed out"));
      return std::nullopt;
    }
    if (!relay.Wait(kLookupTimeout) || !relay.IsCompletedSuccessfully()) {
      problem = "the server did not say where the relay is: " +
                (relay.IsCompleted() ? relay.Error() : std::string("timed out"));
      return std::nullopt;
    }
    // Result() throws unless the task completed, so the check above must come first.
    auto address = relay.Result().status == 200 ? ParseRelayAddress(relay.Result().body) : std::nullopt;
    if (!address) {
      problem = "the server runs no relay (GET /relay: " + std::to_string(relay.Result().status) + ")";
      return std::nullopt;
    }
    return ConnectSettings{*address, token.Result(), app_id};
  };
}

}  // namespace net
