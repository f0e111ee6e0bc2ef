/*
 * Runs a real socket server inside the test process. The constructor binds the port and starts an
 * accept thread, which hands each accepted connection to its own worker; a worker collects bytes
 * until a whole request is buffered, records it and sends the reply. The workers and the test
 * share the atomic counters, the mutex-guarded last request line and a stop flag. Check
 * Listening() before using BaseUrl(), since a failed bind or listen is reported only there.
 */
#pragma once
// A minimal HTTP/1.1 responder on a loopback port for tests of the HTTP
// worker: answers every request with one fixed reply, keeps connections
// open, and counts the connections it accepted. One thread per connection;
// every wait is bounded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class TinyHttpServer {
 public:
  // Listens on `port` (0: any free port) and answers with `status` and `body`.
  explicit TinyHttpServer(int port = 0, int status = 200, std::string body = "null")
      : status_(status), body_(std::move(body)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 16) == 0;
    // Reads the bound address back, because with port 0 the kernel picks the number and BaseUrl()
    // needs the real one.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TinyHttpServer() {
    // The join returns once the accept thread has joined its workers, so the listening socket is
    // closed only when no thread uses it. Idle waits notice the flag within about 50 ms.
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  TinyHttpServer(const TinyHttpServer&) = delete;
  TinyHttpServer& operator=(const TinyHttpServer&) = delete;

  bool Listening() const { return listening_; }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Connections() const { return connections_; }
  int Requests() const { return requests_; }
  // The request line of the last request ("GET /path?x=1 HTTP/1.1").
  std::string LastRequestLine() const {
    std::lock_guard lock(mutex_);
    return last_request_line_;
  }

 private:
  bool Wait(int fd) {
    for (int i = 0; i < 200 && !stop_; ++i) {  // 10 s at most
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }

  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      ++connections_;
      workers_.emplace_back([this, client] {
        ServeConnection(client);
        ::close(client);
      });
    }
    for (auto& w : workers_) w.join();
  }

  void ServeConnection(int client) {
    std::string data;
    char buffer[4096];
    while (!stop_) {
      // Parsing comes before reading, so a second request already in the buffer is answered
      // without waiting for more bytes.
      std::size_t end = data.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::size_t body_length = ContentLength(data.substr(0, end));
        // With the blank line found at offset 34 and a 4-byte body, the request is complete at 34
        // + 4 + 4 = 42 bytes.
        if (data.size() >= end + 4 + body_length) {
          {
            std::lock_guard lock(mutex_);
            last_request_line_ = data.substr(0, data.find("\r\n"));
          }
          data.erase(0, end + 4 + body_length);
          // Counted before the reply is sent, so a client holding the reply already sees its
          // request in Requests() and LastRequestLine().
          ++requests_;
          std::string reply = "HTTP/1.1 " + std::to_string(status_) + " X\r\nContent-Length: " +
                              std::to_string(body_.size()) + "\r\n\r\n" + body_;
          ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
          continue;
        }
      }
      // Gives up on an incomplete request once more than 1 MiB is buffered.
      if (data.size() > (1u << 20) || !Wait(client)) return;
      ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      data.append(buffer, static_cast<std::size_t>(n));
    }
  }

  static std::size_t ContentLength(const std::string& head) {
    for (const char* name : {"Content-Length: ", "content-length: "}) {
      std::size_t at = head.find(name);
      // stoul stops at the first non-digit, so the headers after the number do no harm.
      if (at != std::string::npos) return std::stoul(head.substr(at + std::string(name).size()));
    }
    return 0;
  }

  int status_;
  std::string body_;
  int fd_ = -1;
  int port_ = 0;
  bool listening_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> requests_{0};
  mutable std::mutex mutex_;
  std::string last_request_line_;
  std::vector<std::thread> workers_;  // accept thread only
  std::thread thread_;
};

}  // namespace test_support
