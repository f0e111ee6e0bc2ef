#include "server/store/db_handlers.h"

#include <utility>  // before Asio's awaitable header (GCC 12, C++20)

#include <boost/asio/this_coro.hpp>

#include "server/http/router.h"
#include "server/store/access_rules.h"
#include "server/store/doc_path.h"
#include "server/store/documents.h"
#include "server/store/etag.h"
#include "server/store/json_check.h"
#include "server/tokens/authenticator.h"

namespace vorkan::server {
namespace {

constexpr std::string_view kPrefix = "/db/";

// Trims JSON whitespace only: for " null\n" first is 1 and last is 4, which leaves the four
// letters. A blank body is not null, nor is the quoted string "null".
bool is_json_null(std::string_view body) {
  auto first = body.find_first_not_of(" \t\r\n");
  auto last = body.find_last_not_of(" \t\r\n");
  return first != std::string_view::npos && body.substr(first, last - first + 1) == "null";
}

constexpr std::string_view kChanged = "The document was changed since it was read.";
constexpr std::string_view kBadPrecondition = "The If-Match or If-None-Match header is invalid.";

// The reply to a write, with the version it left (the new one, or the one
// that failed its precondition) as ETag.
Response outcome_response(const WriteOutcome& outcome) {
  Response response = error_response(500, kInternalError);
  switch (outcome.status) {
    case WriteStatus::Ok: response = json_response("{}"); break;
    case WriteStatus::Conflict: response = error_response(409, "The entry already exists."); break;
    case WriteStatus::Forbidden: response = error_response(403, kForbidden); break;
    case WriteStatus::PreconditionFailed: response = error_response(412, kChanged); break;
    case WriteStatus::Unavailable: response = error_response(503, "The server is busy. Try again later."); break;
    case WriteStatus::Failed: break;
  }
  if (outcome.version) response.etag = etag_of(*outcome.version);
  return response;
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
  if (read.text) {
    Response response = json_response(*read.text);
    response.etag = etag_of(read.version);
    return response;
  }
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
  VersionedText stored = store.get_versioned(std::get<ReadOrder>(order).key, &read.failed);
  read.text = std::move(stored.text);
  read.version = stored.version;
  return read_reply(store, std::get<ReadOrder>(order), read);
}

// The read of a key made on `loop`, the calling I/O thread's, and awaited.
Task<Documents::Read> read_of(Documents& store, std::string key, boost::asio::io_context& loop) {
  return callback_result<Documents::Read>(
      [&store, &loop, key = std::move(key)](auto done) { store.read(key, loop, std::move(done)); });
}

// A GET from a store that waits for a database: the I/O thread serves
// other requests meanwhile.
Task<Response> handle_waiting_get(const Request& request, Documents& store, const Authenticator& authenticator) {
  auto order = read_order(request, authenticator);
  if (auto* refused = std::get_if<Response>(&order)) co_return std::move(*refused);
  ReadOrder wanted = std::move(std::get<ReadOrder>(order));
  const Executor executor = co_await boost::asio::this_coro::executor;
  Documents::Read read = co_await read_of(store, wanted.key, executor.context());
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
Documents::Transform foreign_merge(nlohmann::ordered_json body, std::string uid, ForeignWriteLimits limits,
                                   FriendConsent consent) {
  return [body = std::move(body), uid = std::move(uid), limits, consent](const std::string* current) {
    if (!current) return TransformResult{WriteStatus::Forbidden, false, {}};
    MergeResult merged = merge_parsed_foreign_write(*current, body, uid, limits, consent);
    switch (merged.kind) {
      case MergeResult::Applied: return TransformResult{WriteStatus::Ok, true, std::move(merged.document)};
      case MergeResult::Unchanged: return TransformResult{WriteStatus::Ok, false, {}};
      case MergeResult::Forbidden: break;
    }
    return TransformResult{WriteStatus::Forbidden, false, {}};
  };
}

// Whether the owner of profile `owner_uid` has asked the writer to be
// friends, from the writer's own stored profile; nullopt when it cannot be read.
std::optional<FriendConsent> consent_of(Documents& store, const std::string& writer_uid, const std::string& owner_uid) {
  bool failed = false;
  auto profile = store.get(DocPath{{"User", writer_uid}}.key(), &failed);
  if (failed) return std::nullopt;
  return profile ? friend_consent(*profile, owner_uid) : FriendConsent::NotAsked;
}

// The durable writes, awaited on the store's threads.
Task<WriteOutcome> stored(Documents& store, std::string key, std::optional<std::string> value,
                          Precondition precondition) {
  return callback_result<WriteOutcome>(
      [&store, key = std::move(key), value = std::move(value), precondition](auto done) mutable {
        store.put_if(key, std::move(value), precondition, done);
      });
}
Task<WriteOutcome> transformed(Documents& store, std::string key, Precondition precondition,
                               Documents::Transform transform) {
  return callback_result<WriteOutcome>(
      [&store, key = std::move(key), precondition, transform = std::move(transform)](auto done) mutable {
        store.transform_if(key, precondition, std::move(transform), done);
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
  const auto precondition = precondition_of(request.if_match, request.if_none_match);
  if (!precondition) co_return error_response(400, kBadPrecondition);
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
  WriteOutcome outcome;
  if (rule == WriteRule::Replace) {
    std::optional<std::string> value;
    if (!is_null) value = std::move(request.body);
    outcome = co_await stored(store, std::move(key), std::move(value), *precondition);
  } else if (rule == WriteRule::CreateOnce) {
    Documents::Transform transform = create_once(std::move(request.body));
    outcome = co_await transformed(store, std::move(key), *precondition, std::move(transform));
  } else {
    FriendConsent consent = FriendConsent::NotAsked;
    if (names_writer_in_friends(*parsed, caller.uid)) {
      auto looked_up = consent_of(store, caller.uid, path->segments[1]);
      if (!looked_up) co_return error_response(500, kInternalError);
      consent = *looked_up;
    }
    Documents::Transform transform = foreign_merge(std::move(*parsed), caller.uid, foreign, consent);
    outcome = co_await transformed(store, std::move(key), *precondition, std::move(transform));
  }
  co_return outcome_response(outcome);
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
