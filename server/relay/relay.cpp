#include "server/relay/relay.h"

#include <enet/enet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "server/relay/room_directory.h"
#include "server/relay/token_bucket.h"

namespace vorkan::relay {

namespace wire = net::wire;

void ensure_enet() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (enet_initialize() != 0) throw std::runtime_error("cannot initialise ENet");
  });
}

namespace {

std::uint64_t now_ms() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::int64_t unix_seconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

enet_uint32 flags_of(wire::Channel channel) {
  if (channel == wire::kReliable) return ENET_PACKET_FLAG_RELIABLE;
  if (channel == wire::kVoice) return ENET_PACKET_FLAG_UNSEQUENCED;
  return 0;  // unreliable, sequenced: never an older state after a newer one
}

// What the relay knows of one connected ENet peer; lives in peer->data.
struct Session {
  Seat seat;
  bool welcomed = false;
  bool refused = false;
  std::uint64_t connected_ms = 0;
  TokenBucket reliable, unreliable, flood, garbage;
};

// One message for a peer of another host, already packed.
struct Parcel {
  PeerRef to;
  wire::Channel channel;
  ENetPacket* packet;
};

}  // namespace

class Relay::Host final : public Outbox {
 public:
  Host(Relay& relay, std::uint16_t index, ENetHost* host)
      : relay_(relay), index_(index), host_(host), metrics_(relay.metrics().shard(index)) {
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd_ < 0) throw std::runtime_error("eventfd failed");
  }
  ~Host() override {
    stop();
    for (auto& p : inbox_) enet_packet_destroy(p.packet);
    for (std::size_t i = 0; i < host_->peerCount; ++i) delete static_cast<Session*>(host_->peers[i].data);
    enet_host_destroy(host_);
    close(wake_fd_);
  }

  void start() { thread_ = std::thread([this] { run(); }); }
  void stop() {
    if (!thread_.joinable()) return;
    stopping_.store(true);
    wake();
    thread_.join();
  }

  // From any thread: queues a packet for one of this host's peers.
  void post(const PeerRef& to, wire::Channel channel, std::span<const std::uint8_t> bytes) {
    bool was_empty;
    {
      std::lock_guard lock(inbox_mutex_);
      if (inbox_.size() >= relay_.config_.limits.inbox_limit) {
        metrics_.count_drop(Drop::kQueueFull);
        return;
      }
      was_empty = inbox_.empty();
      inbox_.push_back({to, channel, enet_packet_create(bytes.data(), bytes.size(), flags_of(channel))});
    }
    if (was_empty) wake();
  }

  // Outbox: own peers at once, others through their host.
  void send(const PeerRef& to, wire::Channel channel, std::span<const std::uint8_t> bytes) override {
    if (to.host != index_) return relay_.hosts_[to.host]->post(to, channel, bytes);
    if (ENetPeer* peer = resolve(to))
      deliver(peer, channel, enet_packet_create(bytes.data(), bytes.size(), flags_of(channel)));
  }

 private:
  void wake() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(wake_fd_, &one, sizeof one);
  }

  ENetPeer* resolve(const PeerRef& ref) {
    if (ref.slot >= host_->peerCount) return nullptr;
    ENetPeer* peer = &host_->peers[ref.slot];
    auto* session = static_cast<Session*>(peer->data);
    if (!session || session->seat.peer.generation != ref.generation) return nullptr;
    return peer;
  }

  void deliver(ENetPeer* peer, wire::Channel channel, ENetPacket* packet) {
    std::size_t size = packet->dataLength;
    if (enet_peer_send(peer, channel, packet) != 0) {
      enet_packet_destroy(packet);
      metrics_.count_drop(Drop::kQueueFull);
      return;
    }
    metrics_.messages_out.fetch_add(1, std::memory_order_relaxed);
    metrics_.bytes_out.fetch_add(size, std::memory_order_relaxed);
  }

  void send_to(Session& session, const wire::Message& message) {
    thread_local std::vector<std::uint8_t> buffer;
    wire::Encode(message, buffer);
    send(session.seat.peer, wire::ChannelOf(message), buffer);
  }

  void run() {
    pollfd fds[2] = {{host_->socket, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    std::uint64_t next_sweep = now_ms() + 250;
    const auto interval = std::chrono::microseconds(relay_.config_.pass_interval_us);
    auto pass_start = std::chrono::steady_clock::now() - interval;
    while (!stopping_.load(std::memory_order_relaxed)) {
      auto since = std::chrono::steady_clock::now() - pass_start;
      if (since < interval) std::this_thread::sleep_for(interval - since);
      poll(fds, 2, 5);
      pass_start = std::chrono::steady_clock::now();
      if (fds[1].revents & POLLIN) {
        std::uint64_t drained;
        [[maybe_unused]] auto n = read(wake_fd_, &drained, sizeof drained);
      }
      // One service call takes up to 256 datagrams; each call walks every
      // peer slot twice, so the loop calls it once per pass.
      ENetEvent event;
      if (enet_host_service(host_, &event, 0) > 0) {
        do handle(event);
        while (enet_host_check_events(host_, &event) > 0);
      }
      drain_inbox();
      std::uint64_t now = now_ms();
      if (now >= next_sweep) {
        sweep(now);
        next_sweep = now + 250;
      }
      enet_host_flush(host_);
    }
  }

  void drain_inbox() {
    {
      std::lock_guard lock(inbox_mutex_);
      draining_.swap(inbox_);
    }
    for (auto& parcel : draining_) {
      if (ENetPeer* peer = resolve(parcel.to))
        deliver(peer, parcel.channel, parcel.packet);
      else
        enet_packet_destroy(parcel.packet);
    }
    draining_.clear();
  }

  // Drops peers that connected but never sent a hello.
  void sweep(std::uint64_t now) {
    for (std::size_t i = 0; i < host_->peerCount; ++i) {
      auto* session = static_cast<Session*>(host_->peers[i].data);
      if (session && !session->welcomed && !session->refused &&
          now - session->connected_ms > relay_.config_.hello_timeout_ms)
        refuse(&host_->peers[i], *session, wire::RefuseReason::kProtocol, "No hello arrived in time.");
    }
  }

  void handle(ENetEvent& event) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: return connected(event.peer);
      case ENET_EVENT_TYPE_DISCONNECT: return disconnected(event.peer);
      case ENET_EVENT_TYPE_RECEIVE:
        received(event.peer, event.channelID, *event.packet);
        enet_packet_destroy(event.packet);
        return;
      case ENET_EVENT_TYPE_NONE: return;
    }
  }

  void connected(ENetPeer* peer) {
    const auto& config = relay_.config_;
    const auto& limits = config.limits;
    auto now = now_ms();
    auto* session = new Session;
    session->seat.peer = PeerRef{index_, static_cast<std::uint32_t>(peer - host_->peers), ++generation_};
    session->connected_ms = now;
    session->reliable = TokenBucket(limits.reliable_per_second, limits.reliable_burst, now);
    session->unreliable = TokenBucket(limits.unreliable_per_second, limits.unreliable_burst, now);
    session->flood = TokenBucket(limits.flood_per_second, limits.flood_burst, now);
    session->garbage = TokenBucket(limits.garbage_per_second, limits.garbage_burst, now);
    peer->data = session;
    enet_peer_timeout(peer, 0, config.peer_timeout_ms / 2, config.peer_timeout_ms);
    enet_peer_ping_interval(peer, config.ping_interval_ms);
    metrics_.connects.fetch_add(1, std::memory_order_relaxed);
    metrics_.peers.fetch_add(1, std::memory_order_relaxed);
  }

  void disconnected(ENetPeer* peer) {
    auto* session = static_cast<Session*>(peer->data);
    if (!session) return;
    relay_.directory_->leave(session->seat, *this, false);
    peer->data = nullptr;
    delete session;
    metrics_.disconnects.fetch_add(1, std::memory_order_relaxed);
    metrics_.peers.fetch_sub(1, std::memory_order_relaxed);
  }

  void refuse(ENetPeer* peer, Session& session, wire::RefuseReason reason, const char* text) {
    metrics_.refusals[static_cast<std::size_t>(reason)].fetch_add(1, std::memory_order_relaxed);
    send_to(session, wire::Refused{reason, text});
    session.refused = true;
    relay_.directory_->leave(session.seat, *this, false);
    enet_peer_disconnect_later(peer, static_cast<enet_uint32>(reason));
  }

  void received(ENetPeer* peer, enet_uint8 channel, const ENetPacket& packet) {
    auto* session = static_cast<Session*>(peer->data);
    if (!session || session->refused) return;
    std::uint64_t now = now_ms();
    auto decoded = wire::Decode(std::span<const std::uint8_t>(packet.data, packet.dataLength));
    if (!decoded.ok()) {
      metrics_.count_drop(drop_of(decoded.error));
      if (!session->garbage.take(now))
        refuse(peer, *session, wire::RefuseReason::kProtocol, "Too many malformed messages.");
      return;
    }
    auto& message = decoded.message;
    if (wire::ChannelOf(message) != channel) return metrics_.count_drop(Drop::kUnexpected);
    auto& bucket = channel == wire::kReliable ? session->reliable : session->unreliable;
    if (!bucket.take(now)) {
      metrics_.count_drop(Drop::kRateLimited);
      if (!session->flood.take(now)) refuse(peer, *session, wire::RefuseReason::kFlood, "Too many messages.");
      return;
    }
    metrics_.messages_in.fetch_add(1, std::memory_order_relaxed);
    metrics_.bytes_in.fetch_add(packet.dataLength, std::memory_order_relaxed);
    if (auto* hello = std::get_if<wire::Hello>(&message)) return greet(peer, *session, *hello);
    if (!session->welcomed)
      return refuse(peer, *session, wire::RefuseReason::kProtocol, "The first message must be a hello.");
    auto drop = relay_.directory_->handle(session->seat, message, *this);
    if (drop) metrics_.count_drop(*drop);
  }

  void greet(ENetPeer* peer, Session& session, const wire::Hello& hello) {
    if (session.welcomed) return metrics_.count_drop(Drop::kUnexpected);
    const auto& apps = relay_.config_.app_ids;
    if (hello.token.empty()) return refuse(peer, session, wire::RefuseReason::kMissingToken, "No ID token.");
    if (std::find(apps.begin(), apps.end(), hello.app_id) == apps.end())
      return refuse(peer, session, wire::RefuseReason::kWrongApp, "Unknown app id.");
    if (hello.game_version.empty())
      return refuse(peer, session, wire::RefuseReason::kBadVersion, "The game version is empty.");
    auto verified = relay_.verifier_.verify(hello.token, unix_seconds());
    if (auto* reason = std::get_if<wire::RefuseReason>(&verified))
      return refuse(peer, session, *reason,
                    *reason == wire::RefuseReason::kExpiredToken ? "The ID token has expired." : "The ID token is invalid.");
    session.seat.uid = std::get<std::string>(verified);
    session.seat.app_id = hello.app_id;
    session.seat.game_version = hello.game_version;
    session.welcomed = true;
    send_to(session, wire::Welcome{session.seat.uid});
  }

  Relay& relay_;
  std::uint16_t index_;
  ENetHost* host_;
  RelayMetrics::Shard& metrics_;
  int wake_fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::mutex inbox_mutex_;
  std::vector<Parcel> inbox_, draining_;
  std::uint32_t generation_ = 0;
};

Relay::Relay(RelayConfig config, TokenVerifier verifier)
    : config_(std::move(config)), verifier_(std::move(verifier)) {
  if (config_.threads == 0) config_.threads = 1;
  metrics_ = std::make_unique<RelayMetrics>(config_.threads);
  directory_ = std::make_unique<RoomDirectory>(*metrics_, static_cast<std::uint64_t>(now_ms()));
}

Relay::~Relay() {
  stop();
  hosts_.clear();
}

namespace {

// An ENet host on its own socket bound with SO_REUSEPORT, so that several
// hosts share one port and the kernel spreads the clients over them (each
// client's datagrams always reach the same socket).
ENetHost* make_host(const std::string& address, std::uint16_t& port, std::size_t peers) {
  ENetHost* host = enet_host_create(nullptr, std::min<std::size_t>(peers, ENET_PROTOCOL_MAXIMUM_PEER_ID),
                                    wire::kChannelCount, 0, 0);
  if (!host) throw std::runtime_error("cannot create an ENet host");
  int one = 1;
  setsockopt(host->socket, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
  ENetAddress bind_address{};
  if (enet_address_set_host_ip(&bind_address, address.c_str()) != 0) {
    enet_host_destroy(host);
    throw std::runtime_error("the relay listens on IPv4 addresses only: " + address);
  }
  bind_address.port = port;
  if (enet_socket_bind(host->socket, &bind_address) != 0 || enet_socket_get_address(host->socket, &host->address) != 0) {
    enet_host_destroy(host);
    throw std::runtime_error("cannot bind the relay to " + address + ":" + std::to_string(port) + ": " +
                             std::strerror(errno));
  }
  port = host->address.port;
  host->maximumPacketSize = wire::kMaxMessageBytes;
  host->maximumWaitingData = 64 * 1024;
  return host;
}

}  // namespace

std::uint16_t Relay::bind() {
  ensure_enet();
  std::uint16_t port = config_.port;
  for (unsigned i = 0; i < config_.threads; ++i)
    hosts_.push_back(std::make_unique<Host>(*this, static_cast<std::uint16_t>(i),
                                            make_host(config_.host, port, config_.peers_per_host)));
  port_ = port;
  return port_;
}

void Relay::start() {
  if (started_) return;
  started_ = true;
  for (auto& h : hosts_) h->start();
}

void Relay::stop() {
  for (auto& h : hosts_) h->stop();
}

}  // namespace vorkan::relay
