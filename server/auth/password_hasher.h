#pragma once
#include <boost/asio/thread_pool.hpp>
#include <functional>
#include <optional>
#include <string>

namespace vorkan::server {

// Argon2id password hashing (libsodium's crypto_pwhash_str) on threads of its
// own, so the I/O threads never wait for it.
class PasswordHasher {
 public:
  explicit PasswordHasher(unsigned threads);
  ~PasswordHasher();

  // Finishes the queued work and stops the threads.
  void stop();

  // Hashes password; done gets the encoded hash, or nullopt when out of memory.
  void hash(std::string password, std::function<void(std::optional<std::string>)> done);
  // Checks password against an encoded hash; done gets the verdict. An empty
  // hash (no such account, or one without a password) is checked against a
  // decoy of the same cost and never matches, so that the time of the answer
  // does not tell which.
  void verify(std::string encoded_hash, std::string password, std::function<void(bool)> done);

 private:
  boost::asio::thread_pool pool_;
  std::string decoy_hash_;
};

}  // namespace vorkan::server
