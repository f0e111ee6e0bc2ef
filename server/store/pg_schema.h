#pragma once
#include <string>

#include "server/store/pg_connection.h"

namespace vorkan::server {

// The version of the tables this server reads and writes.
inline constexpr int kPgSchemaVersion = 1;

// Creates every table of the PostgreSQL store when missing and records the
// schema's version, under an advisory lock so that servers starting together
// do it once. Throws PgError for a database whose schema is newer than this
// server's, or that cannot be set up.
void prepare_pg_schema(PgConnection& db);

}  // namespace vorkan::server
