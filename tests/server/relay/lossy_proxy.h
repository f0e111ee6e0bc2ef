#pragma once
// A rootless UDP proxy on loopback for fault tests: clients send to its port,
// it forwards each client's datagrams to the target from a socket of that
// client's own, and the answers back, dropping, duplicating and delaying
// (which reorders) datagrams at random in both directions.

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace vorkan::relay_test {

struct Faults {
  double loss = 0.05;         // chance that a datagram is dropped
  double duplicate = 0.02;    // chance that it is sent twice
  int max_delay_ms = 50;      // each datagram waits 0 .. this long
  std::uint32_t seed = 1;
};

class LossyProxy {
 public:
  LossyProxy(std::uint16_t target_port, Faults faults);
  ~LossyProxy();
  LossyProxy(const LossyProxy&) = delete;
  LossyProxy& operator=(const LossyProxy&) = delete;

  std::uint16_t Port() const { return port_; }
  std::uint64_t Dropped() const { return dropped_; }
  std::uint64_t Duplicated() const { return duplicated_; }

 private:
  struct Pending {
    std::int64_t due_us;
    int socket;
    sockaddr_in to;
    std::vector<std::uint8_t> bytes;
  };
  void Run();
  void Schedule(int socket, const sockaddr_in& to, const std::uint8_t* data, std::size_t size);
  int UpstreamFor(const sockaddr_in& client);

  Faults faults_;
  sockaddr_in target_{};
  int front_ = -1;
  std::uint16_t port_ = 0;
  std::map<std::pair<std::uint32_t, std::uint16_t>, int> upstream_by_client_;
  std::map<int, sockaddr_in> client_by_upstream_;
  std::vector<Pending> pending_;
  std::mt19937 random_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> dropped_{0}, duplicated_{0};
  std::thread thread_;
};

}  // namespace vorkan::relay_test
