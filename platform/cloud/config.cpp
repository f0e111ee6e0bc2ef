/*
 * Picks the server URL by going through the possible sources until one yields a usable value,
 * ending at a fixed address so that a URL always comes back. A setting that is present but
 * malformed does not stop the search; its description travels in `problem` beside the URL found
 * later. A local server counts as a source when its lock is held, and only then is its address
 * file read.
 */
#include "platform/cloud/config.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace cloud {

namespace {

constexpr std::size_t kLongestConfigLine = 4096;
constexpr int kMostConfigLines = 1000;

std::string Trim(const std::string& s) {
  const char* space = " \t\r\n";
  std::size_t begin = s.find_first_not_of(space);
  if (begin == std::string::npos) return "";
  std::size_t end = s.find_last_not_of(space);
  return s.substr(begin, end - begin + 1);
}

std::string WithoutTrailingSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// The value of the "server" line of server.conf, if the file has one.
std::optional<std::string> ConfiguredUrl(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string line;
  // Overlong lines are skipped but still count towards the line limit, so reading ends even on a
  // huge file.
  for (int n = 0; n < kMostConfigLines && std::getline(in, line); ++n) {
    if (line.size() > kLongestConfigLine) continue;
    std::string text = Trim(line);
    if (text.empty() || text[0] == '#') continue;
    std::size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    // The first "server" line wins, even with an empty value, which the caller then reports as a
    // bad URL. Further '=' signs stay in the value.
    if (Trim(text.substr(0, equals)) == "server") return Trim(text.substr(equals + 1));
  }
  return std::nullopt;
}

}  // namespace

bool IsServerUrl(const std::string& url) {
  for (const char* scheme : {"http://", "https://"}) {
    std::string prefix(scheme);
    if (url.size() > prefix.size() && url.compare(0, prefix.size(), prefix) == 0) {
      char first = url[prefix.size()];
      return first != '/' && first != '?' && first != '#' &&
             url.find_first_of(" \t\r\n") == std::string::npos;
    }
  }
  return false;
}

ServerUrlChoice ChooseServerUrl(const std::filesystem::path& data_folder, const EnvironmentLookup& environment) {
  ServerUrlChoice choice;
  // A variable set to an empty string is treated like an unset one, with no problem recorded.
  if (auto from_env = environment("VORKAN_SERVER"); from_env && !from_env->empty()) {
    if (IsServerUrl(*from_env)) {
      choice.url = WithoutTrailingSlash(*from_env);
      return choice;
    }
    choice.problem = "VORKAN_SERVER is not an http(s) URL: " + *from_env;
  }
  std::filesystem::path file = data_folder / "server.conf";
  if (auto from_file = ConfiguredUrl(file)) {
    if (IsServerUrl(*from_file)) {
      choice.url = WithoutTrailingSlash(*from_file);
      return choice;
    }
    // Keeps the environment's problem if there is one, as that setting had priority.
    if (choice.problem.empty()) choice.problem = file.string() + ": server is not an http(s) URL: " + *from_file;
  }
  choice.url = RunningLocalServer(LocalServerFolder(data_folder)).value_or(kDefaultServerUrl);
  return choice;
}

std::filesystem::path LocalServerFolder(const std::filesystem::path& data_folder) { return data_folder / "server"; }

std::optional<std::string> RunningLocalServer(const std::filesystem::path& server_folder) {
  const std::filesystem::path lock = server_folder / "vorkan-server.lock";
  // Opening read-only creates nothing, so a missing lock file simply means no server. O_NOFOLLOW
  // also rejects a symbolic link in its place.
  const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  // The server holds the lock exclusively for its whole life: a shared lock
  // that can be taken means nobody runs there.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  // Only EWOULDBLOCK counts as held; another flock error is taken as no server. Closing the
  // descriptor has already dropped a shared lock this test obtained.
  if (!held) return std::nullopt;
  std::ifstream in(server_folder / "vorkan-server.address");
  std::string address;
  if (!std::getline(in, address) || address.size() > kLongestConfigLine) return std::nullopt;
  const std::string url = "http://" + Trim(address);
  if (!IsServerUrl(url)) return std::nullopt;
  return url;
}

ServerUrlChoice ChooseServerUrl(const std::filesystem::path& data_folder) {
  return ChooseServerUrl(data_folder, [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace cloud
