#pragma once
#include <functional>
#include <string_view>

#include "server/store/sqlite_db.h"

namespace vorkan::server {

// Gives a table from before its checksum column the INTEGER column `sum`, and
// fills it for every row, in one transaction: a table that has the column has
// a checksum in every row, so later starts neither read every row again nor
// stop at a damaged page of a database allowed to start damaged. The rows are
// read as "SELECT <key>, <fields> FROM <table> WHERE sum IS NULL"; checksum
// computes a row's sum from that statement (column 0 is the key, the fields
// follow). Table and column names are the caller's constants. Throws on failure.
void add_checksum_column(SqliteDb& db, std::string_view table, std::string_view key, std::string_view fields,
                         const std::function<long long(const Statement& row)>& checksum);

}  // namespace vorkan::server
