#pragma once
// A fresh SQLite database file in WAL mode in its own folder, for the tests of the store's classes.
#include <filesystem>
#include <string>

#include "server/store/sqlite_db.h"

namespace vorkan::server {

inline std::string prepared_wal_database(const std::filesystem::path& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string file = (dir / "vorkan.db").string();
  SqliteDb(file, true).exec_or_throw("PRAGMA journal_mode=WAL");
  return file;
}

}  // namespace vorkan::server
