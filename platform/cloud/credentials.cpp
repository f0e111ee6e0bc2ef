/*
 * Keeps one signed-in user as a JSON object, with loading and saving agreeing on the same six
 * keys. Loading reports bad content through its return value and `problem`, while saving and
 * removing throw. A key added to the writer must stay optional in the reader, or files already on
 * disk stop loading.
 */
#include "platform/cloud/credentials.h"

#include "platform/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace cloud {

namespace {

constexpr std::uintmax_t kLargestCredentialsFile = 64 * 1024;

// Reads errno itself, so call it directly after the failing system call.
[[noreturn]] void ThrowSystemError(const std::string& what, const std::filesystem::path& path) {
  throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

std::optional<Credentials> LoadCredentials(const std::filesystem::path& file, std::string* problem) {
  auto fail = [&](const std::string& why) -> std::optional<Credentials> {
    if (problem) *problem = file.string() + ": " + why;
    return std::nullopt;
  };
  std::error_code ec;
  auto status = std::filesystem::status(file, ec);
  // A status error is treated like a missing file: absent, with `problem` left untouched.
  if (ec || !std::filesystem::exists(status)) return std::nullopt;
  if (!std::filesystem::is_regular_file(status)) return fail("not a regular file");
  // The size call runs before `ec` is tested. On failure it returns the largest value, so either
  // test rejects the file.
  if (std::filesystem::file_size(file, ec) > kLargestCredentialsFile || ec) return fail("too large");
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot be read");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With exceptions turned off, broken JSON gives a discarded value, which the object test below
  // rejects together with arrays and plain values.
  nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return fail("not a JSON object");
  Credentials c;
  auto text_field = [&](const char* key, std::string& out) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  if (!text_field("uid", c.uid) || !text_field("email", c.email) || !text_field("provider", c.provider) ||
      !text_field("idToken", c.id_token) || !text_field("refreshToken", c.refresh_token))
    return fail("a field is missing");
  auto expires = json.find("expiresAtMs");
  if (expires == json.end() || !expires->is_number_integer()) return fail("a field is missing");
  c.expires_at_ms = expires->get<std::int64_t>();
  // Email, provider and ID token may be empty strings, but the user id and refresh token may not.
  if (c.uid.empty() || c.refresh_token.empty()) return fail("no user id or refresh token");
  return c;
}

void SaveCredentials(const std::filesystem::path& file, const Credentials& c) {
  nlohmann::json json = {{"uid", c.uid},           {"email", c.email},
                         {"provider", c.provider}, {"idToken", c.id_token},
                         {"refreshToken", c.refresh_token}, {"expiresAtMs", c.expires_at_ms}};
  // Invalid UTF-8 in a field is written as replacement characters; the default handler would throw
  // instead.
  std::string text = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // A bare file name has an empty parent path, which cannot be created as a folder, so "." stands
  // for it.
  std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw std::runtime_error("cannot create " + folder.string() + ": " + ec.message());

  std::string error;
  if (!files::WriteAtomically(file, text, S_IRUSR | S_IWUSR, &error)) throw std::runtime_error(error);
}

void RemoveCredentials(const std::filesystem::path& file) {
  // ENOENT is accepted, so removing twice succeeds; the folder is synced in both cases.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) ThrowSystemError("cannot delete", file);
  files::SyncFolder(file.parent_path());
}

}  // namespace cloud
