#include "server/auth/password_hasher.h"

#include <sodium.h>

#include <boost/asio/post.hpp>

namespace vorkan::server {

PasswordHasher::PasswordHasher(unsigned threads) : pool_(threads) {}

PasswordHasher::~PasswordHasher() { stop(); }

void PasswordHasher::stop() { pool_.join(); }

void PasswordHasher::hash(std::string password, std::function<void(std::optional<std::string>)> done) {
  boost::asio::post(pool_, [password = std::move(password), done = std::move(done)]() mutable {
    char out[crypto_pwhash_STRBYTES];
    bool ok = crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0;
    sodium_memzero(password.data(), password.size());
    done(ok ? std::optional<std::string>(out) : std::nullopt);
  });
}

void PasswordHasher::verify(std::string encoded_hash, std::string password, std::function<void(bool)> done) {
  boost::asio::post(pool_, [encoded_hash = std::move(encoded_hash), password = std::move(password),
                            done = std::move(done)]() mutable {
    bool ok = !encoded_hash.empty() &&
              crypto_pwhash_str_verify(encoded_hash.c_str(), password.data(), password.size()) == 0;
    sodium_memzero(password.data(), password.size());
    done(ok);
  });
}

}  // namespace vorkan::server
