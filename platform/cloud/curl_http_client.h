#pragma once
// HTTP and HTTPS over libcurl on one worker thread (curl multi interface):
// connections are kept alive and reused, every request has connect and total
// timeouts, and a server that cannot be reached is tried again only after a
// growing pause (see backoff.h), so immediate retries by the game neither
// flood the network nor spin. Tasks complete on the worker thread; the
// destructor cancels what is still pending and returns promptly.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/cloud/backoff.h"
#include "platform/cloud/http_client.h"
#include "platform/cloud/http_transport.h"

namespace cloud {

struct CurlHttpOptions {
  std::chrono::milliseconds connect_timeout{3000};
  std::chrono::milliseconds request_timeout{15000};
  std::size_t largest_reply = 16 * 1024 * 1024;  // bytes; larger replies fault
  long connections_per_host = 8;
  BackoffPolicy backoff;
};

class CurlHttpClient final : public HttpClient, public HttpTransport {
 public:
  explicit CurlHttpClient(CurlHttpOptions options = {});
  // Shuts down (below).
  ~CurlHttpClient() override;
  // Cancels pending requests and stops the worker; later requests are
  // canceled at once. Returns promptly; safe to call twice.
  void Shutdown();
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  // GETs `url` with `query` appended (see HttpClient).
  tasks::Task<HttpResponse> Get(const std::string& url, const std::string& query) override;
  // Queues `request` for the worker (see HttpTransport).
  tasks::Task<HttpResponse> Send(HttpRequest request) override;

 private:
  class Worker;
  std::shared_ptr<Worker> worker_;
};

}  // namespace cloud
