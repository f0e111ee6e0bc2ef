/*
 * Decides what a caller may do with a document from its path, and merges a player's write into a
 * profile owned by someone else. write_rule picks how a write is carried out; the merge functions
 * do the ForeignMerge case, with the answer of friend_consent passed in. The merge judges changes
 * on parsed JSON but builds its result from the raw stored members. Nothing here keeps state, so
 * the outcome depends on the arguments alone.
 */
#include "server/store/access_rules.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "server/store/json_check.h"
#include "server/store/raw_object.h"

namespace vorkan::server {
namespace {

using Json = nlohmann::ordered_json;

// The first four name collections, the rest members of a profile. They are matched exactly, odd
// spellings included, so a changed one no longer finds existing data.
constexpr std::string_view kUser = "User";
constexpr std::string_view kShortIds = "UIDs";
constexpr std::string_view kImages = "ProfileImage";
constexpr std::string_view kGifts = "GiftsID";
constexpr std::string_view kRequests = "FriendsRequsts";
constexpr std::string_view kFriends = "Friends";
constexpr std::string_view kSocialLists[] = {kRequests, kFriends};
constexpr std::string_view kInvite = "InvitePlayers";

// Exactly two segments are needed: a bare collection or a deeper path matches nothing, which
// leaves a player refused.
bool in_collection(const DocPath& path, std::string_view collection) {
  return path.segments.size() == 2 && path.segments[0] == collection;
}

// One item that is not a string rejects the whole list, while an empty array gives an empty list.
std::optional<std::vector<std::string>> as_string_list(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& item : value) {
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

// The stored list of a member, or empty when missing or not a list of strings.
std::vector<std::string> stored_list(const Json& stored, std::string_view key) {
  auto it = stored.find(key);
  if (it == stored.end()) return {};
  return as_string_list(*it).value_or(std::vector<std::string>{});
}

// Builds the member afresh from two strings, so anything else a proposed invitation carried is not
// stored.
std::string invite_json(const std::string& id, const std::string& time) {
  Json j = Json::object();
  j["ID"] = id;
  j["InviteTime"] = time;
  return j.dump();
}

}  // namespace

bool may_read(const Caller& caller, const DocPath& path) {
  if (caller.admin) return true;
  return in_collection(path, kUser) || in_collection(path, kShortIds) || in_collection(path, kImages) ||
         in_collection(path, kGifts);
}

WriteRule write_rule(const Caller& caller, const DocPath& path, bool body_is_null) {
  if (caller.admin) return WriteRule::Replace;
  if (in_collection(path, kUser)) {
    if (path.segments[1] == caller.uid) return WriteRule::Replace;
    return body_is_null ? WriteRule::Forbidden : WriteRule::ForeignMerge;
  }
  // The entry's owner plays no part in this rule; is_own_short_id_value tests that separately.
  if (in_collection(path, kShortIds)) return body_is_null ? WriteRule::Forbidden : WriteRule::CreateOnce;
  if (in_collection(path, kImages) && path.segments[1] == caller.uid) return WriteRule::Replace;
  // Gift documents end here for players, who can read but not write them, as do other players'
  // images.
  return WriteRule::Forbidden;
}

bool is_own_short_id_entry(std::string_view body, const std::string& uid) {
  auto value = parse_json(body);
  return value && is_own_short_id_value(*value, uid);
}

bool is_own_short_id_value(const Json& body, const std::string& uid) {
  if (!body.is_object()) return false;
  auto it = body.find("OrignalID");
  return it != body.end() && it->is_string() && it->get<std::string>() == uid;
}

FriendConsent friend_consent(std::string_view writer_profile, const std::string& owner_uid) {
  auto profile = parse_json(writer_profile);
  if (!profile || !profile->is_object()) return FriendConsent::NotAsked;
  for (std::string_view key : kSocialLists) {
    auto list = stored_list(*profile, key);
    if (std::find(list.begin(), list.end(), owner_uid) != list.end()) return FriendConsent::Asked;
  }
  return FriendConsent::NotAsked;
}

// A malformed list counts as not naming the writer; the merge refuses such a write itself.
bool names_writer_in_friends(const Json& proposed, const std::string& writer_uid) {
  if (!proposed.is_object()) return false;
  auto list = stored_list(proposed, kFriends);
  return std::find(list.begin(), list.end(), writer_uid) != list.end();
}

MergeResult merge_foreign_write(std::string_view stored_text, std::string_view proposed_text,
                                const std::string& writer_uid, const ForeignWriteLimits& limits,
                                FriendConsent consent) {
  auto proposed = parse_json(proposed_text);
  if (!proposed) return {};
  return merge_parsed_foreign_write(stored_text, *proposed, writer_uid, limits, consent);
}

MergeResult merge_parsed_foreign_write(std::string_view stored_text, const Json& proposed,
                                       const std::string& writer_uid, const ForeignWriteLimits& limits,
                                       FriendConsent consent) {
  MergeResult forbidden;
  auto members = split_object(stored_text);
  auto stored = parse_json(stored_text);
  if (!members || !stored || !stored->is_object() || !proposed.is_object()) return forbidden;

  std::vector<std::pair<std::string, std::string>> replacements;
  for (std::string_view key : kSocialLists) {
    auto it = proposed.find(key);
    // A list left out of the write stays as stored; it does not count as removing the writer.
    if (it == proposed.end()) continue;
    auto wanted = as_string_list(*it);
    if (!wanted) return forbidden;
    auto list = stored_list(*stored, key);
    // Only the writer's count matters: with W writing, stored [A, W] and proposed [B, W, W] give
    // counts 1 and 2, so the list becomes [A, W, W] and B is ignored.
    auto wanted_count = std::count(wanted->begin(), wanted->end(), writer_uid);
    auto stored_count = std::count(list.begin(), list.end(), writer_uid);
    if (wanted_count == stored_count) continue;
    // The limit binds additions only: at 4, going from 4 entries to 5 is refused, but going from 6
    // to 5 passes.
    if (wanted_count > stored_count && static_cast<std::size_t>(wanted_count) > limits.own_entries_per_list)
      return forbidden;
    if (wanted_count > stored_count && key == kFriends && consent != FriendConsent::Asked) return forbidden;
    for (; stored_count < wanted_count; ++stored_count) list.push_back(writer_uid);
    for (; stored_count > wanted_count; --stored_count) list.erase(std::find(list.begin(), list.end(), writer_uid));
    replacements.emplace_back(std::string(key), Json(list).dump());
  }

  if (auto it = proposed.find(kInvite); it != proposed.end()) {
    if (!it->is_object()) return forbidden;
    auto id = it->find("ID");
    auto time = it->find("InviteTime");
    if (id == it->end() || !id->is_string() || (time != it->end() && !time->is_string())) return forbidden;
    std::string wanted_id = id->get<std::string>();
    std::string wanted_time = time == it->end() ? std::string() : time->get<std::string>();
    std::string stored_id, stored_time;
    if (auto s = stored->find(kInvite); s != stored->end() && s->is_object()) {
      if (auto sid = s->find("ID"); sid != s->end() && sid->is_string()) stored_id = sid->get<std::string>();
      if (auto st = s->find("InviteTime"); st != s->end() && st->is_string()) stored_time = st->get<std::string>();
    }
    // A new time alone renews the writer's invitation, and one from another player is overwritten.
    // An empty ID clears only the writer's own invitation; any other ID changes nothing.
    bool invites = wanted_id == writer_uid && (stored_id != wanted_id || stored_time != wanted_time);
    bool withdraws = wanted_id.empty() && stored_id == writer_uid;
    if (invites || withdraws) replacements.emplace_back(std::string(kInvite), invite_json(wanted_id, wanted_time));
  }

  if (replacements.empty()) {
    // Differences in other members alone lead to a refusal here, but beside a real change they are
    // simply dropped, since the document is joined from stored members and replacements.
    if (proposed == *stored) return {MergeResult::Unchanged, {}};
    return forbidden;
  }
  std::string document = join_object(*members, replacements);
  // Both tests must hold to refuse: with the default of 65536, a profile of 70000 bytes may shrink
  // to 69000 but not grow to 70010.
  if (document.size() > stored_text.size() && document.size() > limits.max_record_bytes) return forbidden;
  return {MergeResult::Applied, std::move(document)};
}

}  // namespace vorkan::server
