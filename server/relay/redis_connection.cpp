/*
 * Runs Redis commands over one hiredis context and turns each reply into a value that owns its
 * data. A command blocks SIGPIPE on its thread, connects if no usable context is held, sends its
 * arguments and copies the reply. A failed connect or a missing reply discards the context, while
 * an error reply keeps it. The failure text stays in problem_ after a later success, so it means
 * something only right after a nullopt. Nothing here locks, so calls on one object must not
 * overlap.
 */
#include "server/relay/redis_connection.h"

#include <hiredis/hiredis.h>
#include <signal.h>

#include <ctime>

namespace vorkan::relay {
namespace {

// Recurses into arrays, so nested replies keep their shape. A nil, or a type without a case here,
// stays Kind::Nil.
RedisReply converted(const redisReply& reply) {
  RedisReply out;
  switch (reply.type) {
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
      out.kind = RedisReply::Kind::String;
      out.text.assign(reply.str, reply.len);
      break;
    case REDIS_REPLY_INTEGER:
      out.kind = RedisReply::Kind::Integer;
      out.integer = reply.integer;
      break;
    case REDIS_REPLY_ARRAY:
      out.kind = RedisReply::Kind::Array;
      for (std::size_t i = 0; i < reply.elements; ++i) out.elements.push_back(converted(*reply.element[i]));
      break;
    default: break;
  }
  return out;
}

// Splits into whole seconds and leftover microseconds: 2500 ms gives 2 s and 500000 us.
timeval as_timeval(std::chrono::milliseconds ms) {
  return timeval{static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>(ms.count() % 1000 * 1000)};
}

// Keeps a write to a Redis that went away from raising SIGPIPE in the
// process (hiredis writes with plain write()): the signal is blocked on this
// thread meanwhile and one that came is taken off before it is unblocked.
class SigpipeBlocked {
 public:
  SigpipeBlocked() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // Read before blocking, so a SIGPIPE already pending from elsewhere is left for its owner
    // instead of being swallowed by the destructor.
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~SigpipeBlocked() {
    if (!was_pending_) {
      const timespec none{0, 0};
      // The zero timeout makes this a poll: it ends at once when no SIGPIPE is pending.
      while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t pipe_{}, previous_{};
  bool was_pending_ = false;
};

}  // namespace

RedisConnection::RedisConnection(std::string address, std::chrono::milliseconds timeout)
    : address_(std::move(address)), timeout_(timeout), context_(nullptr, redisFree) {
  if (address_.rfind("redis://", 0) == 0) address_ = address_.substr(8);
  if (address_.rfind("unix:", 0) == 0) address_ = address_.substr(5);
}

RedisConnection::~RedisConnection() = default;

bool RedisConnection::connect() {
  if (context_ && context_->err == 0) return true;
  const timeval limit = as_timeval(timeout_);
  redisContext* context = nullptr;
  if (!address_.empty() && address_.front() == '/') {
    context = redisConnectUnixWithTimeout(address_.c_str(), limit);
  } else {
    const auto colon = address_.rfind(':');
    const std::string host = colon == std::string::npos ? address_ : address_.substr(0, colon);
    // Without a colon the whole address is the host and the port is 6379; "cache:7000" splits into
    // "cache" and 7000.
    const int port = colon == std::string::npos ? 6379 : std::atoi(address_.c_str() + colon + 1);
    context = redisConnectWithTimeout(host.c_str(), port, limit);
  }
  context_.reset(context);
  if (!context_ || context_->err) {
    problem_ = "cannot connect to Redis at " + address_ + ": " + (context_ ? context_->errstr : "out of memory");
    // Only now, since errstr lives inside the context and was copied into problem_ above.
    context_.reset();
    return false;
  }
  redisSetTimeout(context_.get(), limit);
  return true;
}

std::optional<RedisReply> RedisConnection::command(const std::vector<std::string>& args) {
  // Declared first so that it outlives the connect and the write.
  const SigpipeBlocked no_sigpipe;
  if (!connect()) return std::nullopt;
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const auto& a : args) {
    argv.push_back(a.data());
    // Explicit lengths let arguments hold spaces or zero bytes; the pointers borrow from args.
    lengths.push_back(a.size());
  }
  auto* reply = static_cast<redisReply*>(
      redisCommandArgv(context_.get(), static_cast<int>(argv.size()), argv.data(), lengths.data()));
  if (!reply) {
    problem_ = std::string("Redis did not answer: ") + context_->errstr;
    context_.reset();
    return std::nullopt;
  }
  std::unique_ptr<redisReply, void (*)(void*)> held(reply, freeReplyObject);
  if (reply->type == REDIS_REPLY_ERROR) {
    problem_ = std::string("Redis refused ") + args.front() + ": " + std::string(reply->str, reply->len);
    return std::nullopt;
  }
  return converted(*reply);
}

}  // namespace vorkan::relay
