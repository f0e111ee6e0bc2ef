#include "platform/cloud/credentials.h"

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

[[noreturn]] void ThrowSystemError(const std::string& what, const std::filesystem::path& path) {
  throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

// Writes all of `data` to `fd`.
bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Flushes the folder so that a rename inside it survives a crash.
void SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::filesystem::path TempPathFor(const std::filesystem::path& file) {
  static std::atomic<unsigned> counter{0};
  std::ostringstream name;
  name << '.' << file.filename().string() << ".tmp-" << ::getpid() << '-' << counter++;
  return file.parent_path() / name.str();
}

}  // namespace

std::optional<Credentials> LoadCredentials(const std::filesystem::path& file, std::string* problem) {
  auto fail = [&](const std::string& why) -> std::optional<Credentials> {
    if (problem) *problem = file.string() + ": " + why;
    return std::nullopt;
  };
  std::error_code ec;
  auto status = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(status)) return std::nullopt;
  if (!std::filesystem::is_regular_file(status)) return fail("not a regular file");
  if (std::filesystem::file_size(file, ec) > kLargestCredentialsFile || ec) return fail("too large");
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot be read");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
  if (c.uid.empty() || c.refresh_token.empty()) return fail("no user id or refresh token");
  return c;
}

void SaveCredentials(const std::filesystem::path& file, const Credentials& c) {
  nlohmann::json json = {{"uid", c.uid},           {"email", c.email},
                         {"provider", c.provider}, {"idToken", c.id_token},
                         {"refreshToken", c.refresh_token}, {"expiresAtMs", c.expires_at_ms}};
  std::string text = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw std::runtime_error("cannot create " + folder.string() + ": " + ec.message());

  std::filesystem::path temp = TempPathFor(file);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) ThrowSystemError("cannot create", temp);
  bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  int saved_errno = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    saved_errno = errno;
  }
  if (!written) {
    ::unlink(temp.c_str());
    errno = saved_errno;
    ThrowSystemError("cannot write", temp);
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    saved_errno = errno;
    ::unlink(temp.c_str());
    errno = saved_errno;
    ThrowSystemError("cannot replace", file);
  }
  SyncFolder(folder);
}

void RemoveCredentials(const std::filesystem::path& file) {
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) ThrowSystemError("cannot delete", file);
  SyncFolder(file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path());
}

}  // namespace cloud
