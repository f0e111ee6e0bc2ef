#pragma once
// The room relay: ENet hosts on one UDP port (SO_REUSEPORT), several per
// thread, sharing one room directory so that the two players of a room may
// sit on different hosts. Every datagram is decoded by the protocol's
// one reader before it touches state; a peer's identity is the uid of the ID
// token in its hello, never anything a later message says.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/relay/relay_metrics.h"
#include "server/relay/room_summary.h"
#include "server/relay/token_verifier.h"

namespace vorkan::relay {

struct RelayLimits {
  // Room operations and RPCs per peer: sustained rate and burst (a harpoon
  // boost sends about 150 mode messages in 3 s).
  double reliable_per_second = 60, reliable_burst = 200;
  // Transform states and voice frames per peer.
  double unreliable_per_second = 120, unreliable_burst = 240;
  // Rate-limited messages a peer may send (a bucket of its own) before it is
  // disconnected as a flood, and undecodable ones before it is disconnected.
  double flood_per_second = 50, flood_burst = 500;
  double garbage_per_second = 1, garbage_burst = 20;
  // Parcels queued to a thread from the others before new ones are dropped.
  std::size_t inbox_limit = 65536;
};

struct RelayConfig {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;
  unsigned threads = 1;
  // Clients admitted at once; later ones are refused as "server full".
  std::size_t max_clients = 16384;
  // The share of clients each ENet host is planned for: the relay opens
  // max_clients / clients_per_host hosts (at least one per thread). The
  // kernel spreads clients over the hosts' sockets by a hash of their
  // address, not evenly, so each host has slots for every client the relay
  // admits (up to ENet's 4,095), and a client is refused only when the relay
  // as a whole is full.
  std::size_t clients_per_host = 256;
  // Unfinished handshakes one address may hold on a host (0: a quarter of
  // the host's slots); an attempt beyond it is ignored (ENet's client tries
  // again).
  std::size_t half_open_per_address = 0;
  std::vector<std::string> app_ids{"vorkan"};  // also the token audiences accepted
  std::string token_issuer = server::kTokenIssuer;
  unsigned peer_timeout_ms = 3000;      // a silent peer is gone after this (plus one ping interval)
  unsigned ping_interval_ms = 1000;   // a silent peer is noticed within this plus the timeout
  unsigned hello_timeout_ms = 5000;     // a peer that sends no hello is dropped after this
  // A player whose link is lost (not a graceful disconnect) keeps its seat
  // and objects this long for a rejoin; 0: it leaves at once.
  unsigned rejoin_window_ms = 10000;
  // Shortest time between two passes of a thread's loop (more datagrams per
  // pass, at the cost of latency); none by default.
  unsigned pass_interval_us = 0;
  RelayLimits limits;
};

// The most clients a host is planned for (ENet addresses at most 4,095
// peers per host).
inline constexpr std::size_t kMostClientsPerHost = 2000;
// Most hosts (sockets) a relay opens.
inline constexpr std::size_t kMostHosts = 512;
// Peer slots each host has beyond the relay's max_clients, so that a full
// relay still has room to refuse a connection with a reason.
inline constexpr std::size_t kSpareSlots = 32;

class Relay {
 public:
  // Throws std::invalid_argument when the layout would need more than kMostHosts hosts.
  Relay(RelayConfig config, TokenVerifier verifier);
  ~Relay();  // stop()
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  // Binds the hosts (throws when it cannot) and returns the port.
  std::uint16_t bind();
  // Starts the threads, each serving its share of the hosts.
  void start();
  // Ends the threads and closes the hosts; idempotent.
  void stop();

  std::uint16_t port() const { return port_; }
  const RelayConfig& config() const { return config_; }
  RelayMetrics& metrics() { return *metrics_; }
  std::size_t host_count() const { return host_count_; }
  // The (app id, game version) pairs with a room waiting for a random player.
  std::vector<std::pair<std::string, std::string>> waiting_partitions() const;
  // Every live room.
  std::vector<RoomSummary> rooms() const;

  class Worker;

 private:
  // Admits one more client unless max_clients are in; release() gives the place back.
  bool admit();
  void release();
  Worker& worker_of(std::uint16_t host);

  RelayConfig config_;
  TokenVerifier verifier_;
  std::unique_ptr<RelayMetrics> metrics_;
  std::unique_ptr<class RoomDirectory> directory_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::size_t host_count_ = 0, hosts_per_worker_ = 0, slots_per_host_ = 0;
  // Clients admitted now, against config_.max_clients.
  std::atomic<std::size_t> clients_{0};
  std::atomic<std::uint64_t> full_logged_ms_{0};  // when a refusal was last logged
  std::uint16_t port_ = 0;
  bool started_ = false;
};

// Initialises ENet once per process (thread-safe).
void ensure_enet();

}  // namespace vorkan::relay
