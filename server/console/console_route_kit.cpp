/*
 * Puts console API handlers behind one caller check and gives them shared tools for audit entries,
 * page limits, cursors and JSON bodies. A request reaches guarded through the closure that
 * add_console_api registers; console_caller then yields an operator or a refusal, and the handler
 * runs only for an operator. A handler that made a change awaits audited and hands the result to
 * change_made. The readers answer malformed input with nullopt or "", leaving the reply to their
 * caller.
 */
#include "server/console/console_route_kit.h"

#include "server/clock/wall_clock.h"
#include "server/console/console_http.h"
#include "server/console/console_queries.h"
#include "server/console/console_sessions.h"
#include "server/log/log.h"
#include "server/store/json_check.h"
#include "server/tokens/authenticator.h"
#include "server/tokens/base64url.h"

namespace vorkan::server {
namespace {

// GET and HEAD skip the origin check in console_caller, so a handler registered under them must
// not change anything.
bool is_change(const Request& request) { return request.method != "GET" && request.method != "HEAD"; }

// The three references are used across the co_await, so the route's closure and the request must
// outlive this coroutine.
Task<Response> guarded(const ConsoleDependencies& deps, const ConsoleHandler& handler, Request& request) {
  ConsoleCaller caller = console_caller(deps, request);
  Response response;
  if (caller.operator_name) {
    const std::string name = *caller.operator_name;
    response = co_await handler(request, name);
  } else {
    response = std::move(caller.refusal);
  }
  add_console_headers(response, true);
  co_return response;
}

// Not a coroutine: the awaited call gets named values only.
Task<bool> audit_stored(const ConsoleDependencies& deps, AuditEntry entry) {
  return callback_result<bool>(
      [&deps, entry = std::move(entry)](auto done) mutable { deps.queries.audit(std::move(entry), done); });
}

}  // namespace

// An Authorization header decides alone: a wrong key gives 401 even beside a live session cookie.
ConsoleCaller console_caller(const ConsoleDependencies& deps, const Request& request) {
  // The admin tool: a browser never sends the key by itself, so no page can
  // borrow it as it could a cookie.
  if (!request.authorization.empty()) {
    if (deps.authenticator.identify(request.authorization).kind == Identity::Admin)
      return {std::string(kAdminOperator), {}};
    return {std::nullopt, error_response(401, kSignInRequired)};
  }
  // Checked before the session lookup, because operator_of renews the session's idle time and a
  // refused change must not do that.
  if (is_change(request) && !deps.origins.admits_change(request))
    return {std::nullopt, error_response(403, kChangeRefused)};
  auto name = deps.sessions.operator_of(console_cookie(request.cookie));
  if (!name) return {std::nullopt, error_response(401, kSignInRequired)};
  return {std::move(name), {}};
}

void add_console_api(Router& router, const ConsoleDeps& deps, const std::string& method, const std::string& path,
                     ConsoleHandler handler) {
  auto route = [deps, handler = std::move(handler)](Request& request) { return guarded(*deps, handler, request); };
  if (path.ends_with('/'))
    router.add_prefix(method, path, std::move(route));
  else
    router.add(method, path, std::move(route));
}

Task<bool> audited(const ConsoleDependencies& deps, std::string operator_name, std::string action, std::string target,
                   ConsoleJson before, ConsoleJson after) {
  AuditEntry entry{0, deps.clock.now_seconds(), std::move(operator_name), std::move(action), std::move(target),
                   before.dump(), after.dump()};
  // Copied first, since entry is moved away before the failure can be logged.
  const std::string logged_action = entry.action;
  const bool stored = co_await audit_stored(deps, std::move(entry));
  if (!stored) log_failure("console_audit_failed", {{"action", logged_action}});
  co_return stored;
}

// The change is already stored when this runs, so a 500 does not mean that it was undone.
Response change_made(bool audit_stored) {
  return audit_stored ? json_response("{}") : error_response(500, kInternalError);
}

std::optional<std::size_t> page_limit(std::string_view query, std::size_t default_limit) {
  const auto text = query_value(query, "limit");
  if (!text) return default_limit;
  // The length and digit checks keep std::stoul from throwing: "1000" and "-5" stop here, while
  // "0" and "101" fail the range check below.
  if (text->empty() || text->size() > 3 || text->find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const std::size_t limit = std::stoul(*text);
  if (limit < 1 || limit > 100) return std::nullopt;
  return limit;
}

std::string encode_cursor(const ConsoleJson& position) { return base64url_encode(position.dump()); }

// The result may be any kind of JSON value, so the caller must check its shape before using it as
// a position.
std::optional<ConsoleJson> decode_cursor(std::string_view cursor) {
  if (cursor.size() > 4096) return std::nullopt;
  auto text = base64url_decode(cursor);
  if (!text) return std::nullopt;
  return parse_json(*text);
}

std::string string_member(const ConsoleJson& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<ConsoleJson> object_body_of(const Request& request) {
  auto parsed = parse_json(request.body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

}  // namespace vorkan::server
