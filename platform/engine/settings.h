#pragma once
// The device's stored settings: key -> int, float or string, kept in
// "settings.json" in the data folder. Changes are written atomically (a
// temporary file, synced, then renamed over the old one) at the end of the
// frame in which they were made, and when the world closes.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Log;

class Settings {
 public:
  // Settings kept in `folder` (created when missing); empty: kept in memory only.
  explicit Settings(std::filesystem::path folder = {}, Log* log = nullptr);
  ~Settings();

  int GetInt(std::string_view key, int fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0) const;
  std::string GetString(std::string_view key, std::string fallback = "") const;
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes pending changes now; false (and a log line) when the write failed.
  bool Save();
  bool Dirty() const { return dirty_; }
  const std::filesystem::path& File() const { return file_; }
  // What went wrong reading the stored file (empty when nothing did): an
  // unreadable file is moved aside to "settings.json.unreadable".
  const std::string& LoadProblem() const { return problem_; }

 private:
  using Value = std::variant<int, float, std::string>;
  void Load();
  void Put(std::string_view key, Value value);

  std::filesystem::path file_;
  Log* log_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
  std::string problem_;
};

// The persistent data folder: $VORKAN_DATA when set, else
// $XDG_DATA_HOME/vorkan (when absolute), else ~/.local/share/vorkan; empty
// when none of them is set.
std::filesystem::path DefaultDataFolder();

// Writes `contents` to `file` atomically: temp file, fsync, rename, fsync of
// the folder. `mode` is the new file's permission bits. False on failure.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, unsigned mode = 0644);

}  // namespace engine
