#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "server/config/server_config.h"
#include "server/http/router.h"

namespace vorkan::server {

class Metrics;

// The HTTP front: one io_context per thread, each with its own SO_REUSEPORT
// acceptor on the same port; keep-alive sessions with read and write timeouts,
// a body limit and a bound on concurrent connections.
class HttpServer {
 public:
  HttpServer(const ServerConfig& config, const Router& router, Metrics& metrics);
  ~HttpServer();

  // Binds every acceptor (throws on failure) and returns the port they listen on.
  std::uint16_t bind();
  // Serves on all threads until stop() or SIGINT/SIGTERM; blocks.
  void run();
  // Asks every thread to finish; safe from any thread.
  void stop();

 private:
  struct Loop;
  const ServerConfig& config_;
  const Router& router_;
  Metrics& metrics_;
  std::atomic<std::size_t> connections_{0};
  std::vector<std::unique_ptr<Loop>> loops_;
};

}  // namespace vorkan::server
