#include "server/store/db_handlers.h"

#include "server/http/router.h"
#include "server/store/access_rules.h"
#include "server/store/doc_path.h"
#include "server/store/documents.h"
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

// What a GET reads, once the caller may read it.
struct ReadOrder {
  std::string key;
  bool admin = false;
};

// The order of a GET, or the reply that refuses it.
std::variant<ReadOrder, Response> read_order(const Request& request, const Authenticator& authenticator) {
  auto caller = caller_of(request, authenticator);
  if (auto* refused = std::get_if<Response>(&caller)) return std::move(*refused);
  auto path = parse_doc_path(std::string_view(request.path).substr(kPrefix.size()));
  if (!path) return error_response(400, "The path is invalid.");
  if (!may_read(std::get<Caller>(caller), *path)) return error_response(403, kForbidden);
  return ReadOrder{path->key(), std::get<Caller>(caller).admin};
}

// The reply to a GET from what was read at its key.
Response read_reply(Documents& store, const ReadOrder& order, const Documents::Read& read) {
  if (read.text) return json_response(*read.text);
  // A read that failed must not pass for "nothing stored".
  if (read.failed) return error_response(500, kInternalError);
  if (order.admin) {
    bool failed = false;
    if (auto children = store.get_children(order.key, &failed)) return json_response(std::move(*children));
    if (failed) return error_response(500, kInternalError);
  }
  return json_response("null");
}

// A GET from a store that answers at once.
Response handle_get(const Request& request, Documents& store, const Authenticator& authenticator) {
  auto order = read_order(request, authenticator);
  if (auto* refused = std::get_if<Response>(&order)) return std::move(*refused);
  Documents::Read read;
  read.text = store.get(std::get<ReadOrder>(order).key, &read.failed);
  return read_reply(store, std::get<ReadOrder>(order), read);
}

// The read of a key, awaited on the store's threads.
Task<Documents::Read> read_of(Documents& store, std::string key) {
  return callback_result<Documents::Read>(
      [&store, key = std::move(key)](auto done) { store.read(key, std::move(done)); });
}

// A GET from a store that waits for a database: the I/O thread serves
// other requests meanwhile.
Task<Response> handle_waiting_get(const Request& request, Documents& store, const Authenticator& authenticator) {
  auto order = read_order(request, authenticator);
  if (auto* refused = std::get_if<Response>(&order)) co_return std::move(*refused);
  ReadOrder wanted = std::move(std::get<ReadOrder>(order));
  Documents::Read read = co_await read_of(store, wanted.key);
  co_return read_reply(store, wanted, read);
}

// The transform of a short-ID entry: stored only when nothing is stored yet.
Documents::Transform create_once(std::string body) {
  return [body = std::move(body)](const std::string* current) mutable {
    if (current) return TransformResult{WriteStatus::Conflict, false, {}};
    return TransformResult{WriteStatus::Ok, true, std::move(body)};
  };
}

// The transform of another player's profile write: only the writer's own
// changes to the social fields, within the limits.
Documents::Transform foreign_merge(nlohmann::ordered_json body, std::string uid, ForeignWriteLimits limits) {
  return [body = std::move(body), uid = std::move(uid), limits](const std::string* current) {
    if (!current) return TransformResult{WriteStatus::Forbidden, false, {}};
    MergeResult merged = merge_parsed_foreign_write(*current, body, uid, limits);
    switch (merged.kind) {
      case MergeResult::Applied: return TransformResult{WriteStatus::Ok, true, std::move(merged.document)};
      case MergeResult::Unchanged: return TransformResult{WriteStatus::Ok, false, {}};
      case MergeResult::Forbidden: break;
    }
    return TransformResult{WriteStatus::Forbidden, false, {}};
  };
}

// The durable writes, awaited on the store's threads.
Task<WriteStatus> stored(Documents& store, std::string key, std::optional<std::string> value) {
  return callback_result<WriteStatus>([&store, key = std::move(key), value = std::move(value)](auto done) mutable {
    store.put(key, std::move(value), done);
  });
}
Task<WriteStatus> transformed(Documents& store, std::string key, Documents::Transform transform) {
  return callback_result<WriteStatus>(
      [&store, key = std::move(key), transform = std::move(transform)](auto done) mutable {
        store.transform(key, std::move(transform), done);
      });
}

// Takes the request's body into the write.
Task<Response> handle_put(Request& request, Documents& store, const Authenticator& authenticator,
                          ForeignWriteLimits foreign) {
  auto caller_or_refusal = caller_of(request, authenticator);
  if (auto* refused = std::get_if<Response>(&caller_or_refusal)) co_return std::move(*refused);
  const Caller caller = std::get<Caller>(caller_or_refusal);
  auto path = parse_doc_path(std::string_view(request.path).substr(kPrefix.size()));
  if (!path) co_return error_response(400, "The path is invalid.");
  const bool is_null = is_json_null(request.body);
  const WriteRule rule = write_rule(caller, *path, is_null);
  // A write that looks into its body parses it once, here; a write stored as
  // sent only has it checked.
  std::optional<nlohmann::ordered_json> parsed;
  if (rule == WriteRule::CreateOnce || rule == WriteRule::ForeignMerge) {
    parsed = parse_json(request.body);
    if (!parsed) co_return error_response(400, kBadJson);
  } else if (!is_valid_json(request.body)) {
    co_return error_response(400, kBadJson);
  }
  if (rule == WriteRule::Forbidden) co_return error_response(403, kForbidden);
  if (rule == WriteRule::CreateOnce && !is_own_short_id_value(*parsed, caller.uid))
    co_return error_response(403, kForbidden);
  std::string key = path->key();
  WriteStatus status = WriteStatus::Failed;
  if (rule == WriteRule::Replace) {
    std::optional<std::string> value;
    if (!is_null) value = std::move(request.body);
    status = co_await stored(store, std::move(key), std::move(value));
  } else {
    Documents::Transform transform = rule == WriteRule::CreateOnce
                                             ? create_once(std::move(request.body))
                                             : foreign_merge(std::move(*parsed), caller.uid, foreign);
    status = co_await transformed(store, std::move(key), std::move(transform));
  }
  co_return status_response(status);
}

}  // namespace

void add_db_routes(Router& router, Documents& store, const Authenticator& authenticator,
                   const ForeignWriteLimits& foreign) {
  if (store.reads_wait())
    router.add_prefix("GET", std::string(kPrefix), [&store, &authenticator](const Request& r) {
      return handle_waiting_get(r, store, authenticator);
    });
  else
    router.add_prefix("GET", std::string(kPrefix),
                      [&store, &authenticator](const Request& r) { return handle_get(r, store, authenticator); });
  router.add_prefix("PUT", std::string(kPrefix),
                    [&store, &authenticator, foreign](Request& r) { return handle_put(r, store, authenticator, foreign); });
}

}  // namespace vorkan::server
