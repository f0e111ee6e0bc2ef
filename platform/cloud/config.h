#pragma once
// Where the game's server is: $VORKAN_SERVER when set, else the line
// "server = URL" of server.conf in the data folder, else the local server:
// the one running on <data folder>/server (scripts/play's), else the fixed
// local address.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace cloud {

inline constexpr const char* kDefaultServerUrl = "http://127.0.0.1:47400";

// The chosen URL, and why another setting was passed over (empty when none was).
struct ServerUrlChoice {
  std::string url;
  std::string problem;
};

// Reads one environment variable; absent when unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The server URL for a game whose data folder is `data_folder`.
ServerUrlChoice ChooseServerUrl(const std::filesystem::path& data_folder, const EnvironmentLookup& environment);

// Same, with the process environment.
ServerUrlChoice ChooseServerUrl(const std::filesystem::path& data_folder);

// True for "http://…" and "https://…" URLs with a host.
bool IsServerUrl(const std::string& url);

// Where the local server of a game keeps its data: <data folder>/server.
std::filesystem::path LocalServerFolder(const std::filesystem::path& data_folder);

// "http://HOST:PORT" of the vorkan-server running on `server_folder`: the one
// that holds the lock of that folder and published its address there. Absent
// when none runs (an address file whose lock nobody holds is stale).
std::optional<std::string> RunningLocalServer(const std::filesystem::path& server_folder);

}  // namespace cloud
