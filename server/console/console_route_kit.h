#pragma once
// What the console's route files share: the checks every API request
// passes, the audit entry of a change, and the small readers of queries and
// bodies.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/console/console_api.h"
#include "server/http/request.h"
#include "server/http/router.h"
#include "server/http/task.h"

namespace vorkan::server {

using ConsoleJson = nlohmann::ordered_json;

// A console API handler: the request and the signed-in operator's name.
using ConsoleHandler = std::function<Task<Response>(Request& request, const std::string& operator_name)>;

// Whether a request may go on: the operator of its session, or the refusal
// (401 without a live session, 403 for a change without X-Console or from
// another origin).
struct ConsoleCaller {
  std::optional<std::string> operator_name;
  Response refusal;
};
ConsoleCaller console_caller(const ConsoleDependencies& deps, const Request& request);

// The dependencies as every route keeps them.
using ConsoleDeps = std::shared_ptr<const ConsoleDependencies>;

// Registers an API route (a prefix when path ends in '/') behind the
// checks; every reply carries the console's headers.
void add_console_api(Router& router, const ConsoleDeps& deps, const std::string& method, const std::string& path,
                     ConsoleHandler handler);

// Writes one audit entry (who, what, on what, before and after as JSON) and
// waits until it is stored; false when it was not (logged).
Task<bool> audited(const ConsoleDependencies& deps, std::string operator_name, std::string action, std::string target,
                   ConsoleJson before, ConsoleJson after);

// The reply of a change that was made: 200 {} (500 when its audit entry was lost).
Response change_made(bool audit_stored);

// The "limit" of a page query: default when absent, nullopt when not 1 to 100.
std::optional<std::size_t> page_limit(std::string_view query, std::size_t default_limit = 50);

// Rows read one beyond a page's limit cut to the page; the next page's
// cursor (cursor_of its last row) when there was more, else null.
template <class Row, class CursorOf>
ConsoleJson cut_to_page(std::vector<Row>& rows, std::size_t limit, CursorOf cursor_of) {
  if (rows.size() <= limit) return nullptr;
  rows.resize(limit);
  return cursor_of(rows.back());
}

// A page cursor: JSON carried as URL-safe base64, so that it passes a query unchanged.
std::string encode_cursor(const ConsoleJson& position);
std::optional<ConsoleJson> decode_cursor(std::string_view cursor);

// A string member of a JSON object; "" when missing or not a string.
std::string string_member(const ConsoleJson& body, const char* key);

// A JSON object body, or nullopt.
std::optional<ConsoleJson> object_body_of(const Request& request);

// The operator the admin key acts as.
inline constexpr std::string_view kAdminOperator = "admin";

// The texts of the console's own refusals.
inline constexpr std::string_view kSignInRequired = "Sign in to the operator console first.";
inline constexpr std::string_view kChangeRefused =
    "A change needs the header X-Console: 1 and must come from the console's own origin.";
inline constexpr std::string_view kBadLimit = "limit must be a whole number from 1 to 100.";
inline constexpr std::string_view kBadCursor = "The page cursor is not valid.";

}  // namespace vorkan::server
