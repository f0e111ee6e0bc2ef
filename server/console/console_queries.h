#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/auth/disabled_accounts.h"

namespace vorkan::server {

// One player as a search lists it.
struct PlayerRow {
  std::string uid;
  std::string email;
  std::string name;      // the profile's Name; "" without a profile
  std::string short_id;  // the profile's uID; "" until assigned
  std::int64_t created = 0;
  std::optional<std::int64_t> last_sign_in;
  // Where the row stands in its search's order (up to two keys; a page's cursor).
  std::pair<std::string, std::string> order_key;
};

// What a search matches its text against, in the order the console lists them.
enum class PlayerMatch { ShortId, Email, Uid, Name };

// An account as the console shows it.
struct AccountDetails {
  std::string uid;
  std::string email;
  std::string provider;
  std::int64_t created = 0;
  std::optional<std::int64_t> last_sign_in;
  bool disabled = false;
};

// One stored document as the browser lists it.
struct DocumentRow {
  std::string path;
  std::string text;  // filled only when asked for
  std::size_t size = 0;
  long long checksum = 0;  // the stored one
  bool checksum_ok = false;
};

// One change an operator made.
struct AuditEntry {
  std::int64_t id = 0;
  std::int64_t time = 0;
  std::string operator_name;
  std::string action;
  std::string target;
  std::string before;  // JSON text, "null" when nothing
  std::string after;
};

// The store's size on disk and its last full check, where the store knows them.
struct StoreState {
  std::optional<std::int64_t> store_bytes;
  std::optional<std::int64_t> wal_bytes;
  std::optional<std::int64_t> last_check;  // unix seconds
};

// What the operator console reads and keeps beside the game's own data: the
// searches over accounts and profiles, the documents by path, the operators
// with their password hashes, the disabled accounts and the audit log. A
// store backend makes the one that fits its database. Reads answer at once;
// writes are reported once durable (done(false) when not). A read that fails
// is logged and gives nullopt.
class ConsoleQueries : public DisabledAccounts {
 public:
  using Done = std::function<void(bool ok)>;

  using OrderKey = std::pair<std::string, std::string>;

  // The players whose `match` field starts with text (ShortId: equals it),
  // in that field's order after the row whose order_key is `after` (empty
  // keys: from the start); at most limit.
  virtual std::optional<std::vector<PlayerRow>> players(PlayerMatch match, const std::string& text,
                                                        const OrderKey& after, std::size_t limit) = 0;
  // The account of uid; a missing one gives a present optional holding nullopt.
  virtual std::optional<std::optional<AccountDetails>> account(const std::string& uid) = 0;

  // The documents whose path starts with prefix, in path order after `after`.
  virtual std::optional<std::vector<DocumentRow>> documents(const std::string& prefix, const std::string& after,
                                                            std::size_t limit) = 0;
  // One document with its text; a missing one gives a present optional holding nullopt.
  virtual std::optional<std::optional<DocumentRow>> document(const std::string& path) = 0;

  // The players whose profile's Gifts holds card_id (who redeemed that
  // card), by uid with their names; at most limit.
  virtual std::optional<std::vector<PlayerRow>> redeemers(const std::string& card_id, std::size_t limit) = 0;

  // The password hash of an operator; "" when there is none by that name.
  virtual std::optional<std::string> operator_hash(const std::string& name) = 0;
  // Adds the operator or replaces its password hash.
  virtual void set_operator(const std::string& name, const std::string& hash, Done done) = 0;

  // Marks uid disabled (or enabled again); disabled() tells.
  virtual void set_disabled(const std::string& uid, bool disabled, Done done) = 0;

  // The store's size and last check; nullopt when they cannot be read.
  virtual std::optional<StoreState> store_state() = 0;

  // Appends one entry (its id and time are the store's).
  virtual void audit(AuditEntry entry, Done done) = 0;
  // The newest entries first, those older than the entry `before_id` (0: the newest).
  virtual std::optional<std::vector<AuditEntry>> audit_entries(std::int64_t before_id, std::size_t limit) = 0;
};

}  // namespace vorkan::server
