#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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

// Accounts and refresh tokens. Writes are reported once durable. Every row
// carries a checksum of its fields, written with it and compared on every
// read: a damaged row is logged and never used.
class Accounts {
 public:
  enum class CreateStatus { Created, EmailTaken, SubjectTaken, Failed };

  virtual ~Accounts() = default;

  virtual AccountLookup find_by_email(const std::string& email) = 0;
  virtual AccountLookup find_by_uid(const std::string& uid) = 0;
  virtual AccountLookup find_by_google_subject(const std::string& subject) = 0;

  // Creates an account together with its first refresh token.
  virtual void create(Account account, RefreshRecord refresh, std::function<void(CreateStatus)> done) = 0;
  // Stores a new refresh token; done(false) when not stored.
  virtual void add_refresh(RefreshRecord refresh, std::function<void(bool)> done) = 0;
  // Replaces the refresh token with digest old_digest (unexpired at now) by
  // fresh, which gets the old one's owner.
  virtual void rotate_refresh(std::string old_digest, std::int64_t now, RefreshRecord fresh,
                              std::function<void(RefreshRotation)> done) = 0;
  // Revokes every refresh token of uid.
  virtual void revoke_all(std::string uid, std::function<void(bool)> done) = 0;
};

}  // namespace vorkan::server
