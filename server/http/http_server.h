#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "server/config/server_config.h"
#include "server/http/connection_limits.h"
#include "server/http/router.h"

namespace vorkan::server {

class Metrics;

// The HTTP front: one io_context per thread, each with its own SO_REUSEPORT
// acceptor on the same port; keep-alive sessions with deadlines for the
// request head, the body and the reply, a body limit, a total and a
// per-address bound on connections, and a graceful stop.
class HttpServer {
 public:
  HttpServer(const ServerConfig& config, const Router& router, Metrics& metrics);
  ~HttpServer();

  // Binds every acceptor and returns the port they listen on. Throws when the
  // port is taken, also by another process that would share it through
  // SO_REUSEPORT.
  std::uint16_t bind();
  // Serves on all threads until stop() or SIGINT/SIGTERM; blocks. A stop
  // closes the acceptors and idle connections, lets the requests in flight
  // finish and answer (at most the shutdown grace time), then returns. A
  // second signal returns at once.
  void run();
  // Begins the graceful stop; safe from any thread.
  void stop();

 private:
  struct Loop;
  class Sessions;
  void stop_now();
  const ServerConfig& config_;
  const Router& router_;
  Metrics& metrics_;
  ConnectionLimits limits_;
  std::unique_ptr<Sessions> sessions_;
  std::vector<std::unique_ptr<Loop>> loops_;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> draining_loops_{0};
};

}  // namespace vorkan::server
