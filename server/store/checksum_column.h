#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/sqlite_db.h"

namespace vorkan::server {

// A table whose rows carry a checksum in their INTEGER column `sum`. Its rows
// are read as "SELECT <key>, <fields> FROM <table>"; checksum computes a
// row's sum from such a statement (column 0 is the key, the fields follow).
// `named_by` is the column that names a row to an operator (never a token or
// a digest). Names are the caller's constants.
struct ChecksummedTable {
  std::string table;
  std::string key;
  std::string fields;
  std::string named_by;
  std::function<long long(const Statement& row)> checksum;
};

// Gives a table from before its checksum column the column, and fills it for
// every row, in one transaction: a table that has the column has a checksum
// in every row, so later starts neither read every row again nor stop at a
// damaged page of a database allowed to start damaged. Throws on failure.
void add_checksum_column(SqliteDb& db, const ChecksummedTable& table);

// What comparing every row of a table with its checksum found.
struct RowFindings {
  bool checked = false;  // false: the table has no checksum column, or could not be read
  std::int64_t rows = 0;
  std::int64_t damaged = 0;
  std::vector<std::string> damaged_names;  // the named_by values of the first few damaged rows
  std::string problem;                     // why it could not be read to its end
};

// Reads every row of the table and compares it with its checksum;
// `progress` (when given) is called now and then with the rows read so far.
RowFindings check_rows(SqliteDb& db, const ChecksummedTable& table,
                       const std::function<void(std::int64_t rows)>& progress = {});

}  // namespace vorkan::server
