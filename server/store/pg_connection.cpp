#include "server/store/pg_connection.h"

#include <endian.h>

#include <cstring>
#include <vector>

namespace vorkan::server {
namespace {

// Settings of every connection, ahead of the operator's connection string,
// which may override them: a bounded connect and keep-alives that notice a
// vanished server.
const char* const kDefaultKeywords[] = {"connect_timeout", "keepalives_idle", "keepalives_interval",
                                        "keepalives_count", "dbname", nullptr};

std::string trimmed_message(const char* message) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "unknown PostgreSQL error" : text;
}

}  // namespace

std::string PgResult::text(int row, int column) const {
  return std::string(PQgetvalue(result_.get(), row, column),
                     static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

std::int64_t PgResult::integer(int row, int column) const {
  const char* value = PQgetvalue(result_.get(), row, column);
  switch (PQgetlength(result_.get(), row, column)) {
    case 8: {
      std::uint64_t big = 0;
      std::memcpy(&big, value, 8);
      return static_cast<std::int64_t>(be64toh(big));
    }
    case 4: {
      std::uint32_t small = 0;
      std::memcpy(&small, value, 4);
      return static_cast<std::int32_t>(be32toh(small));
    }
    default: throw PgError("unexpected integer width in a PostgreSQL result");
  }
}

long long PgResult::changed() const {
  const char* count = PQcmdTuples(result_.get());
  return count && *count ? std::stoll(count) : 0;
}

PgConnection::PgConnection(std::string conninfo) : conninfo_(std::move(conninfo)) { open(); }

void PgConnection::open() {
  prepared_.clear();
  const char* values[] = {"5", "5", "2", "3", conninfo_.c_str(), nullptr};
  conn_.reset(PQconnectdbParams(kDefaultKeywords, values, 1));
  if (!conn_) throw PgError("out of memory opening a PostgreSQL connection");
  if (PQstatus(conn_.get()) != CONNECTION_OK) {
    std::string message = trimmed_message(PQerrorMessage(conn_.get()));
    conn_.reset();
    throw PgError("cannot connect to PostgreSQL: " + message);
  }
  // The server's notices ("already exists, skipping") are not the operator's concern.
  PQsetNoticeProcessor(conn_.get(), [](void*, const char*) {}, nullptr);
  // A commit is answered only once it is on the server's disk, whatever the
  // server's own default.
  checked(PQexec(conn_.get(), "SET synchronous_commit = on"));
}

bool PgConnection::healthy() const { return conn_ && PQstatus(conn_.get()) == CONNECTION_OK; }

bool PgConnection::reconnect() {
  if (healthy()) return true;
  try {
    open();
    return true;
  } catch (const PgError&) {
    return false;
  }
}

PgResult PgConnection::checked(PGresult* result) {
  PgResult held(result);
  const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return held;
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  const std::string message = trimmed_message(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_.get()));
  throw PgError(message.empty() ? trimmed_message(PQerrorMessage(conn_.get())) : message, state ? state : "");
}

void PgConnection::require_healthy() const {
  if (!healthy()) throw PgError("the connection to PostgreSQL is lost");
}

void PgConnection::exec(const char* sql) {
  require_healthy();
  checked(PQexec(conn_.get(), sql));
}

PgResult PgConnection::run(const PgStatement& statement, std::initializer_list<PgParam> params) {
  require_healthy();
  if (!prepared_.count(statement.name)) {
    checked(PQprepare(conn_.get(), statement.name, statement.sql, 0, nullptr));
    prepared_.insert(statement.name);
  }
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const PgParam& p : params) {
    values.push_back(p.value ? p.value->data() : nullptr);
    lengths.push_back(p.value ? static_cast<int>(p.value->size()) : 0);
    formats.push_back(p.bytes ? 1 : 0);
  }
  // Text parameters need their terminating zero: libpq reads text-format
  // values up to it, so each is copied into a terminated string first.
  std::vector<std::string> terminated;
  terminated.reserve(values.size());
  std::size_t i = 0;
  for (const PgParam& p : params) {
    if (p.value && !p.bytes) {
      terminated.emplace_back(*p.value);
      values[i] = terminated.back().c_str();
    }
    ++i;
  }
  return checked(PQexecPrepared(conn_.get(), statement.name, static_cast<int>(values.size()), values.data(),
                                lengths.data(), formats.data(), 1));
}

bool pg_is_retryable(const PgError& error) {
  return error.sqlstate() == "40P01" || error.sqlstate() == "40001";
}

}  // namespace vorkan::server
