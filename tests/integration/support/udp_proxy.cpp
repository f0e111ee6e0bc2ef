/*
 * Relays UDP datagrams between loopback clients and a target port while losing, doubling and
 * delaying some. A single thread does the relaying: Run() reads what has arrived, finds the other
 * side through the two maps, and passes it to Schedule(), which draws its fate and queues it until
 * it is due. The maps, the queue and the random generator belong to that thread and have no lock;
 * callers influence it while it runs only through the atomic members.
 */
#include "tests/integration/support/udp_proxy.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace integration_test {
namespace {

constexpr std::size_t kMaxClients = 64;
constexpr std::size_t kMaxPending = 100000;

// A steady clock, so that setting the system time cannot shift due times.
std::int64_t NowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Non-blocking, because Run() reads each socket until recvfrom fails; on a blocking socket that
// last call would hang.
int BoundSocket() {
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("proxy socket");
  return s;
}

}  // namespace

UdpProxy::UdpProxy(std::uint16_t target_port, Faults faults)
    : faults_(faults), target_port_(target_port), random_(faults.seed) {
  faults_.min_delay_ms = std::max(0, faults_.min_delay_ms);
  // The distribution in Schedule() needs min <= max: a minimum of 80 with a maximum of 50 becomes
  // 80 to 80.
  faults_.max_delay_ms = std::max(faults_.min_delay_ms, faults_.max_delay_ms);
  front_ = BoundSocket();
  sockaddr_in a{};
  socklen_t n = sizeof a;
  ::getsockname(front_, reinterpret_cast<sockaddr*>(&a), &n);
  port_ = ntohs(a.sin_port);
  // Started last, when the front socket and the limits that Run() uses are in place.
  thread_ = std::thread([this] { Run(); });
}

UdpProxy::~UdpProxy() {
  stop_ = true;
  // Joined before the sockets are closed, so the thread cannot use a closed descriptor. Its poll
  // lasts at most 1 ms, so it notices stop_ soon; datagrams still queued are discarded.
  thread_.join();
  ::close(front_);
  for (auto& [socket, client] : client_by_upstream_) ::close(socket);
}

// One socket per client lets the target tell clients apart by port, and lets an answer be matched
// to its client by the socket it arrives on. Entries stay until the proxy is destroyed.
int UdpProxy::UpstreamFor(const sockaddr_in& client) {
  auto key = std::make_pair(client.sin_addr.s_addr, client.sin_port);
  if (auto it = upstream_by_client_.find(key); it != upstream_by_client_.end()) return it->second;
  if (upstream_by_client_.size() >= kMaxClients) return -1;
  int s = BoundSocket();
  upstream_by_client_[key] = s;
  client_by_upstream_[s] = client;
  return s;
}

void UdpProxy::Schedule(int socket, const sockaddr_in& to, const std::uint8_t* data, std::size_t size) {
  std::uniform_real_distribution<double> chance(0, 1);
  // Drawn in microseconds: 0 to 50 ms becomes 0 to 50000, so datagrams that arrive close together
  // can still change order.
  std::uniform_int_distribution<int> delay(faults_.min_delay_ms * 1000, faults_.max_delay_ms * 1000);
  if (cut_ || chance(random_) < faults_.loss) {
    ++dropped_;
    return;
  }
  int copies = chance(random_) < faults_.duplicate ? 2 : 1;
  if (copies == 2) ++duplicated_;
  // Each copy draws its own delay, so the two can arrive apart, with other datagrams in between.
  for (int i = 0; i < copies && pending_.size() < kMaxPending; ++i)
    pending_.push_back({NowUs() + delay(random_), socket, to, std::vector<std::uint8_t>(data, data + size)});
}

void UdpProxy::Run() {
  // Larger than any UDP payload over IPv4 (65507 bytes), so nothing is cut short.
  std::vector<std::uint8_t> buffer(65536);
  while (!stop_) {
    // Rebuilt each round to take in the sockets of new clients. UpstreamFor() may add to the map
    // while this list is walked, which leaves the list untouched.
    std::vector<pollfd> fds{{front_, POLLIN, 0}};
    for (auto& [socket, client] : client_by_upstream_) fds.push_back({socket, POLLIN, 0});
    ::poll(fds.data(), fds.size(), 1);
    for (const auto& p : fds) {
      if (!(p.revents & POLLIN)) continue;
      for (;;) {
        sockaddr_in from{};
        socklen_t n = sizeof from;
        ssize_t got = ::recvfrom(p.fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &n);
        if (got < 0) break;
        if (p.fd == front_) {
          int upstream = UpstreamFor(from);
          // Read once, so that the test for 0 and the use agree even if SetTarget() runs in
          // between.
          std::uint16_t target = target_port_;
          if (upstream >= 0 && target != 0)
            Schedule(upstream, Loopback(target), buffer.data(), static_cast<std::size_t>(got));
        } else {
          // Sent from the front socket, so the client sees the answer come from the port it wrote
          // to.
          Schedule(front_, client_by_upstream_[p.fd], buffer.data(), static_cast<std::size_t>(got));
        }
      }
    }
    auto now = NowUs();
    // Moves what is due to the back and keeps arrival order in both parts: at now = 100, due times
    // 95, 120, 90 become 120 | 95, 90, and 95 is sent before 90.
    auto due =
        std::stable_partition(pending_.begin(), pending_.end(), [now](const Pending& d) { return d.due_us > now; });
    for (auto it = due; it != pending_.end(); ++it, ++forwarded_)
      ::sendto(it->socket, it->bytes.data(), it->bytes.size(), 0, reinterpret_cast<const sockaddr*>(&it->to),
               sizeof it->to);
    pending_.erase(due, pending_.end());
  }
}

}  // namespace integration_test
