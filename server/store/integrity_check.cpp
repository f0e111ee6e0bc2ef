#include "server/store/integrity_check.h"

#include <regex>

namespace vorkan::server {
namespace {

// Problems read in whole; past these the check goes on counting but the
// findings name what they had.
constexpr int kMostProblems = 100;
constexpr std::size_t kQuotedProblems = 3;
constexpr const char* kDatabaseFile = "the database file";

// The entries of an index that disagree with its table ("row 17 missing from
// index accounts_by_email", "wrong # of entries in index ...", "non-unique
// entry in index ...").
const std::regex& index_entry_problem() {
  static const std::regex pattern(R"((?:missing from|entries in|entry in) index (\S+)$)");
  return pattern;
}

// Rows that break their table's constraints ("NULL value in accounts.email",
// "CHECK constraint failed in docs").
const std::regex& row_problem() {
  static const std::regex pattern(R"((?:value in|failed in) ([A-Za-z0-9_]+))");
  return pattern;
}

// The first page number a problem names ("On tree page 7 cell 3: ...", "Page 7: ...").
const std::regex& page_of_problem() {
  static const std::regex pattern(R"([Pp]age (\d+))");
  return pattern;
}

// The table or index a page belongs to, when SQLite can still tell.
std::string object_of_page(SqliteDb& db, long long page) {
  try {
    Statement q(db.handle(), "SELECT name FROM dbstat WHERE pageno = ?1");
    q.bind(1, page);
    if (q.step() == SQLITE_ROW) return q.text(0);
  } catch (const std::exception&) {
    // Without the dbstat table the page stays unnamed.
  }
  return kDatabaseFile;
}

}  // namespace

std::string IntegrityFindings::summary() const {
  std::string text;
  for (std::size_t i = 0; i < problems.size() && i < kQuotedProblems; ++i) {
    if (!text.empty()) text += "; ";
    text += problems[i];
  }
  if (problems.size() > kQuotedProblems) text += "; and " + std::to_string(problems.size() - kQuotedProblems) + " more";
  return text;
}

IntegrityFindings check_integrity(SqliteDb& db) {
  IntegrityFindings findings;
  std::vector<long long> pages;
  {
    const std::string sql = "PRAGMA integrity_check(" + std::to_string(kMostProblems) + ")";
    Statement q(db.handle(), sql.c_str());
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
      std::string line = q.text(0);
      if (line == "ok") continue;
      // Problems of the pages come after a line naming the schema.
      if (const auto heading = line.find("***\n"); heading != std::string::npos) line.erase(0, heading + 4);
      findings.problems.push_back(line);
      std::smatch match;
      if (std::regex_search(line, match, index_entry_problem())) {
        findings.indexes.insert(match[1]);
      } else if (std::regex_search(line, match, row_problem())) {
        findings.damaged.insert(match[1]);
      } else if (std::regex_search(line, match, page_of_problem())) {
        pages.push_back(std::stoll(match[1]));
      } else {
        findings.damaged.insert(kDatabaseFile);
      }
    }
    if (rc != SQLITE_DONE) {
      findings.problems.push_back(db.last_error());
      findings.damaged.insert(kDatabaseFile);
    }
  }
  for (long long page : pages) findings.damaged.insert(object_of_page(db, page));
  return findings;
}

std::string table_of_index(SqliteDb& db, const std::string& index) {
  Statement q(db.handle(), "SELECT tbl_name FROM sqlite_schema WHERE type = 'index' AND name = ?1");
  q.bind(1, index);
  return q.step() == SQLITE_ROW ? q.text(0) : std::string();
}

bool rebuild_index(SqliteDb& db, const std::string& index) {
  // The name comes from the database's own schema; quoted as an identifier.
  std::string quoted = "\"";
  for (char c : index) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  quoted += "\"";
  return db.exec(("REINDEX " + quoted).c_str());
}

}  // namespace vorkan::server
