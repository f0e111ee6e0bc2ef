/*
 * Registers the console's routes and handles sign-in, sign-out and the setting of operators'
 * passwords. Sign-in checks the failure counters, then the admin key or a password hash, and
 * starts a session whose id travels back in a cookie. Later API requests pass the shared guard,
 * which turns that cookie into the operator's name for the handler. The routes share one copy of
 * the dependencies, and the catch-all page routes must be registered last.
 */
#include "server/auth/failure_limit.h"
#include "server/auth/password_hasher.h"
#include "server/console/console_files.h"
#include "server/console/console_http.h"
#include "server/console/console_queries.h"
#include "server/console/console_route_kit.h"
#include "server/console/console_sessions.h"
#include "server/tokens/authenticator.h"

namespace vorkan::server {

void add_console_player_routes(Router& router, const ConsoleDeps& deps);
void add_console_store_routes(Router& router, const ConsoleDeps& deps);
void add_console_live_routes(Router& router, const ConsoleDeps& deps);
void add_console_gift_routes(Router& router, const ConsoleDeps& deps);

namespace {

// One text for a wrong key, an unknown name and a wrong password, so the reply does not tell which
// names exist.
constexpr std::string_view kWrongSignIn = "The key, or the operator's name or password, is wrong.";
constexpr std::string_view kSignInLimited = "Too many unsuccessful sign-in attempts. Please try again later.";
constexpr std::string_view kOnlyAdmin = "Only the admin may add operators.";
constexpr std::string_view kBadOperator =
    "An operator needs a name of 1 to 64 letters, digits, '.', '-' or '_' (not \"admin\") and a password of 8 "
    "to 4096 characters.";
// Sign-in and put_operator share this limit; were sign-in's lower, a password could be stored that
// never signs in.
constexpr std::size_t kLongestSecret = 4096;

// "admin" is reserved because put_operator recognises the admin by name alone: an operator stored
// under it would gain the admin's right to add others.
bool is_operator_name(std::string_view name) {
  if (name.empty() || name.size() > 64 || name == kAdminOperator) return false;
  return name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_") ==
         std::string_view::npos;
}

Response with_page_headers(Response response) {
  add_console_headers(response, false);
  return response;
}

// Each sign-in starts a session of its own and leaves the operator's earlier ones running. The id
// goes out only in the cookie line, not in the JSON body.
Response signed_in(const ConsoleDependencies& deps, const std::string& operator_name) {
  Response response = json_response(ConsoleJson{{"operator", operator_name}}.dump());
  response.headers += console_cookie_line(deps.sessions.start(operator_name), deps.secure_cookie);
  return response;
}

// The strings are taken by value and moved into the closure, so they do not depend on the caller's
// variables while the check is pending.
Task<bool> password_matches(const ConsoleDependencies& deps, std::string hash, std::string password) {
  return callback_result<bool>([&deps, hash = std::move(hash), password = std::move(password)](auto done) mutable {
    deps.hasher.verify(std::move(hash), std::move(password), done);
  });
}

// POST /console/api/session: the admin key, or an operator's name and
// password. Failures count like the players' sign-ins.
Task<Response> sign_in(const ConsoleDependencies& deps, Request& request) {
  auto body = object_body_of(request);
  if (!body) co_return error_response(400, kBadJson);
  const std::string key = string_member(*body, "key");
  // A non-empty key wins over any operator name sent with it, and its failures are counted under
  // "admin".
  const std::string name = key.empty() ? string_member(*body, "operator") : std::string(kAdminOperator);
  std::string password = string_member(*body, "password");
  const std::string& address = request.client_address;
  const std::string pair = name + '\n' + address;
  // Tested before any key or password, so a blocked caller costs no hash check and gets 429 even
  // with the right password.
  if (deps.signin_failures_by_name_and_address.blocked(pair) || deps.signin_failures_by_address.blocked(address))
    co_return error_response(429, kSignInLimited);
  bool matches = false;
  if (!key.empty()) {
    // The "Admin " prefix gives the key the form of an Authorization header, so the same
    // authenticator call serves both ways in.
    matches = key.size() <= kLongestSecret && deps.authenticator.identify("Admin " + key).kind == Identity::Admin;
  } else if (!name.empty() && password.size() <= kLongestSecret) {
    const std::optional<std::string> hash = deps.queries.operator_hash(name);
    // nullopt means that the read failed, not that the name is unknown (that is ""), so it is
    // answered with 500 and not counted as a failed sign-in.
    if (!hash) co_return error_response(500, kInternalError);
    // An unknown name is checked against the empty hash: both refusals take one check's time.
    std::string stored = *hash;
    matches = co_await password_matches(deps, std::move(stored), std::move(password));
  }
  // An empty name or an overlong secret also arrives here with matches still false, and counts as
  // a failure like a wrong password.
  if (!matches) {
    deps.signin_failures_by_name_and_address.record_failure(pair);
    deps.signin_failures_by_address.record_failure(address);
    co_return error_response(401, kWrongSignIn);
  }
  // Only the pair's counter is cleared. The address keeps its count, so signing in to one account
  // does not wipe out failures made against other names from there.
  deps.signin_failures_by_name_and_address.clear(pair);
  co_return signed_in(deps, name);
}

// Signing in cannot go through add_console_api, which demands a session first, so the origin check
// and the API headers are applied here.
Task<Response> sign_in_route(const ConsoleDeps& deps, Request& request) {
  Response response;
  if (!deps->origins.admits_change(request)) {
    response = error_response(403, kChangeRefused);
  } else {
    response = co_await sign_in(*deps, request);
  }
  add_console_headers(response, true);
  co_return response;
}

Task<std::optional<std::string>> hash_of(const ConsoleDependencies& deps, std::string password) {
  return callback_result<std::optional<std::string>>(
      [&deps, password = std::move(password)](auto done) mutable { deps.hasher.hash(std::move(password), done); });
}

// Gives the store's own report, so true means that the operator's record is durable and the change
// may be audited.
Task<bool> operator_stored(const ConsoleDependencies& deps, std::string name, std::string hash) {
  return callback_result<bool>([&deps, name = std::move(name), hash = std::move(hash)](auto done) {
    deps.queries.set_operator(name, hash, done);
  });
}

// PUT /console/api/operators/<name> {"password"}: adds an operator or sets
// its password; the admin's only.
Task<Response> put_operator(const ConsoleDeps& deps, Request& request, const std::string& caller) {
  // The caller is "admin" either by the key in the Authorization header or by a session that was
  // started with the key.
  if (caller != kAdminOperator) co_return error_response(403, kOnlyAdmin);
  // The route is a prefix, so the rest of the path is the name: "/console/api/operators/anna"
  // gives "anna". A bare prefix gives "", which is_operator_name refuses.
  const std::string name = request.path.substr(std::string_view("/console/api/operators/").size());
  auto body = object_body_of(request);
  if (!body) co_return error_response(400, kBadJson);
  std::string password = string_member(*body, "password");
  if (!is_operator_name(name) || password.size() < 8 || password.size() > kLongestSecret)
    co_return error_response(400, kBadOperator);
  const std::optional<std::string> hash = co_await hash_of(*deps, std::move(password));
  if (!hash) co_return error_response(500, kInternalError);
  const std::string stored_hash = *hash;
  // The audit entry follows only a stored change, so a failed write leaves no entry claiming it
  // happened.
  const bool stored = co_await operator_stored(*deps, name, stored_hash);
  if (!stored) co_return error_response(500, kInternalError);
  // The audit keeps who was added, never the password or its hash.
  std::string action = "operator_set";
  ConsoleJson before = nullptr;
  ConsoleJson after = {{"operator", name}};
  const bool logged =
      co_await audited(*deps, caller, std::move(action), name, std::move(before), std::move(after));
  co_return change_made(logged);
}

}  // namespace

void add_console_routes(Router& router, const ConsoleDependencies& given) {
  // The closures hold this shared copy, so the struct given may go away after registration;
  // whatever it refers to must still outlive the router.
  const ConsoleDeps deps = std::make_shared<const ConsoleDependencies>(given);
  // The prefix route "/console/" does not match the bare path, and relative links in the page
  // resolve below /console/ only with the trailing slash.
  router.add("GET", "/console", [](const Request&) {
    Response response;
    response.status = 301;
    response.content_type = "text/plain; charset=utf-8";
    response.headers = "Location: /console/\r\n";
    return with_page_headers(response);
  });

  router.add("POST", "/console/api/session", [deps](Request& request) { return sign_in_route(deps, request); });
  // Tells a page who is signed in; without a live session the guard answers 401 before this
  // handler runs.
  add_console_api(router, deps, "GET", "/console/api/session",
                  [](Request&, const std::string& name) -> Task<Response> {
                    co_return json_response(ConsoleJson{{"operator", name}}.dump());
                  });
  add_console_api(router, deps, "DELETE", "/console/api/session",
                  [deps](Request& request, const std::string&) -> Task<Response> {
                    // Ending the session on the server makes the id useless even if the browser
                    // keeps its cookie.
                    deps->sessions.end(console_cookie(request.cookie));
                    Response response = json_response("{}");
                    response.headers += console_cookie_line("", deps->secure_cookie);
                    co_return response;
                  });
  add_console_api(router, deps, "PUT", "/console/api/operators/",
                  [deps](Request& request, const std::string& caller) { return put_operator(deps, request, caller); });
  add_console_player_routes(router, deps);
  add_console_store_routes(router, deps);
  add_console_live_routes(router, deps);
  add_console_gift_routes(router, deps);
  // Last, as the routes are matched in order: the page, its files, and a
  // 404 with the console's headers for anything else below /console/.
  router.add_prefix("GET", "/console/assets/", [deps](const Request& request) {
    // 16 is the length of "/console/assets/", so "/console/assets/app.js" asks for "app.js".
    return with_page_headers(deps->files.asset(std::string_view(request.path).substr(16)));
  });
  router.add_prefix("GET", "/console/", [deps](const Request& request) {
    return with_page_headers(request.path == "/console/" ? deps->files.page() : deps->files.asset(""));
  });
}

}  // namespace vorkan::server
