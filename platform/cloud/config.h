#pragma once
// Where the game's server is: $VORKAN_SERVER when set, else the line
// "server = URL" of server.conf in the data folder, else the local server.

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

}  // namespace cloud
