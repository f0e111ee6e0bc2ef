#pragma once
#include <libpq-fe.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorkan::server {

// A failure of the PostgreSQL store: libpq's message and, for an error the
// server reported, its SQLSTATE code.
class PgError : public std::runtime_error {
 public:
  PgError(const std::string& message, std::string sqlstate = {})
      : std::runtime_error(message), sqlstate_(std::move(sqlstate)) {}
  const std::string& sqlstate() const { return sqlstate_; }

 private:
  std::string sqlstate_;
};

// A statement prepared on each connection the first time it runs there.
struct PgStatement {
  const char* name;
  const char* sql;
};

// One parameter: text, or raw bytes for a bytea column; nullopt is NULL.
struct PgParam {
  std::optional<std::string_view> value;
  bool bytes = false;
  PgParam(std::nullopt_t) {}
  PgParam(std::string_view text) : value(text) {}
  PgParam(const std::string& text) : value(text) {}
  PgParam(const char* text) : value(text) {}
  static PgParam raw(std::string_view data) {
    PgParam p(data);
    p.bytes = true;
    return p;
  }
};

// A statement with its parameters, held with their own copies: what a write
// that is a single statement sends, alone or in a pipeline with others.
struct PgCommand {
  PgCommand(const PgStatement& statement, std::initializer_list<PgParam> params);
  const PgStatement* statement;
  std::vector<std::optional<std::string>> values;
  std::vector<int> formats;  // 1 for raw bytes, 0 for text
};

// The rows of a statement that succeeded, in binary form.
class PgResult {
 public:
  explicit PgResult(PGresult* result) : result_(result, PQclear) {}
  int rows() const { return PQntuples(result_.get()); }
  bool is_null(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
  // A text or bytea column's bytes.
  std::string text(int row, int column) const;
  // A bigint or integer column.
  std::int64_t integer(int row, int column) const;
  // The number of rows a command changed.
  long long changed() const;
  PGresult* raw() const { return result_.get(); }

 private:
  std::shared_ptr<PGresult> result_;
};

// One libpq connection with the statements it has prepared. A broken
// connection stays broken until reconnect() (never in the middle of a
// transaction); its statements are then prepared again. Connection and
// server problems throw PgError.
class PgConnection {
 public:
  // Connects; throws PgError with libpq's message when it cannot.
  explicit PgConnection(std::string conninfo);
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Runs SQL text without parameters (set-up, transaction control).
  void exec(const char* sql);
  // Runs a statement with its parameters; the server's error throws PgError.
  PgResult run(const PgStatement& statement, std::initializer_list<PgParam> params = {});
  PgResult run(const PgCommand& command);
  // Sends the commands in one pipeline, which the server runs as one
  // transaction committed at its end: one round trip and one commit. Each
  // command's result, in their order; throws PgError when any of them fails
  // (then none is kept).
  std::vector<PgResult> run_pipeline(const std::vector<const PgCommand*>& commands);
  // Whether the connection to the server is up.
  bool healthy() const;
  // Opens the connection again when it is broken; false when that fails.
  bool reconnect();
  // Prepares the statement unless it is prepared already.
  void prepare(const PgStatement& statement);
  // libpq's connection, for sending without blocking.
  PGconn* native() const { return conn_.get(); }

 private:
  void open();
  void require_healthy() const;
  // Throws PgError for a result that is not a success.
  PgResult checked(PGresult* result);

  std::string conninfo_;
  std::unique_ptr<PGconn, void (*)(PGconn*)> conn_{nullptr, PQfinish};
  std::set<std::string> prepared_;
};

// The SQLSTATE codes the stores tell apart.
inline constexpr std::string_view kPgUniqueViolation = "23505";
// A deadlock or a serialization failure: the transaction may simply be run again.
bool pg_is_retryable(const PgError& error);

}  // namespace vorkan::server
