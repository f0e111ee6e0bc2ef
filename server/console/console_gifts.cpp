// The gift cards' part of the console API: the cards stored under GiftsID/
// with the players who redeemed them, and new cards.
#include "server/console/console_queries.h"
#include "server/console/console_route_kit.h"
#include "server/store/documents.h"
#include "server/store/json_check.h"

namespace vorkan::server {
namespace {

constexpr std::string_view kGiftsPrefix = "GiftsID/";
constexpr std::size_t kRedemptionsShown = 100;
constexpr std::string_view kBadCode = "The code is empty or cannot name a gift card.";
constexpr std::string_view kUnknownCard = "The game grants no gift card with that card ID.";
constexpr std::string_view kCodeTaken = "A gift card with this code exists already.";

// The pointer leads into the catalog's own list, so it is valid as long as the catalog is left
// unchanged. Null means that the catalog has no such card ID.
const GiftCardKind* card_kind(const GameCatalog& catalog, const std::string& card_id) {
  for (const auto& kind : catalog.gift_cards)
    if (kind.card_id == card_id) return &kind;
  return nullptr;
}

// The fallback stands in for an absent member, or for a record that is no object. A member that is
// present comes back whatever its type, so a caller that needs a certain type must check it.
ConsoleJson member_or(const ConsoleJson& record, const char* key, ConsoleJson fallback) {
  return record.is_object() && record.contains(key) ? record[key] : fallback;
}

// GET /console/api/gifts?after=&limit=
Response gifts(const ConsoleDependencies& deps, const Request& request) {
  const auto limit = page_limit(request.query);
  if (!limit) return error_response(400, kBadLimit);
  const std::string after = query_value(request.query, "after").value_or("");
  // One row more than the page holds is asked for: with a limit of 50, a 51st row tells that
  // another page follows. The cursor is a row's path, which the client sends back as after.
  auto rows = deps.queries.documents(std::string(kGiftsPrefix), after, *limit + 1);
  if (!rows) return error_response(500, kInternalError);
  ConsoleJson next = cut_to_page(*rows, *limit, [](const DocumentRow& last) { return last.path; });
  ConsoleJson list = ConsoleJson::array();
  for (const auto& row : *rows) {
    const auto stored = deps.queries.document(row.path);
    if (!stored) return error_response(500, kInternalError);
    // A card that is gone since the listing, or whose text does not parse, stays on the page with
    // an empty card ID and the fallback values; a failed read ends the whole request.
    const ConsoleJson record = *stored ? parse_json((*stored)->text).value_or(ConsoleJson()) : ConsoleJson();
    const std::string card_id = record.is_object() ? string_member(record, "ID") : std::string();
    ConsoleJson gift = {{"code", row.path.substr(kGiftsPrefix.size())},
                        {"card_id", card_id},
                        {"limited", member_or(record, "Limited", false)},
                        {"members", member_or(record, "Members", 0)}};
    // A card ID the catalog does not know leaves these three members out of the reply.
    if (const GiftCardKind* kind = card_kind(deps.catalog, card_id)) {
      gift["item"] = kind->item;
      gift["diamonds"] = kind->diamonds;
      gift["fish"] = kind->fish;
    }
    // A player redeems a card once: its card ID joins the profile's Gifts
    // (the time is not kept).
    const auto redeemers = deps.queries.redeemers(card_id, kRedemptionsShown);
    if (!redeemers) return error_response(500, kInternalError);
    ConsoleJson redemptions = ConsoleJson::array();
    for (const auto& player : *redeemers)
      redemptions.push_back({{"uid", player.uid}, {"name", player.name}, {"time", nullptr}});
    gift["redemptions"] = std::move(redemptions);
    list.push_back(std::move(gift));
  }
  return json_response(ConsoleJson{{"gifts", std::move(list)}, {"next", std::move(next)}}.dump());
}

// Wraps the callback write into a task that can be awaited. The key and text move into the
// closure, but deps is held by reference and must outlive the write.
Task<WriteOutcome> stored_if_absent(const ConsoleDependencies& deps, std::string key, std::string text) {
  return callback_result<WriteOutcome>([&deps, key = std::move(key), text = std::move(text)](auto done) {
    deps.documents.put_if(key, text, Precondition{Precondition::Absent}, done);
  });
}

// POST /console/api/gifts {"code","card_id","limited"?,"members"?}: a new
// card under the code's key, never over one that exists.
Task<Response> create_gift(const ConsoleDependencies& deps, const Request& request, std::string operator_name) {
  const auto body = object_body_of(request);
  if (!body) co_return error_response(400, kBadJson);
  const std::string code = string_member(*body, "code");
  // Three cases end as an empty key and the same refusal: no code given, a catalog without a key
  // function, and a code that function gives no key for.
  const std::string key = code.empty() || !deps.catalog.gift_key ? std::string() : deps.catalog.gift_key(code);
  if (key.empty()) co_return error_response(400, kBadCode);
  const std::string card_id = string_member(*body, "card_id");
  if (!card_kind(deps.catalog, card_id)) co_return error_response(400, kUnknownCard);
  // An omitted member takes the fallback, but an explicit null counts as present and fails the
  // type check below.
  const ConsoleJson limited = member_or(*body, "limited", false);
  const ConsoleJson members = member_or(*body, "members", 0);
  // The type checks come first because get needs a number. An integer beyond the signed 64-bit
  // range turns negative there and is refused: 18446744073709551615 reads as -1.
  if (!limited.is_boolean() || !members.is_number_integer() || members.get<std::int64_t>() < 0 ||
      members.get<std::int64_t>() > 1000000000)
    co_return error_response(400, "limited must be true or false, members a whole number of at least 0.");
  ConsoleJson record = {{"ID", card_id}, {"Limited", limited}, {"Members", members}, {"AsTest", ConsoleJson::array()}};
  std::string path = std::string(kGiftsPrefix) + key;
  std::string text = record.dump();
  const WriteOutcome outcome = co_await stored_if_absent(deps, path, std::move(text));
  // The store itself checks that the key is free, so of two operators creating the same code at
  // once one gets this 409.
  if (outcome.status == WriteStatus::PreconditionFailed) co_return error_response(409, kCodeTaken);
  if (outcome.status != WriteStatus::Ok) co_return error_response(500, kInternalError);
  std::string action = "gift_create";
  ConsoleJson before = nullptr;
  const bool logged =
      co_await audited(deps, std::move(operator_name), std::move(action), std::move(path), std::move(before),
                       std::move(record));
  // The card is stored before the log entry is made, so this 500 leaves the card in place.
  if (!logged) co_return error_response(500, kInternalError);
  co_return json_response(ConsoleJson{{"code", key}}.dump());
}

}  // namespace

// The handlers are coroutines that reach deps through their closure, so the closure must live
// until the request is answered.
void add_console_gift_routes(Router& router, const ConsoleDeps& deps) {
  add_console_api(router, deps, "GET", "/console/api/gifts",
                  [deps](Request& request, const std::string&) -> Task<Response> { co_return gifts(*deps, request); });
  add_console_api(router, deps, "POST", "/console/api/gifts",
                  [deps](Request& request, const std::string& caller) -> Task<Response> {
                    co_return co_await create_gift(*deps, request, caller);
                  });
}

}  // namespace vorkan::server
