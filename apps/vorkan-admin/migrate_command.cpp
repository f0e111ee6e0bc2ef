/*
 * Runs the copy of a SQLite store into PostgreSQL and turns its outcome into output and an exit
 * code. Migrate checks the form of both arguments, then hands the copy to migrate_sqlite_to_pg,
 * which calls back into a ProgressReport as rows arrive. Progress and errors go to stderr, while
 * the comparison of the tables goes to stdout. The report keeps the state of one table at a time
 * and must be finished before other text is printed.
 */
#include "apps/vorkan-admin/migrate_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "server/store/store_migration.h"

namespace admin {
namespace {

using Clock = std::chrono::steady_clock;

// The progress of a table: redrawn in place on a terminal (count, rate, time
// left), a plain line every few seconds elsewhere (a log, a pipe).
class ProgressReport {
 public:
  explicit ProgressReport(std::FILE* out) : out_(out), terminal_(::isatty(::fileno(out)) == 1) {}

  void Show(const vorkan::server::MigrationProgress& p) {
    const auto now = Clock::now();
    // A new table name restarts the clock, so that rate and time left describe this table alone.
    if (p.table != table_) {
      if (!table_.empty() && terminal_) std::fputc('\n', out_);
      table_ = p.table;
      started_ = now;
      // Dated one interval back so that the first call for a table prints a plain line at once.
      last_line_ = now - kPlainEvery;
    }
    const double seconds = std::chrono::duration<double>(now - started_).count();
    // With 30000 of 120000 rows after 10 seconds the rate is 3000 rows/s and 30 seconds are left.
    // Both divisions are guarded, as the first call has no elapsed time and perhaps no rows.
    const double rate = seconds > 0 ? static_cast<double>(p.copied) / seconds : 0;
    const double left = rate > 0 ? static_cast<double>(p.total - p.copied) / rate : 0;
    // An empty table counts as done, since 0 >= 0.
    const bool done = p.copied >= p.total;
    if (terminal_) {
      std::fprintf(out_, "\r\033[K%-16s %10lld / %-10lld %9.0f rows/s  %s", p.table.c_str(),
                   static_cast<long long>(p.copied), static_cast<long long>(p.total), rate,
                   done ? "done" : ("time left " + Duration(left)).c_str());
      // The line has no newline, so it is flushed to appear at once.
      std::fflush(out_);
    } else if (done || now - last_line_ >= kPlainEvery) {
      last_line_ = now;
      std::fprintf(out_, "%s: %lld of %lld rows, %.0f rows/s, %s\n", p.table.c_str(), static_cast<long long>(p.copied),
                   static_cast<long long>(p.total), rate, done ? "done" : ("time left " + Duration(left)).c_str());
    }
  }
  void Finish() {
    // Ends the line being redrawn; there is none if no table was ever shown.
    if (terminal_ && !table_.empty()) std::fputc('\n', out_);
  }

 private:
  static constexpr auto kPlainEvery = std::chrono::seconds(5);
  static std::string Duration(double seconds) {
    // Rounds to the nearest second: 3725.6 becomes 3726 and prints as 1:02:06.
    const long long s = static_cast<long long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return text;
  }
  std::FILE* out_;
  bool terminal_;
  std::string table_;
  Clock::time_point started_, last_line_;
};

}  // namespace

int Migrate(const std::string& from, const std::string& to) {
  constexpr std::string_view kSqlite = "sqlite:";
  // The prefix alone is refused too, because it would leave an empty folder name.
  if (from.rfind(kSqlite, 0) != 0 || from.size() == kSqlite.size()) {
    std::fprintf(stderr, "vorkan-admin: --from must be sqlite:DIR (the server's data folder)\n");
    return 2;
  }
  if (to.rfind("postgresql://", 0) != 0 && to.rfind("postgres://", 0) != 0) {
    std::fprintf(stderr, "vorkan-admin: --to must be a postgresql:// connection string\n");
    return 2;
  }
  ProgressReport report(stderr);
  try {
    const auto checks = vorkan::server::migrate_sqlite_to_pg(
        from.substr(kSqlite.size()), to, [&report](const vorkan::server::MigrationProgress& p) { report.Show(p); });
    report.Finish();
    bool all_match = true;
    for (const auto& check : checks) {
      // The loop goes on after a mismatch, so the output covers every table compared.
      all_match = all_match && check.matches();
      std::printf("%s: %lld rows in SQLite, %lld in PostgreSQL, digest %016llx / %016llx: %s\n", check.table.c_str(),
                  static_cast<long long>(check.source_rows), static_cast<long long>(check.target_rows),
                  static_cast<unsigned long long>(check.source_digest),
                  static_cast<unsigned long long>(check.target_digest), check.matches() ? "verified" : "MISMATCH");
    }
    if (!all_match) {
      std::fprintf(stderr, "vorkan-admin: the copy does not match its source (see the tables above)\n");
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    report.Finish();
    std::fprintf(stderr, "vorkan-admin: migrate failed: %s (run it again to go on)\n", e.what());
    return 1;
  }
}

}  // namespace admin
