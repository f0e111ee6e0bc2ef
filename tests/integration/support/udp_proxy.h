#pragma once
// A rootless UDP proxy on loopback for fault tests: clients send to its port,
// it forwards each client's datagrams to the target from a socket of that
// client's own, and the answers back, dropping, duplicating and delaying
// (which reorders) datagrams at random in both directions, seeded. Cut()
// loses everything both ways until Restore(), as a tunnel does. At most 64
// clients and 100,000 datagrams in flight.

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace integration_test {

struct Faults {
  double loss = 0.05;       // chance that a datagram is dropped
  double duplicate = 0.02;  // chance that it is sent twice
  int min_delay_ms = 0;     // each datagram waits min .. max long
  int max_delay_ms = 50;
  std::uint32_t seed = 1;
};

class UdpProxy {
 public:
  // `target_port`: the loopback port datagrams go to; 0 until SetTarget
  // (clients' datagrams are dropped meanwhile).
  UdpProxy(std::uint16_t target_port, Faults faults);
  ~UdpProxy();
  UdpProxy(const UdpProxy&) = delete;
  UdpProxy& operator=(const UdpProxy&) = delete;

  std::uint16_t Port() const { return port_; }
  void SetTarget(std::uint16_t port) { target_port_ = port; }
  // The link is cut: every datagram, either way, is lost until Restore().
  void Cut() { cut_ = true; }
  void Restore() { cut_ = false; }

  std::uint64_t Forwarded() const { return forwarded_; }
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
  std::atomic<std::uint16_t> target_port_;
  std::atomic<bool> cut_{false};
  int front_ = -1;
  std::uint16_t port_ = 0;
  std::map<std::pair<std::uint32_t, std::uint16_t>, int> upstream_by_client_;
  std::map<int, sockaddr_in> client_by_upstream_;
  std::vector<Pending> pending_;
  std::mt19937 random_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> forwarded_{0}, dropped_{0}, duplicated_{0};
  std::thread thread_;
};

}  // namespace integration_test
