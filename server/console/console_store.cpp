// The store's part of the console API: documents by path and the audit log.
#include "server/console/conditional_write.h"
#include "server/console/console_queries.h"
#include "server/console/console_route_kit.h"

namespace vorkan::server {
namespace {

constexpr std::string_view kNoDocument = "There is no document at that path.";
// Counted in bytes. A longer prefix or cursor is refused with 400 and a longer document path with
// 404, both before the database is asked.
constexpr std::size_t kLongestPath = 1024;

// Takes the version from the checksum stored with the row, not from one computed over the text;
// checksum_ok tells whether the two agree.
ConsoleJson document_json(const DocumentRow& row) {
  return {{"path", row.path},
          {"text", row.text},
          {"size", row.size},
          {"version", checksum_version(row.checksum)},
          {"checksum_ok", row.checksum_ok}};
}

// GET /console/api/documents?prefix=&after=&limit=
Response documents(const ConsoleDependencies& deps, const Request& request) {
  const auto limit = page_limit(request.query);
  if (!limit) return error_response(400, kBadLimit);
  const std::string prefix = query_value(request.query, "prefix").value_or("");
  const std::string after = query_value(request.query, "after").value_or("");
  if (prefix.size() > kLongestPath || after.size() > kLongestPath) return error_response(400, kBadCursor);
  // Asks for one row more than the page holds: with a limit of 50 it reads up to 51, and the extra
  // row shows cut_to_page that another page follows.
  auto rows = deps.queries.documents(prefix, after, *limit + 1);
  if (!rows) return error_response(500, kInternalError);
  ConsoleJson next = cut_to_page(*rows, *limit, [](const DocumentRow& last) { return last.path; });
  ConsoleJson list = ConsoleJson::array();
  for (const auto& row : *rows) {
    ConsoleJson j = document_json(row);
    // The listing query leaves text empty, so the member is dropped rather than sent as if the
    // document were empty.
    j.erase("text");
    list.push_back(std::move(j));
  }
  return json_response(ConsoleJson{{"documents", std::move(list)}, {"next", std::move(next)}}.dump());
}

// GET /console/api/document?path=
Response document(const ConsoleDependencies& deps, const Request& request) {
  const std::string path = query_value(request.query, "path").value_or("");
  if (path.empty() || path.size() > kLongestPath) return error_response(404, kNoDocument);
  auto row = deps.queries.document(path);
  // The outer optional is empty when the read failed, the inner one when no row has that path. The
  // outer one must be tested first, as the next line dereferences it.
  if (!row) return error_response(500, kInternalError);
  if (!*row) return error_response(404, kNoDocument);
  return json_response(document_json(**row).dump());
}

ConsoleJson stored_json(const std::string& text) {
  return ConsoleJson::parse(text, nullptr, false);
}

// GET /console/api/audit?after=&limit=: the newest first.
Response audit(const ConsoleDependencies& deps, const Request& request) {
  const auto limit = page_limit(request.query);
  if (!limit) return error_response(400, kBadLimit);
  // Zero sets no bound in the query, so the first page starts at the newest entry.
  std::int64_t before = 0;
  if (auto after = query_value(request.query, "after"); after && !after->empty()) {
    // Eighteen digits stay below the 64-bit maximum, which has nineteen, so stoll cannot go out of
    // range. Allowing digits alone also keeps out the sign and leading blanks that stoll would
    // accept.
    if (after->size() > 18 || after->find_first_not_of("0123456789") != std::string::npos)
      return error_response(400, kBadCursor);
    before = std::stoll(*after);
  }
  auto entries = deps.queries.audit_entries(before, *limit + 1);
  if (!entries) return error_response(500, kInternalError);
  // The id of the last entry kept is the cursor. The next request reads only smaller ids, so
  // entries added meanwhile neither shift nor repeat rows.
  ConsoleJson next = cut_to_page(*entries, *limit, [](const AuditEntry& last) { return std::to_string(last.id); });
  ConsoleJson list = ConsoleJson::array();
  for (const auto& e : *entries)
    list.push_back({{"time", e.time},
                    {"operator", e.operator_name},
                    {"action", e.action},
                    {"target", e.target},
                    {"before", stored_json(e.before)},
                    {"after", stored_json(e.after)}});
  return json_response(ConsoleJson{{"entries", std::move(list)}, {"next", std::move(next)}}.dump());
}

}  // namespace

void add_console_store_routes(Router& router, const ConsoleDeps& deps) {
  // Each handler keeps its own copy of deps. Its coroutine awaits nothing, so the query runs to
  // its end on the thread that resumes it.
  add_console_api(router, deps, "GET", "/console/api/documents",
                  [deps](Request& request, const std::string&) -> Task<Response> {
                    co_return documents(*deps, request);
                  });
  add_console_api(router, deps, "GET", "/console/api/document",
                  [deps](Request& request, const std::string&) -> Task<Response> {
                    co_return document(*deps, request);
                  });
  add_console_api(router, deps, "GET", "/console/api/audit",
                  [deps](Request& request, const std::string&) -> Task<Response> { co_return audit(*deps, request); });
}

}  // namespace vorkan::server
