#pragma once
#include <string>
#include <vector>

#include "server/store/checksum_column.h"

namespace vorkan::server {

class DataFolder;

// What the start-up checks of the database may let pass, and what they know.
struct DatabaseStartOptions {
  // Start on an empty or missing database although the folder held a store.
  bool start_empty = false;
  // Start although the integrity check found damage (damaged documents are
  // then refused one by one by their checksums).
  bool allow_damage = false;
  // Start from the last good commit before a damaged frame of the WAL; the
  // WAL is first copied aside, and what came after the damage is lost.
  bool discard_damaged_wal = false;
  // The tables whose rows carry checksums: an index that disagrees with its
  // table is rebuilt only when every row of the table matches its checksum.
  std::vector<ChecksummedTable> checksummed_tables;
};

// The database file of a data folder, created when the folder is new, after
// the checks that keep a server from serving lost or damaged data as good
// (each throws std::runtime_error with a message for the operator unless
// options allow it):
// * an empty or missing database in a folder that held a store;
// * a WAL with a damaged frame that later commits follow (checked on its
//   bytes before SQLite reads it; every file is left as it was);
// * a database that fails SQLite's full integrity check. An index whose
//   entries alone are wrong (its table's rows all match their checksums) is
//   rebuilt from the table and logged (`index_rebuilt`); damaged pages, and
//   rows whose indexed columns changed (their index no longer finds them
//   where they were written), stop the start, naming the table.
std::string open_database_file(const DataFolder& folder, const DatabaseStartOptions& options);

}  // namespace vorkan::server
