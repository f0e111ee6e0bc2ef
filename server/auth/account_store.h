#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/auth/accounts.h"
#include "server/clock/wall_clock.h"
#include "server/store/checksum_column.h"
#include "server/store/group_commit_writer.h"
#include "server/store/sqlite_db.h"

namespace vorkan::server {

// Accounts and refresh tokens in the database; writes go through the group
// commit writer and are reported once durable. Every row carries a checksum
// of its fields (column `sum`), written with it and compared on every read:
// a damaged row is logged and never used.
class AccountStore : public Accounts {
 public:
  // Creates the tables when missing, and gives tables from before the
  // checksums theirs; clock stamps new accounts.
  AccountStore(const std::string& file, GroupCommitWriter& writer, const WallClock& clock = system_wall_clock());
  ~AccountStore() override;

  // The account and refresh token tables and how their rows' checksums are computed.
  static std::vector<ChecksummedTable> checksummed_tables();

  AccountLookup find_by_email(const std::string& email) override;
  AccountLookup find_by_uid(const std::string& uid) override;
  AccountLookup find_by_google_subject(const std::string& subject) override;

  // Creates an account together with its first refresh token.
  void create(Account account, RefreshRecord refresh, std::function<void(CreateStatus)> done) override;
  // Stores a new refresh token; done(false) when not stored.
  void add_refresh(RefreshRecord refresh, std::function<void(bool)> done) override;
  // Replaces the refresh token with digest old_digest (unexpired at now) by
  // fresh, which gets the old one's owner.
  void rotate_refresh(std::string old_digest, std::int64_t now, RefreshRecord fresh,
                      std::function<void(RefreshRotation)> done) override;
  // Revokes every refresh token of uid.
  void revoke_all(std::string uid, std::function<void(bool)> done) override;

 private:
  AccountLookup find(const char* where, const std::string& value);
  std::string file_;
  GroupCommitWriter& writer_;
  const WallClock& clock_;
  std::mutex read_mutex_;
  std::unique_ptr<SqliteDb> reader_;
};

}  // namespace vorkan::server
