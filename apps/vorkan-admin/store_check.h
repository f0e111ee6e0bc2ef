#pragma once
// `vorkan-admin check DIR`: everything that can be checked of a stopped
// server's store, read without changing it.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace admin {

struct StoreCheckResult {
  int exit_code = 0;               // 0 sound, 1 damaged, 2 not checkable (no store, a server running on it)
  std::vector<std::string> lines;  // one "ok ..." or "damaged ..." line per part checked
  std::string error;               // why it could not be checked (exit code 2)
};

// Checks the WAL's frames, the database's tables and indexes (SQLite's full
// integrity check) and every checksummed row, in that order; `progress` is
// told what is being checked as it goes.
StoreCheckResult CheckStore(const std::filesystem::path& dir, const std::function<void(const std::string&)>& progress);

}  // namespace admin
