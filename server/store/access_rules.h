#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "server/store/doc_path.h"

namespace vorkan::server {

// Who is asking: a signed-in player (uid) or a tool holding the admin key.
struct Caller {
  bool admin = false;
  std::string uid;
};

// How a write to a path is to be carried out, or that it is refused.
enum class WriteRule {
  Replace,       // store the body as sent (null deletes)
  CreateOnce,    // store only when nothing is stored yet (409 otherwise)
  ForeignMerge,  // apply only the caller's own changes to the social fields
  Forbidden,
};

// True when the caller may read the document at path.
bool may_read(const Caller& caller, const DocPath& path);

// The rule for the caller writing body_is_null (a delete) or a value at path.
WriteRule write_rule(const Caller& caller, const DocPath& path, bool body_is_null);

// True when body is a short-ID entry that the caller may create: an object
// whose "OrignalID" is the caller's uid.
bool is_own_short_id_entry(std::string_view body, const std::string& uid);
// The same for a body already parsed.
bool is_own_short_id_value(const nlohmann::ordered_json& body, const std::string& uid);

// Result of applying another player's write to a stored profile.
struct MergeResult {
  enum Kind { Applied, Unchanged, Forbidden } kind = Forbidden;
  std::string document;  // the new stored text when Applied
};

// How far another player's write may grow a profile. Together they keep a
// profile that others write to small enough for its owner to read and write
// back whole (the owner's write is limited by the request body limit only).
struct ForeignWriteLimits {
  // Most entries of the writer's own that a write may leave in one list: the
  // game adds one at a time, a duplicate now and then.
  std::size_t own_entries_per_list = 4;
  // Largest profile a write may leave when it makes the profile longer.
  std::size_t max_record_bytes = 64 * 1024;
};

// Whether a profile's owner has asked the writer to be friends: the owner's
// uid stands in the writer's own "FriendsRequsts" or "Friends". Only then may
// the writer add itself to the owner's "Friends".
enum class FriendConsent { NotAsked, Asked };

// What the writer's own profile (its stored text) says of owner_uid; NotAsked
// when it is not a profile.
FriendConsent friend_consent(std::string_view writer_profile, const std::string& owner_uid);

// True when a proposed write lists writer_uid in "Friends": only such a write
// can add the writer there, so only it needs the writer's consent looked up.
bool names_writer_in_friends(const nlohmann::ordered_json& proposed, const std::string& writer_uid);

// Applies a write by writer_uid to someone else's stored profile. Only the
// writer's own entries in "FriendsRequsts" and "Friends" change (added at the
// end or first occurrences removed, to match the writer's count), and
// "InvitePlayers" changes only to an invitation from the writer (or the
// writer's own invitation being withdrawn). Every other member keeps its
// stored bytes; stale copies of other entries are ignored. Forbidden when
// either text is not an object, a social field has the wrong type, the
// write differs from the stored profile without any such change, it adds
// the writer to "Friends" without the owner's consent, or it goes past the
// limits.
MergeResult merge_foreign_write(std::string_view stored, std::string_view proposed, const std::string& writer_uid,
                                const ForeignWriteLimits& limits = {},
                                FriendConsent consent = FriendConsent::NotAsked);
// The same for a proposed write already parsed (off the writer's thread).
MergeResult merge_parsed_foreign_write(std::string_view stored, const nlohmann::ordered_json& proposed,
                                       const std::string& writer_uid, const ForeignWriteLimits& limits = {},
                                       FriendConsent consent = FriendConsent::NotAsked);

}  // namespace vorkan::server
