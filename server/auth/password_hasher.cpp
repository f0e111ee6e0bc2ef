/*
 * Runs Argon2id hashing and checking on a private thread pool and hands each result to a callback.
 * hash and verify only queue work, so done runs on a pool thread and must do its own hand-over to
 * other threads. The decoy hash is made once in the constructor and only read after that.
 */
#include "server/auth/password_hasher.h"

#include <sodium.h>

#include <boost/asio/post.hpp>
#include <stdexcept>

namespace vorkan::server {

namespace {

// Wipes the caller's string in place whether or not hashing succeeded; its length stays, its bytes
// become zero.
std::optional<std::string> argon2id_hash(std::string& password) {
  char out[crypto_pwhash_STRBYTES];
  bool ok = crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0;
  sodium_memzero(password.data(), password.size());
  return ok ? std::optional<std::string>(out) : std::nullopt;
}

// The hash of a random password no one knows, with the parameters of every stored hash.
std::string make_decoy_hash() {
  std::string secret(32, '\0');
  randombytes_buf(secret.data(), secret.size());
  auto hash = argon2id_hash(secret);
  if (!hash) throw std::runtime_error("cannot hash a password (out of memory)");
  return *hash;
}

}  // namespace

// The decoy is hashed on the constructing thread, so construction takes as long as one hash and
// throws when that fails.
PasswordHasher::PasswordHasher(unsigned threads) : pool_(threads), decoy_hash_(make_decoy_hash()) {}

PasswordHasher::~PasswordHasher() { stop(); }

void PasswordHasher::stop() { pool_.join(); }

void PasswordHasher::hash(std::string password, std::function<void(std::optional<std::string>)> done) {
  boost::asio::post(pool_, [password = std::move(password), done = std::move(done)]() mutable {
    done(argon2id_hash(password));
  });
}

void PasswordHasher::verify(std::string encoded_hash, std::string password, std::function<void(bool)> done) {
  // Must be noted before the decoy fills encoded_hash, after which the two cases look alike.
  const bool decoy = encoded_hash.empty();
  if (decoy) encoded_hash = decoy_hash_;
  boost::asio::post(pool_, [encoded_hash = std::move(encoded_hash), password = std::move(password), decoy,
                            done = std::move(done)]() mutable {
    // The check stands before !decoy so that its full cost is paid in both cases; the other order
    // would skip it for a decoy.
    bool ok = crypto_pwhash_str_verify(encoded_hash.c_str(), password.data(), password.size()) == 0 && !decoy;
    sodium_memzero(password.data(), password.size());
    done(ok);
  });
}

}  // namespace vorkan::server
