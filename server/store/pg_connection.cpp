/*
 * Wraps libpq so that the stores deal in statements, results and PgError. A call first checks that
 * the connection is up, prepares its statement if this session has not seen it, then sends the
 * parameters and asks for binary results. Single statements go through run(), and several that
 * must commit together through run_pipeline(). Failures end as PgError, with the SQLSTATE when the
 * server gave one. The set of prepared names belongs to one session and is emptied whenever open()
 * starts another.
 */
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

// The explicit length keeps zero bytes inside a bytea value, where a plain C string would end
// early.
std::string PgResult::text(int row, int column) const {
  return std::string(PQgetvalue(result_.get(), row, column),
                     static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

// Binary integers arrive in network byte order, and the column's width selects the decoding. The
// 4-byte case goes through int32_t so that the sign survives: the bytes FF FF FF FF give -1, not
// 4294967295. A NULL has length 0 and therefore throws, so callers check is_null() first where a
// column may be NULL.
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
  // libpq gives an empty string for commands that report no row count, which std::stoll would
  // reject.
  const char* count = PQcmdTuples(result_.get());
  return count && *count ? std::stoll(count) : 0;
}

PgConnection::PgConnection(std::string conninfo) : conninfo_(std::move(conninfo)) { open(); }

void PgConnection::open() {
  prepared_.clear();
  // Paired by position with kDefaultKeywords, so both arrays change together. The final argument 1
  // below lets libpq expand the dbname value as a whole connection string; standing last, its
  // settings win over the defaults before it.
  const char* values[] = {"5", "5", "2", "3", conninfo_.c_str(), nullptr};
  conn_.reset(PQconnectdbParams(kDefaultKeywords, values, 1));
  if (!conn_) throw PgError("out of memory opening a PostgreSQL connection");
  if (PQstatus(conn_.get()) != CONNECTION_OK) {
    // The message belongs to the connection, so it is copied before the reset frees it.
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

// Reports the state libpq last noticed and sends nothing, so a server that vanished while the
// connection was idle shows up only when the next command fails.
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

// Takes ownership of the result at once, so it is cleared on the throwing path too. A null result,
// which libpq gives when it could not send or ran out of memory, counts as a fatal error.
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

// Copies the parameters, since a PgParam only views its text and a queued command can outlive the
// caller's strings.
PgCommand::PgCommand(const PgStatement& s, std::initializer_list<PgParam> params) : statement(&s) {
  for (const PgParam& p : params) {
    values.push_back(p.value ? std::optional<std::string>(*p.value) : std::nullopt);
    formats.push_back(p.bytes ? 1 : 0);
  }
}

void PgConnection::prepare(const PgStatement& statement) {
  // The name alone decides: two statements sharing a name on one connection would both run the SQL
  // prepared first.
  if (prepared_.count(statement.name)) return;
  checked(PQprepare(conn_.get(), statement.name, statement.sql, 0, nullptr));
  prepared_.insert(statement.name);
}

namespace {

// libpq's arrays of a command's parameters (pointing into the command).
struct ParamArrays {
  explicit ParamArrays(const PgCommand& c) {
    for (const auto& v : c.values) {
      // A null pointer is SQL NULL, while an empty string stays a pointer with length 0.
      values.push_back(v ? v->c_str() : nullptr);
      lengths.push_back(v ? static_cast<int>(v->size()) : 0);
    }
  }
  int count() const { return static_cast<int>(values.size()); }
  std::vector<const char*> values;
  std::vector<int> lengths;
};

}  // namespace

PgResult PgConnection::run(const PgStatement& statement, std::initializer_list<PgParam> params) {
  return run(PgCommand(statement, params));
}

PgResult PgConnection::run(const PgCommand& command) {
  require_healthy();
  prepare(*command.statement);
  // Holds pointers into the command, which must stay alive until the call below returns.
  const ParamArrays p(command);
  return checked(PQexecPrepared(conn_.get(), command.statement->name, p.count(), p.values.data(), p.lengths.data(),
                                command.formats.data(), 1));
}

std::vector<PgResult> PgConnection::run_pipeline(const std::vector<const PgCommand*>& commands) {
  require_healthy();
  // Done before entering the pipeline, because libpq refuses the synchronous PQprepare in pipeline
  // mode.
  for (const PgCommand* c : commands) prepare(*c->statement);
  PGconn* conn = conn_.get();
  if (PQenterPipelineMode(conn) != 1) throw PgError("cannot enter pipeline mode: " + trimmed_message(PQerrorMessage(conn)));
  bool sent = true;
  for (const PgCommand* c : commands) {
    const ParamArrays p(*c);
    sent = sent && PQsendQueryPrepared(conn, c->statement->name, p.count(), p.values.data(), p.lengths.data(),
                                       c->formats.data(), 1) == 1;
  }
  // The sync marks the end of the implicit transaction: the server commits there if no command
  // failed.
  sent = sent && PQpipelineSync(conn) == 1;
  // Each command's results (ended by a null), then the sync's: the first
  // failure is kept. A command without any result means the connection
  // broke under the pipeline, whatever its status says: it is closed, and
  // the batch counts as not committed.
  std::optional<PgError> failure;
  if (!sent) failure.emplace("cannot send to PostgreSQL: " + trimmed_message(PQerrorMessage(conn)));
  auto keep = [&failure](PGresult* result) {
    const ExecStatusType status = PQresultStatus(result);
    // Aborted results are only the consequence of an earlier error. If the second of three
    // commands fails, the third reports aborted, and the second's error is the one thrown.
    if (failure || status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_PIPELINE_ABORTED) return;
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    failure.emplace(trimmed_message(PQresultErrorMessage(result)), state ? state : "");
  };
  bool lost = !sent;
  std::vector<PgResult> results;
  results.reserve(commands.size());
  for (std::size_t i = 0; i < commands.size() && !lost; ++i) {
    PGresult* result = PQgetResult(conn);
    if (!result) lost = true;
    // A statement that is no COPY has one result; a few more are tolerated.
    for (int taken = 0; result; result = ++taken < 8 ? PQgetResult(conn) : nullptr) {
      PgResult held(result);
      keep(result);
      // Only the first result is kept, so that results[i] belongs to commands[i].
      if (taken == 0) results.push_back(std::move(held));
    }
  }
  if (!lost) {
    PgResult sync(PQgetResult(conn));
    lost = PQresultStatus(sync.raw()) != PGRES_PIPELINE_SYNC;
  }
  if (lost) {
    // Unread results may remain, so the connection is dropped rather than reused; healthy() is
    // then false until reconnect().
    conn_.reset();
    throw failure && !sent ? *failure : PgError("the connection to PostgreSQL was lost during a commit");
  }
  // Leaves pipeline mode before a statement's failure is thrown, so the connection can take
  // ordinary commands again.
  if (healthy()) PQexitPipelineMode(conn);
  if (failure) throw *failure;
  return results;
}

bool pg_is_retryable(const PgError& error) {
  return error.sqlstate() == "40P01" || error.sqlstate() == "40001";
}

}  // namespace vorkan::server
