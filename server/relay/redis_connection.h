#pragma once
// One connection to Redis, the directory of live relays: commands with
// bounded waits, opened again after a failure by the next command.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct redisContext;

namespace vorkan::relay {

// A reply as the directory needs it: a string (or status), an integer, an
// array of them, or nil.
struct RedisReply {
  enum class Kind { Nil, String, Integer, Array };
  Kind kind = Kind::Nil;
  std::string text;
  long long integer = 0;
  std::vector<RedisReply> elements;
};

class RedisConnection {
 public:
  // address: "unix:/path/to/socket", "/path/to/socket" or "HOST:PORT"
  // (redis:// in front is allowed). Nothing connects until the first command.
  explicit RedisConnection(std::string address, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
  ~RedisConnection();
  RedisConnection(const RedisConnection&) = delete;
  RedisConnection& operator=(const RedisConnection&) = delete;

  // Runs one command; nullopt when Redis cannot be reached or answers with an
  // error (the reason is in problem()).
  std::optional<RedisReply> command(const std::vector<std::string>& args);
  const std::string& problem() const { return problem_; }

 private:
  bool connect();

  std::string address_;
  std::chrono::milliseconds timeout_;
  std::unique_ptr<redisContext, void (*)(redisContext*)> context_;
  std::string problem_;
};

}  // namespace vorkan::relay
