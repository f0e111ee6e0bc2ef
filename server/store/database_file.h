#pragma once
#include <string>

namespace vorkan::server {

class DataFolder;

// What the start-up checks of the database may let pass.
struct DatabaseStartOptions {
  // Start on an empty or missing database although the folder held a store.
  bool start_empty = false;
  // Start although the integrity check found damage (damaged documents are
  // then refused one by one by their checksums).
  bool allow_damage = false;
};

// The database file of a data folder, created when the folder is new, after
// the checks that keep a server from serving lost or damaged data as good:
// an empty or missing database in a folder that held a store, and a database
// that fails SQLite's quick integrity check, stop the start (throws
// std::runtime_error with a message for the operator) unless options allow it.
std::string open_database_file(const DataFolder& folder, const DatabaseStartOptions& options);

}  // namespace vorkan::server
