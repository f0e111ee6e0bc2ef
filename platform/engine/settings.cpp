/*
 * Keeps typed values in a sorted map in memory, filled from the JSON file when a Settings is made
 * and written back whole by Save. Changes go through Put and the delete methods, which set dirty_;
 * Save does nothing while it is clear. With an empty folder there is no file, and Save reports
 * success without writing. Two free functions pick the data folder and write a file atomically.
 */
#include "platform/engine/settings.h"

#include "platform/files/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/engine/log.h"

namespace engine {

std::filesystem::path DefaultDataFolder() {
  if (const char* d = std::getenv("VORKAN_DATA"); d && *d) return d;
  // A relative $XDG_DATA_HOME is ignored, as the XDG base directories ask.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return std::filesystem::path(x) / "vorkan";
  if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local/share/vorkan";
  return {};
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, unsigned mode) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  return files::WriteAtomically(file, contents, mode);
}

// The log is borrowed: it must outlive the settings, because the destructor saves and a failed
// save writes to it.
Settings::Settings(std::filesystem::path folder, Log* log) : log_(log) {
  if (!folder.empty()) {
    file_ = folder / "settings.json";
    Load();
  }
}

Settings::~Settings() { Save(); }

void Settings::Load() {
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;
  std::stringstream buffer;
  buffer << in.rdbuf();
  auto doc = nlohmann::json::parse(buffer.str(), nullptr, /*allow_exceptions=*/false);
  // A failed parse yields a discarded value instead of an exception, so this catches broken JSON
  // as well as valid JSON of another shape, such as [1, 2].
  if (!doc.is_object()) {
    // The unreadable file is kept beside the new one, for whoever wants to look at it.
    in.close();
    std::filesystem::path kept = file_;
    kept += ".unreadable";
    std::error_code ec;
    std::filesystem::rename(file_, kept, ec);
    problem_ = ec ? "the stored settings in " + file_.string() + " are unreadable (" + ec.message() +
                        "); starting with defaults"
                  : "the stored settings in " + file_.string() + " were unreadable; kept as " + kept.string() +
                        ", starting with defaults";
    if (log_) log_->Warning("Stored settings are unreadable; starting with defaults");
    return;
  }
  for (auto& [key, v] : doc.items()) {
    // An entry looks like {"t": "i", "v": 3}. One of another shape is skipped and, as Save writes
    // the map alone, is gone from the file after the next save.
    if (!v.is_object() || !v.contains("t") || !v.contains("v")) continue;
    const auto& t = v["t"];
    const auto& val = v["v"];
    if (t == "i" && val.is_number_integer()) values_[key] = static_cast<int>(val.get<long long>());
    else if (t == "f" && val.is_number()) values_[key] = val.get<float>();
    else if (t == "s" && val.is_string()) values_[key] = val.get<std::string>();
  }
}

bool Settings::Save() {
  if (!dirty_ || file_.empty()) return true;
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values_) {
    if (auto i = std::get_if<int>(&value)) doc[key] = {{"t", "i"}, {"v", *i}};
    else if (auto f = std::get_if<float>(&value)) doc[key] = {{"t", "f"}, {"v", *f}};
    else doc[key] = {{"t", "s"}, {"v", std::get<std::string>(value)}};
  }
  // Text that is not valid UTF-8 is written with replacement characters; by default dump would
  // throw, and Save also runs in the destructor. Mode 0600 gives access to the file's owner alone.
  if (!WriteFileAtomically(file_, doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace), 0600)) {
    if (log_) log_->Error("Could not write the stored settings");
    return false;
  }
  // After a failed write dirty_ stays set, so the next Save tries again.
  dirty_ = false;
  return true;
}

void Settings::Put(std::string_view key, Value value) {
  auto it = values_.find(key);
  // Values of different types are never equal, so storing int 1 over float 1.0 is a change.
  if (it != values_.end() && it->second == value) return;
  values_[std::string(key)] = std::move(value);
  dirty_ = true;
}

int Settings::GetInt(std::string_view key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto i = std::get_if<int>(&it->second)) return *i;
  return fallback;
}

float Settings::GetFloat(std::string_view key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto f = std::get_if<float>(&it->second)) return *f;
  return fallback;
}

std::string Settings::GetString(std::string_view key, std::string fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto s = std::get_if<std::string>(&it->second)) return *s;
  return fallback;
}

void Settings::SetInt(std::string_view key, int value) { Put(key, value); }
void Settings::SetFloat(std::string_view key, float value) { Put(key, value); }
void Settings::SetString(std::string_view key, std::string value) { Put(key, std::move(value)); }
bool Settings::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Settings::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void Settings::DeleteAll() {
  // With a file in use, dirty_ is set even for an empty map, so the next Save writes an empty
  // object over whatever the file holds.
  if (values_.empty() && file_.empty()) return;
  values_.clear();
  dirty_ = true;
}

}  // namespace engine
