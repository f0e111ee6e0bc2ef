#include "server/store/db_handlers.h"

#include "server/http/router.h"
#include "server/store/access_rules.h"
#include "server/store/doc_path.h"
#include "server/store/document_store.h"
#include "server/store/json_check.h"
#include "server/tokens/authenticator.h"

namespace vorkan::server {
namespace {

constexpr std::string_view kPrefix = "/db/";

bool is_json_null(std::string_view body) {
  auto first = body.find_first_not_of(" \t\r\n");
  auto last = body.find_last_not_of(" \t\r\n");
  return first != std::string_view::npos && body.substr(first, last - first + 1) == "null";
}

Response status_response(WriteStatus status) {
  switch (status) {
    case WriteStatus::Ok: return json_response("{}");
    case WriteStatus::Conflict: return error_response(409, "The entry already exists.");
    case WriteStatus::Forbidden: return error_response(403, kForbidden);
    case WriteStatus::Unavailable: return error_response(503, "The server is busy. Try again later.");
    case WriteStatus::Failed: break;
  }
  return error_response(500, kInternalError);
}

// The caller behind a request, or the reply that refuses it.
std::variant<Caller, Response> caller_of(const Request& request, const Authenticator& authenticator) {
  Identity id = authenticator.identify(request.authorization);
  switch (id.kind) {
    case Identity::Player: return Caller{false, id.claims.uid};
    case Identity::Admin: return Caller{true, {}};
    default: return error_response(401, kUnauthorized);
  }
}

Response handle_get(const Request& request, DocumentStore& store, const Authenticator& authenticator) {
  auto caller = caller_of(request, authenticator);
  if (auto* refused = std::get_if<Response>(&caller)) return std::move(*refused);
  auto path = parse_doc_path(std::string_view(request.path).substr(kPrefix.size()));
  if (!path) return error_response(400, "The path is invalid.");
  if (!may_read(std::get<Caller>(caller), *path)) return error_response(403, kForbidden);
  std::string key = path->key();
  bool failed = false;
  if (auto text = store.get(key, &failed)) return json_response(*text);
  // A read that failed must not pass for "nothing stored".
  if (failed) return error_response(500, kInternalError);
  if (std::get<Caller>(caller).admin) {
    if (auto children = store.get_children(key, &failed)) return json_response(std::move(*children));
    if (failed) return error_response(500, kInternalError);
  }
  return json_response("null");
}

// Takes the request's body into the write.
Outcome handle_put(Request& request, DocumentStore& store, const Authenticator& authenticator,
                   const ForeignWriteLimits& foreign) {
  auto caller_or_refusal = caller_of(request, authenticator);
  if (auto* refused = std::get_if<Response>(&caller_or_refusal)) return std::move(*refused);
  const Caller caller = std::get<Caller>(caller_or_refusal);
  auto path = parse_doc_path(std::string_view(request.path).substr(kPrefix.size()));
  if (!path) return error_response(400, "The path is invalid.");
  if (!is_valid_json(request.body)) return error_response(400, kBadJson);
  bool is_null = is_json_null(request.body);
  std::string key = path->key();
  switch (write_rule(caller, *path, is_null)) {
    case WriteRule::Forbidden: return error_response(403, kForbidden);
    case WriteRule::Replace:
      return Deferred([&store, key, body = is_null ? std::optional<std::string>() : std::move(request.body)](
                          Reply reply) mutable {
        store.put(key, std::move(body), [reply](WriteStatus s) { reply(status_response(s)); });
      });
    case WriteRule::CreateOnce:
      if (!is_own_short_id_entry(request.body, caller.uid)) return error_response(403, kForbidden);
      return Deferred([&store, key, body = std::move(request.body)](Reply reply) mutable {
        store.transform(
            key,
            [body = std::move(body)](const std::string* current) mutable {
              if (current) return TransformResult{WriteStatus::Conflict, false, {}};
              return TransformResult{WriteStatus::Ok, true, std::move(body)};
            },
            [reply](WriteStatus s) { reply(status_response(s)); });
      });
    case WriteRule::ForeignMerge:
      return Deferred([&store, key, body = std::move(request.body), uid = caller.uid, foreign](Reply reply) mutable {
        store.transform(
            key,
            [body = std::move(body), uid = std::move(uid), foreign](const std::string* current) {
              if (!current) return TransformResult{WriteStatus::Forbidden, false, {}};
              MergeResult merged = merge_foreign_write(*current, body, uid, foreign);
              switch (merged.kind) {
                case MergeResult::Applied: return TransformResult{WriteStatus::Ok, true, std::move(merged.document)};
                case MergeResult::Unchanged: return TransformResult{WriteStatus::Ok, false, {}};
                case MergeResult::Forbidden: break;
              }
              return TransformResult{WriteStatus::Forbidden, false, {}};
            },
            [reply](WriteStatus s) { reply(status_response(s)); });
      });
  }
  return error_response(500, kInternalError);
}

}  // namespace

void add_db_routes(Router& router, DocumentStore& store, const Authenticator& authenticator,
                   const ForeignWriteLimits& foreign) {
  router.add_prefix("GET", std::string(kPrefix),
                    [&store, &authenticator](const Request& r) { return handle_get(r, store, authenticator); });
  router.add_prefix("PUT", std::string(kPrefix),
                    [&store, &authenticator, foreign](Request& r) { return handle_put(r, store, authenticator, foreign); });
}

}  // namespace vorkan::server
