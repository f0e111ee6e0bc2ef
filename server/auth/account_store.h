#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/clock/wall_clock.h"
#include "server/store/checksum_column.h"
#include "server/store/group_commit_writer.h"
#include "server/store/sqlite_db.h"

namespace vorkan::server {

// One account of either type.
struct Account {
  std::string uid;
  std::string email;          // normalised
  std::string provider;       // "Vorkan" or "Google"
  std::string password_hash;  // Argon2id, e-mail accounts only
  std::string google_subject; // Google accounts only
};

// A refresh token as stored: only its digest, its owner and its expiry.
struct RefreshRecord {
  std::string digest;
  std::string uid;
  std::int64_t expires_at = 0;
};

// The outcome of an account look-up: the account, or none. `failed` when the
// row could not be read or its checksum does not match (logged): that is
// neither an account nor its absence, and the request fails.
struct AccountLookup {
  std::optional<Account> account;
  bool failed = false;
};

// The outcome of a refresh token's rotation: the owner's uid when rotated;
// Unknown when there is no such unexpired token; Failed when its row is
// damaged (logged) or the rotation was not stored.
struct RefreshRotation {
  enum class Status { Rotated, Unknown, Failed };
  Status status = Status::Failed;
  std::string uid;
};

// Accounts and refresh tokens in the database; writes go through the group
// commit writer and are reported once durable. Every row carries a checksum
// of its fields (column `sum`), written with it and compared on every read:
// a damaged row is logged and never used.
class AccountStore {
 public:
  enum class CreateStatus { Created, EmailTaken, SubjectTaken, Failed };

  // Creates the tables when missing, and gives tables from before the
  // checksums theirs; clock stamps new accounts.
  AccountStore(const std::string& file, GroupCommitWriter& writer, const WallClock& clock = system_wall_clock());
  ~AccountStore();

  // The account and refresh token tables and how their rows' checksums are computed.
  static std::vector<ChecksummedTable> checksummed_tables();

  AccountLookup find_by_email(const std::string& email);
  AccountLookup find_by_uid(const std::string& uid);
  AccountLookup find_by_google_subject(const std::string& subject);

  // Creates an account together with its first refresh token.
  void create(Account account, RefreshRecord refresh, std::function<void(CreateStatus)> done);
  // Stores a new refresh token; done(false) when not stored.
  void add_refresh(RefreshRecord refresh, std::function<void(bool)> done);
  // Replaces the refresh token with digest old_digest (unexpired at now) by
  // fresh, which gets the old one's owner.
  void rotate_refresh(std::string old_digest, std::int64_t now, RefreshRecord fresh,
                      std::function<void(RefreshRotation)> done);
  // Revokes every refresh token of uid.
  void revoke_all(std::string uid, std::function<void(bool)> done);

 private:
  AccountLookup find(const char* where, const std::string& value);
  std::string file_;
  GroupCommitWriter& writer_;
  const WallClock& clock_;
  std::mutex read_mutex_;
  std::unique_ptr<SqliteDb> reader_;
};

}  // namespace vorkan::server
