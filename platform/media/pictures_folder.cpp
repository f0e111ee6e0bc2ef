/*
 * Finds the desktop pictures folder and lists the newest pictures in it. PicturesFolder prefers
 * the directory configured in user-dirs.dirs and falls back to Pictures under HOME, without
 * checking that either exists. PictureFiles filters by extension, sorts by modification time and
 * then cuts the list; file system errors shorten the result instead of throwing.
 */
#include "platform/media/pictures_folder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

namespace media {

namespace {

constexpr std::size_t kFilesLookedAt = 10000;  // a huge folder is not walked to its end

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// XDG_PICTURES_DIR from user-dirs.dirs: a line XDG_PICTURES_DIR="$HOME/Pictures"
// (a path that starts with $HOME/ or is absolute).
std::filesystem::path FromUserDirs(const std::string& home) {
  std::string config = Env("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is treated like an unset one.
  if (config.empty() || config[0] != '/') {
    if (home.empty()) return {};
    config = home + "/.config";
  }
  std::ifstream in(std::filesystem::path(config) / "user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_PICTURES_DIR=";
  // The line limit bounds the work on an odd file; a matching line with an unusable value does not
  // end the search.
  for (int n = 0; n < 200 && std::getline(in, line); ++n) {
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // "$HOME/" is six characters long: with HOME=/home/user, "$HOME/Photos" gives
    // /home/user/Photos.
    if (value.rfind("$HOME/", 0) == 0 && !home.empty()) return std::filesystem::path(home) / value.substr(6);
    if (!value.empty() && value[0] == '/') return value;
  }
  return {};
}

bool IsPictureName(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  // Lower-casing lets "IMG.JPG" match; the unsigned char parameter keeps bytes above 127 valid for
  // tolower.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* known : {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".tga"})
    if (ext == known) return true;
  return false;
}

}  // namespace

std::filesystem::path PicturesFolder() {
  const std::string home = Env("HOME");
  if (auto configured = FromUserDirs(home); !configured.empty()) return configured;
  if (home.empty()) return {};
  return std::filesystem::path(home) / "Pictures";
}

std::vector<std::filesystem::path> PictureFiles(const std::filesystem::path& folder, std::size_t most) {
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> found;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  // `seen` counts entries of every sort, not just pictures, and a failed increment ends the walk
  // with what was found so far.
  for (std::size_t seen = 0; !ec && it != end && seen < kFilesLookedAt; it.increment(ec), ++seen) {
    std::error_code entry_error;
    if (!it->is_regular_file(entry_error) || !IsPictureName(it->path())) continue;
    // If the time cannot be read, the call yields the smallest time value, which sorts the file
    // last.
    found.emplace_back(it->last_write_time(entry_error), it->path());
  }
  // Equal times fall back to path order, so the result does not depend on the order of the
  // directory listing.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  std::vector<std::filesystem::path> out;
  for (std::size_t i = 0; i < found.size() && i < most; ++i) out.push_back(found[i].second);
  return out;
}

}  // namespace media
