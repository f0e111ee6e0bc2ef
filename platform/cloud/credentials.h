#pragma once
// The signed-in user kept on the device between runs of the game: a small
// JSON file readable only by its owner (mode 0600), replaced atomically.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace cloud {

struct Credentials {
  std::string uid;
  std::string email;
  std::string provider;
  std::string id_token;
  std::string refresh_token;
  std::int64_t expires_at_ms = 0;  // Unix time in ms after which the ID token is refreshed
};

// The file name of the credentials inside the game's data folder.
inline constexpr const char* kCredentialsFileName = "credentials.json";

// Reads the file; absent when it is missing or not a valid credentials file
// (`problem` then says why, if given; it stays empty for a missing file).
std::optional<Credentials> LoadCredentials(const std::filesystem::path& file, std::string* problem = nullptr);

// Writes the file (temp file, fsync, rename; mode 0600), creating its folder
// when needed. Throws std::runtime_error on failure; the old file is then intact.
void SaveCredentials(const std::filesystem::path& file, const Credentials& credentials);

// Deletes the file; a missing file is not an error. Throws on failure.
void RemoveCredentials(const std::filesystem::path& file);

}  // namespace cloud
