// The players' part of the console API: the search, a player's page, the
// photo, the profile edit and the account actions.
#include <set>

#include "server/auth/failure_limit.h"
#include "server/console/conditional_write.h"
#include "server/console/console_queries.h"
#include "server/console/console_route_kit.h"
#include "server/console/profile_fields.h"
#include "server/store/documents.h"
#include "server/store/json_check.h"

namespace vorkan::server {
namespace {

// The trailing slash is part of the prefix: player_path cuts off exactly this length, and what is
// left starts with the uid.
constexpr std::string_view kPlayersPrefix = "/console/api/players/";
constexpr std::string_view kNoPlayer = "There is no such player.";
constexpr std::string_view kNoProfile = "The player has no profile.";
constexpr std::string_view kNoPhoto = "The player has no photo.";
constexpr std::string_view kNoVersion = "The edit must carry the version it read.";
constexpr std::string_view kChangedMeanwhile = "The profile was changed meanwhile. Reload it and edit again.";
constexpr std::string_view kNotFound = "Not found.";

// The uid is appended to document keys such as User/<uid>, so the alphabet leaves out the slash
// and the dot: a request cannot name a key deeper in the tree.
bool is_uid(std::string_view uid) {
  return !uid.empty() && uid.size() <= 128 &&
         uid.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") ==
             std::string_view::npos;
}

bool is_short_id(std::string_view text) {
  return text.size() == 10 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

ConsoleJson optional_time(const std::optional<std::int64_t>& time) {
  return time ? ConsoleJson(*time) : ConsoleJson(nullptr);
}

ConsoleJson player_json(const PlayerRow& row) {
  return {{"uid", row.uid},         {"email", row.email},     {"name", row.name},
          {"short_id", row.short_id}, {"created", row.created}, {"last_sign_in", optional_time(row.last_sign_in)}};
}

// GET /console/api/players?q=&after=&limit=: the matches of every kind in
// turn (short ID, e-mail, uid, name); the cursor names the kind and the
// place in its order.
Response search(const ConsoleDependencies& deps, const Request& request) {
  const auto limit = page_limit(request.query);
  if (!limit) return error_response(400, kBadLimit);
  const std::string text = query_value(request.query, "q").value_or("");
  std::vector<PlayerMatch> kinds;
  if (text.empty()) {
    // An empty query runs through a single kind, so the listing has one order and lists no player
    // for two reasons.
    kinds = {PlayerMatch::Uid};
  } else {
    // The cursor stores an index into this list, and the list depends on the query. For ten digits
    // index 0 is the short ID and 1 the e-mail; for other text 0 is the e-mail. A cursor therefore
    // belongs to the query it came from.
    if (is_short_id(text)) kinds.push_back(PlayerMatch::ShortId);
    kinds.insert(kinds.end(), {PlayerMatch::Email, PlayerMatch::Uid, PlayerMatch::Name});
  }
  std::size_t kind = 0;
  ConsoleQueries::OrderKey after;
  if (auto cursor_text = query_value(request.query, "after"); cursor_text && !cursor_text->empty()) {
    const auto cursor = decode_cursor(*cursor_text);
    // The cursor comes back from the client, so its shape is checked before any get, which would
    // throw on a wrong type. The unsigned test refuses a negative index, the last test one past
    // the list.
    if (!cursor || !cursor->is_array() || cursor->size() != 3 || !(*cursor)[0].is_number_unsigned() ||
        !(*cursor)[1].is_string() || !(*cursor)[2].is_string() || (*cursor)[0].get<std::size_t>() >= kinds.size())
      return error_response(400, kBadCursor);
    kind = (*cursor)[0].get<std::size_t>();
    after = {(*cursor)[1].get<std::string>(), (*cursor)[2].get<std::string>()};
  }
  // One row more than the page shows tells whether another page follows.
  std::vector<std::pair<std::size_t, PlayerRow>> found;
  // Each kind is asked for just the rows still missing. With a limit of 50 and 20 matches of the
  // first kind, the second is asked for 31, and the loop stops at 51. The order key belongs to the
  // kind the cursor named, so it is reset before the next kind starts from its beginning.
  for (; kind < kinds.size() && found.size() <= *limit; ++kind, after = {}) {
    auto rows = deps.queries.players(kinds[kind], text, after, *limit + 1 - found.size());
    if (!rows) return error_response(500, kInternalError);
    // The kind is kept with the row because the next cursor has to name it.
    for (auto& row : *rows) found.emplace_back(kind, std::move(row));
  }
  ConsoleJson players = ConsoleJson::array();
  std::set<std::string> shown;  // a player found by two kinds is listed once a page
  ConsoleJson next = nullptr;
  for (std::size_t i = 0; i < found.size(); ++i) {
    // Reached when the extra row exists, so a result of exactly limit rows leaves next null. The
    // cursor names the row before it, the last of this page, even if that row was a duplicate.
    // This needs a limit of at least 1.
    if (i == *limit) {
      const auto& [last_kind, last] = found[i - 1];
      next = encode_cursor(ConsoleJson::array({last_kind, last.order_key.first, last.order_key.second}));
      break;
    }
    // A duplicate is left out but still uses up a place, so a page can show fewer players than the
    // limit and yet have a next one. The set covers this page alone: a player can turn up again on
    // a later page under another kind.
    if (shown.insert(found[i].second.uid).second) players.push_back(player_json(found[i].second));
  }
  return json_response(ConsoleJson{{"players", std::move(players)}, {"next", std::move(next)}}.dump());
}

// The stored profile of uid parsed; null when there is none. failed: the read failed.
struct StoredProfile {
  // Kept beside the parsed form because the version is computed from the stored text itself, which
  // a parse and dump may not reproduce.
  std::shared_ptr<const std::string> text;
  // Null also when the text does not parse, so callers test is_object before reading members.
  ConsoleJson json;
  bool failed = false;
};
StoredProfile stored_profile(const ConsoleDependencies& deps, const std::string& uid) {
  StoredProfile profile;
  // The flag tells a failed read from a missing document; both may come without a text.
  profile.text = deps.documents.get("User/" + uid, &profile.failed);
  if (profile.text) profile.json = parse_json(*profile.text).value_or(ConsoleJson());
  return profile;
}

// A player is locked out while the sign-in limit of the account, or of the
// account from some address, refuses it.
bool is_locked(const ConsoleDependencies& deps, const std::string& email) {
  return deps.player_failures_by_account.blocked(email) ||
         deps.player_failures_by_account_and_address.any_blocked(email + '\n');
}

// Gathers the account, the stored profile and the names of the purchases into one reply. A player
// without a profile is no error: profile and version are then null.
Response player(const ConsoleDependencies& deps, const std::string& uid) {
  const auto account = deps.queries.account(uid);
  // The outer optional is empty when the query failed, the inner one when there is no such
  // account.
  if (!account) return error_response(500, kInternalError);
  if (!*account) return error_response(404, kNoPlayer);
  const AccountDetails& a = **account;
  const StoredProfile profile = stored_profile(deps, uid);
  if (profile.failed) return error_response(500, kInternalError);
  ConsoleJson items = ConsoleJson::object();
  // The purchases become a map from item ID to name, so an item bought twice appears once. An ID
  // the catalog does not know maps to an empty name and is not dropped.
  if (profile.json.is_object() && profile.json.contains("Purchases") && profile.json["Purchases"].is_array())
    for (const auto& item : profile.json["Purchases"])
      if (item.is_string()) {
        const auto named = deps.catalog.item_names.find(item.get<std::string>());
        items[item.get<std::string>()] = named == deps.catalog.item_names.end() ? std::string() : named->second;
      }
  ConsoleJson reply = {
      {"account",
       {{"uid", a.uid},
        {"email", a.email},
        {"created", a.created},
        {"last_sign_in", optional_time(a.last_sign_in)},
        {"provider", a.provider},
        {"locked", is_locked(deps, a.email)},
        {"disabled", a.disabled}}},
      {"profile", profile.json},
      {"version", profile.text ? ConsoleJson(document_version(*profile.text)) : ConsoleJson(nullptr)},
      {"items", std::move(items)}};
  return json_response(reply.dump());
}

// The image type of photo bytes by their signature; "" when they are not a known image.
std::string_view image_type(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (bytes.starts_with("\xff\xd8\xff")) return "image/jpeg";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "image/gif";
  // A WebP file is a RIFF container: four bytes of length stand between "RIFF" and "WEBP" at
  // offset 8. The size test comes first so that substr stays within the text.
  if (bytes.size() > 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "image/webp";
  return "";
}

Response photo(const ConsoleDependencies& deps, const std::string& uid) {
  bool failed = false;
  const auto text = deps.documents.get("ProfileImage/" + uid, &failed);
  if (failed) return error_response(500, kInternalError);
  const auto record = text ? parse_json(*text) : std::nullopt;
  std::string bytes;
  // The photo is stored as a JSON array of numbers, one for each byte. Elements that are not
  // unsigned numbers are skipped.
  if (record && record->is_object() && record->contains("ImageUserBytes") && (*record)["ImageUserBytes"].is_array())
    for (const auto& byte : (*record)["ImageUserBytes"])
      if (byte.is_number_unsigned() && byte.get<unsigned>() < 256) bytes += static_cast<char>(byte.get<unsigned>());
  // The content type comes from the bytes alone. A missing record, text that does not parse and an
  // empty array all arrive here without bytes and get the same 404 as an unknown format.
  const std::string_view type = image_type(bytes);
  if (type.empty()) return error_response(404, kNoPhoto);
  Response response;
  response.body = std::move(bytes);
  response.content_type = std::string(type);
  return response;
}

// Makes the callback write awaitable. The closure is mutable and moves its text and version out,
// so it can start one write and no second.
Task<ConditionalOutcome> written_if_unchanged(const ConsoleDependencies& deps, std::string key, std::string text,
                                              std::string version) {
  return callback_result<ConditionalOutcome>([&deps, key = std::move(key), text = std::move(text),
                                              version = std::move(version)](auto done) mutable {
    write_if_unchanged(deps.documents, key, std::move(text), std::move(version), done);
  });
}

// Extends the usual error body with the version now stored, null when the profile is gone, so the
// reply tells what the edit collided with. It relies on the body of error_response being JSON.
Response changed_meanwhile(const std::string& current) {
  Response response = error_response(412, kChangedMeanwhile);
  ConsoleJson body = ConsoleJson::parse(response.body);
  body["version"] = current.empty() ? ConsoleJson(nullptr) : ConsoleJson(current);
  response.body = body.dump();
  return response;
}

// PUT /console/api/players/<uid>/profile {"field","value","version"}: one
// field set, written only over the version the operator read.
Task<Response> edit_profile(const ConsoleDependencies& deps, const Request& request, std::string uid,
                            std::string operator_name) {
  const auto body = object_body_of(request);
  if (!body) co_return error_response(400, kBadJson);
  // These iterators point into body, which stays in the coroutine's frame unchanged, so value_at
  // can still be used after the awaits below.
  const auto field_at = body->find("field");
  const auto value_at = body->find("value");
  const auto version_at = body->find("version");
  if (field_at == body->end() || !field_at->is_string() || value_at == body->end())
    co_return error_response(400, "The edit needs a field and a value.");
  const std::string field = field_at->get<std::string>();
  // The field and value are judged before the store is read, so a refused edit costs no read.
  if (auto refusal = profile_edit_refusal(field, *value_at)) co_return error_response(400, *refusal);
  if (version_at == body->end() || !version_at->is_string()) co_return error_response(400, kNoVersion);
  const std::string read_version = version_at->get<std::string>();
  StoredProfile profile = stored_profile(deps, uid);
  if (profile.failed) co_return error_response(500, kInternalError);
  if (!profile.text) co_return error_response(404, kNoProfile);
  const std::string current = document_version(*profile.text);
  // Catches an outdated edit early, before any work on the profile. It cannot replace the store's
  // own check: another write may land between this read and ours.
  if (current != read_version) co_return changed_meanwhile(current);
  // A profile that did not parse is null here, and setting a field on null would make a new object
  // holding that field alone, which would then overwrite the stored text.
  if (!profile.json.is_object()) co_return error_response(500, kInternalError);
  // Taken before the assignment below, which overwrites it. A field that was absent is logged as
  // null.
  ConsoleJson before = profile.json.contains(field) ? profile.json[field] : ConsoleJson(nullptr);
  profile.json[field] = *value_at;
  std::string key = "User/" + uid;
  // The whole profile is written back and not just the field, so without the version condition a
  // change to any other field since the read would be lost.
  std::string text = profile.json.dump();
  const ConditionalOutcome outcome = co_await written_if_unchanged(deps, std::move(key), std::move(text), current);
  // Here the version is the one the store found at the moment of the write, newer than the one
  // read above.
  if (outcome.kind == ConditionalOutcome::Stale) co_return changed_meanwhile(outcome.version);
  if (outcome.kind != ConditionalOutcome::Written) co_return error_response(500, kInternalError);
  ConsoleJson before_entry = {{field, std::move(before)}};
  ConsoleJson after_entry = {{field, *value_at}};
  std::string target = "User/" + uid;
  // The entry holds the edited field alone, before and after, and is made once the write has
  // succeeded, so a refused edit leaves no entry.
  const bool logged = co_await audited(deps, std::move(operator_name), "profile_edit", std::move(target),
                                       std::move(before_entry), std::move(after_entry));
  if (!logged) co_return error_response(500, kInternalError);
  // The new version lets the operator make a further edit without loading the profile again.
  co_return json_response(ConsoleJson{{"version", outcome.version}}.dump());
}

Task<bool> sessions_revoked(const ConsoleDependencies& deps, std::string uid) {
  return callback_result<bool>([&deps, uid = std::move(uid)](auto done) { deps.revoke_sessions(uid, done); });
}

Task<bool> disabled_set(const ConsoleDependencies& deps, std::string uid, bool disabled) {
  return callback_result<bool>(
      [&deps, uid = std::move(uid), disabled](auto done) { deps.queries.set_disabled(uid, disabled, done); });
}

// POST /console/api/players/<uid>/<action>: unlock, signout, disable, enable.
Task<Response> account_action(const ConsoleDependencies& deps, std::string uid, std::string action,
                              std::string operator_name) {
  const auto account = deps.queries.account(uid);
  if (!account) co_return error_response(500, kInternalError);
  if (!*account) co_return error_response(404, kNoPlayer);
  const AccountDetails details = **account;
  // Both stay null for signout, which has no state to compare.
  ConsoleJson before, after;
  bool done = true;
  if (action == "unlock") {
    // Read before the limits are cleared; afterwards the log would show the player as unlocked all
    // along.
    before = {{"locked", is_locked(deps, details.email)}};
    deps.player_failures_by_account.clear(details.email);
    // is_locked asks both limits, so both must be cleared. The prefix covers the account's entries
    // from every client address.
    deps.player_failures_by_account_and_address.clear_prefix(details.email + '\n');
    after = {{"locked", false}};
  } else if (action == "signout") {
    done = co_await sessions_revoked(deps, uid);
  } else if (action == "disable" || action == "enable") {
    const bool disable = action == "disable";
    before = {{"disabled", details.disabled}};
    done = co_await disabled_set(deps, uid, disable);
    // A disabled player's sessions end with it: no refresh hands out a new token.
    if (done && disable) done = co_await sessions_revoked(deps, uid);
    after = {{"disabled", disable}};
  } else {
    // Reached for any other word and for a path without an action, before anything is changed or
    // logged.
    co_return error_response(404, kNotFound);
  }
  if (!done) co_return error_response(500, kInternalError);
  std::string target = "User/" + uid;
  // action is moved away here, so it must not be compared after this call.
  const bool logged = co_await audited(deps, std::move(operator_name), std::move(action), std::move(target),
                                       std::move(before), std::move(after));
  co_return change_made(logged);
}

// The uid and the rest of a /console/api/players/<uid>[/<rest>] path.
struct PlayerPath {
  std::string uid;
  std::string rest;
};
// The path must begin with kPlayersPrefix, as its length is cut off unchecked. The first slash
// after it splits the rest: abc/photo gives abc and photo, abc gives an empty rest, and abc/x/y
// gives x/y, which matches no route. A malformed uid yields nullopt.
std::optional<PlayerPath> player_path(const std::string& path) {
  std::string_view tail = std::string_view(path).substr(kPlayersPrefix.size());
  const auto slash = tail.find('/');
  PlayerPath out{std::string(tail.substr(0, slash)),
                 slash == std::string_view::npos ? std::string() : std::string(tail.substr(slash + 1))};
  if (!is_uid(out.uid)) return std::nullopt;
  return out;
}

}  // namespace

// The search has its own path; the other routes share the prefix with the slash, so each handler
// splits the path itself and answers 404 for a rest it does not know. The two changing routes also
// pass on the caller's name for the audit entry.
void add_console_player_routes(Router& router, const ConsoleDeps& deps) {
  add_console_api(router, deps, "GET", "/console/api/players",
                  [deps](Request& request, const std::string&) -> Task<Response> { co_return search(*deps, request); });
  add_console_api(router, deps, "GET", std::string(kPlayersPrefix),
                  [deps](Request& request, const std::string&) -> Task<Response> {
                    const auto at = player_path(request.path);
                    if (at && at->rest.empty()) co_return player(*deps, at->uid);
                    if (at && at->rest == "photo") co_return photo(*deps, at->uid);
                    co_return error_response(404, kNotFound);
                  });
  add_console_api(router, deps, "PUT", std::string(kPlayersPrefix),
                  [deps](Request& request, const std::string& caller) -> Task<Response> {
                    auto at = player_path(request.path);
                    if (!at || at->rest != "profile") co_return error_response(404, kNotFound);
                    co_return co_await edit_profile(*deps, request, std::move(at->uid), caller);
                  });
  add_console_api(router, deps, "POST", std::string(kPlayersPrefix),
                  [deps](Request& request, const std::string& caller) -> Task<Response> {
                    auto at = player_path(request.path);
                    if (!at) co_return error_response(404, kNotFound);
                    // The rest of the path is passed on as the action; account_action decides
                    // which words it accepts.
                    co_return co_await account_action(*deps, std::move(at->uid), std::move(at->rest), caller);
                  });
}

}  // namespace vorkan::server
