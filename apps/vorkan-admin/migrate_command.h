#pragma once
// vorkan-admin migrate: a SQLite store copied into PostgreSQL, with its
// progress on the terminal and the verification of every table at the end.

#include <string>

namespace admin {

// from: "sqlite:DIR"; to: "postgresql://..." (or postgres://). The exit code:
// 0 when every table verified, 1 on a failure or a mismatch, 2 on bad arguments.
int Migrate(const std::string& from, const std::string& to);

}  // namespace admin
