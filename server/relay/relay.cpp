#include "server/relay/relay.h"

#include <enet/enet.h>
#include <enet/protocol.h>
#include <netinet/in.h>
#include <sys/epoll.h>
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

#include "server/log/log.h"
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
  bool admitted = false;  // holds one of the relay's max_clients places
  std::uint64_t connected_ms = 0;
  TokenBucket reliable, unreliable, flood, garbage;
};

// One message for a peer of another thread, already packed.
struct Parcel {
  PeerRef to;
  wire::Channel channel;
  ENetPacket* packet;
};

// One ENet host of a worker: its own socket on the relay's port.
//
// ENet walks all of a host's peer slots, used or not, several times per
// service call, and gives a new connection the lowest free slot. So the
// host's peerCount, the end of that walk, is kept just past the highest slot
// in use: every connection attempt first moves it up by one slot (while any
// are left), and the sweep moves it back down to what is in use.
struct HostSocket {
  ENetHost* enet = nullptr;
  std::uint16_t index = 0;          // among all the relay's hosts
  std::size_t slots = 0;            // peer slots ENet allocated
  std::uint64_t serviced_ms = 0;    // when ENet last ran this host's timers
  bool queued = false;              // packets queued since the last flush
  bool idle = true;                 // no slot in use: no ENet timers to run
  std::uint64_t full_logged_ms = 0;
  std::size_t half_open_limit = 0;  // unfinished handshakes per address
  unsigned peer_timeout_ms = 0;
};

// The host whose datagrams ENet is reading on this thread, and its counters.
thread_local HostSocket* t_serviced = nullptr;
thread_local RelayMetrics::Shard* t_serviced_shard = nullptr;

bool is_connect_attempt(const ENetHost& host) {
  if (host.receivedDataLength < sizeof(enet_uint16) + 1) return false;
  const enet_uint8* data = host.receivedData;
  auto header = static_cast<enet_uint16>(data[0] << 8 | data[1]);
  std::size_t offset = sizeof(enet_uint16) + (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? sizeof(enet_uint16) : 0);
  bool to_no_peer = (header & ENET_PROTOCOL_MAXIMUM_PEER_ID) == ENET_PROTOCOL_MAXIMUM_PEER_ID;
  return to_no_peer && offset < host.receivedDataLength &&
         (data[offset] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_CONNECT;
}

bool is_half_open(const ENetPeer& peer) {
  return peer.state > ENET_PEER_STATE_DISCONNECTED && peer.state < ENET_PEER_STATE_CONNECTED;
}

// Whether the datagram carries a packet over the host's limit, which ENet
// refuses without a word (and drops the rest of the datagram with it).
bool carries_oversized_packet(const ENetHost& host) {
  const enet_uint8* data = host.receivedData;
  std::size_t size = host.receivedDataLength, at = sizeof(enet_uint16);
  if (size < at) return false;
  auto header = static_cast<enet_uint16>(data[0] << 8 | data[1]);
  if (header & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return false;
  if (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) at += sizeof(enet_uint16);
  while (at + sizeof(ENetProtocolCommandHeader) <= size) {
    const auto* command = reinterpret_cast<const ENetProtocol*>(data + at);
    std::uint8_t kind = command->header.command & ENET_PROTOCOL_COMMAND_MASK;
    std::size_t command_size = enet_protocol_command_size(kind);
    if (command_size == 0 || at + command_size > size) return false;
    std::size_t payload = 0, total = 0;
    switch (kind) {
      case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
        payload = total = ENET_NET_TO_HOST_16(command->sendReliable.dataLength);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        payload = total = ENET_NET_TO_HOST_16(command->sendUnreliable.dataLength);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        payload = total = ENET_NET_TO_HOST_16(command->sendUnsequenced.dataLength);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
        payload = ENET_NET_TO_HOST_16(command->sendFragment.dataLength);
        total = ENET_NET_TO_HOST_32(command->sendFragment.totalLength);
        break;
      default:
        break;
    }
    if (total > host.maximumPacketSize) return true;
    at += command_size + payload;
  }
  return false;
}

// ENet's hook for every datagram a host reads, before ENet handles it:
// counts packets ENet will drop as too large, and for a connection attempt
// makes room for it, bounds the time its handshake may take and the
// handshakes its address may hold, or counts it when every slot is taken
// (ENet then ignores it).
int before_datagram(ENetHost* enet, ENetEvent*) {
  HostSocket* host = t_serviced;
  if (!host || host->enet != enet) return 0;
  if (carries_oversized_packet(*enet)) t_serviced_shard->count_drop(Drop::kPacketTooLarge);
  if (!is_connect_attempt(*enet)) return 0;
  host->idle = false;
  // ENet gives the attempt the lowest free slot within its walk; past the
  // walk's end every slot is free.
  ENetPeer* slot = nullptr;
  std::size_t half_open = 0;
  for (ENetPeer* p = enet->peers; p < enet->peers + enet->peerCount; ++p) {
    if (p->state == ENET_PEER_STATE_DISCONNECTED) {
      if (!slot) slot = p;
    } else if (is_half_open(*p) && p->address.host == enet->receivedAddress.host) {
      ++half_open;
    }
  }
  if (half_open >= host->half_open_limit) {
    t_serviced_shard->count_drop(Drop::kHalfOpen);
    return 1;  // ENet skips the datagram
  }
  if (!slot && enet->peerCount < host->slots) slot = &enet->peers[enet->peerCount++];
  if (!slot) {
    t_serviced_shard->count_drop(Drop::kHostFull);
    auto now = now_ms();
    if (!host->full_logged_ms || now - host->full_logged_ms >= 60000) {
      host->full_logged_ms = now;
      server::log_failure("relay_host_full",
                          {{"host", std::to_string(host->index)}, {"peer_slots", std::to_string(host->slots)}});
    }
    return 0;
  }
  // A handshake the client never finishes gives its slot back within the
  // relay's peer timeout, not ENet's default 30 s.
  enet_peer_timeout(slot, 0, host->peer_timeout_ms / 2, host->peer_timeout_ms);
  return 0;
}

// Moves the end of ENet's walk of the host's slots down to the highest slot
// in use (any state but disconnected) plus one.
void trim_slots(HostSocket& host) {
  std::size_t end = host.enet->peerCount;
  while (end > 0 && host.enet->peers[end - 1].state == ENET_PEER_STATE_DISCONNECTED) --end;
  host.enet->peerCount = std::max<std::size_t>(end, 1);
  host.idle = end == 0;
}

}  // namespace

// One thread serving several ENet hosts: one epoll set over their sockets,
// each host serviced when its socket has datagrams (or its timers are due),
// and every host that queued packets flushed once per pass.
class Relay::Worker final : public Outbox {
 public:
  // Takes the hosts over (they are destroyed with the worker, also when this throws).
  Worker(Relay& relay, std::vector<HostSocket> hosts) : relay_(relay), hosts_(std::move(hosts)) {
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
    if (wake_fd_ < 0 || epoll_fd_ < 0) {
      release_hosts();
      throw std::runtime_error("eventfd or epoll_create1 failed");
    }
    // One epoll set over the hosts' sockets (data: the host's place in
    // hosts_) and the wake eventfd (data: hosts_.size()).
    auto watch = [this](int fd, std::size_t data) {
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u32 = static_cast<std::uint32_t>(data);
      return epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev) == 0;
    };
    bool watching = watch(wake_fd_, hosts_.size());
    for (std::size_t i = 0; i < hosts_.size(); ++i) watching = watching && watch(hosts_[i].enet->socket, i);
    if (!watching) {
      release_hosts();
      throw std::runtime_error("epoll_ctl failed");
    }
  }
  ~Worker() override {
    stop();
    for (auto& p : inbox_) enet_packet_destroy(p.packet);
    release_hosts();
  }

  void start() { thread_ = std::thread([this] { run(); }); }
  void stop() {
    if (!thread_.joinable()) return;
    stopping_.store(true);
    wake();
    thread_.join();
  }

  // From any thread: queues a packet for one of this worker's peers.
  void post(const PeerRef& to, wire::Channel channel, std::span<const std::uint8_t> bytes) {
    bool was_empty;
    {
      std::lock_guard lock(inbox_mutex_);
      if (inbox_.size() >= relay_.config_.limits.inbox_limit) {
        shard(to.host).count_drop(Drop::kQueueFull);
        return;
      }
      was_empty = inbox_.empty();
      inbox_.push_back({to, channel, enet_packet_create(bytes.data(), bytes.size(), flags_of(channel))});
    }
    if (was_empty) wake();
  }

  // Outbox: this worker's own peers at once, others through their worker.
  void send(const PeerRef& to, wire::Channel channel, std::span<const std::uint8_t> bytes) override {
    HostSocket* host = local(to.host);
    if (!host) return relay_.worker_of(to.host).post(to, channel, bytes);
    if (ENetPeer* peer = resolve(*host, to))
      deliver(*host, peer, channel, enet_packet_create(bytes.data(), bytes.size(), flags_of(channel)));
  }

 private:
  // ENet's timers (resends, pings, timeouts) of a host whose socket stays
  // quiet run at least this often, unless none of its slots is in use.
  static constexpr std::uint64_t kTimerMs = 10;

  RelayMetrics::Shard& shard(std::uint16_t host) { return relay_.metrics_->shard(host); }

  void release_hosts() {
    for (auto& h : hosts_) {
      h.enet->peerCount = h.slots;
      for (std::size_t i = 0; i < h.slots; ++i) delete static_cast<Session*>(h.enet->peers[i].data);
      enet_host_destroy(h.enet);
    }
    hosts_.clear();
    if (wake_fd_ >= 0) close(wake_fd_);
    if (epoll_fd_ >= 0) close(epoll_fd_);
  }

  HostSocket* local(std::uint16_t host) {
    std::size_t i = host - hosts_.front().index;
    return i < hosts_.size() ? &hosts_[i] : nullptr;
  }

  void wake() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(wake_fd_, &one, sizeof one);
  }

  static ENetPeer* resolve(HostSocket& host, const PeerRef& ref) {
    if (ref.slot >= host.slots) return nullptr;
    ENetPeer* peer = &host.enet->peers[ref.slot];
    auto* session = static_cast<Session*>(peer->data);
    if (!session || session->seat.peer.generation != ref.generation) return nullptr;
    return peer;
  }

  void deliver(HostSocket& host, ENetPeer* peer, wire::Channel channel, ENetPacket* packet) {
    auto& metrics = shard(host.index);
    std::size_t size = packet->dataLength;
    if (enet_peer_send(peer, channel, packet) != 0) {
      enet_packet_destroy(packet);
      metrics.count_drop(Drop::kQueueFull);
      return;
    }
    host.queued = true;
    metrics.messages_out.fetch_add(1, std::memory_order_relaxed);
    metrics.bytes_out.fetch_add(size, std::memory_order_relaxed);
  }

  void send_to(Session& session, const wire::Message& message) {
    thread_local std::vector<std::uint8_t> buffer;
    if (wire::Encode(message, buffer)) send(session.seat.peer, wire::ChannelOf(message), buffer);
  }

  void run() {
    std::vector<epoll_event> ready(hosts_.size() + 1);
    std::vector<bool> readable(hosts_.size());
    std::uint64_t next_sweep = now_ms() + 250;
    const auto interval = std::chrono::microseconds(relay_.config_.pass_interval_us);
    auto pass_start = std::chrono::steady_clock::now() - interval;
    // While no host has a slot in use there are no ENet timers to run nor
    // peers to sweep: the thread sleeps until a datagram or a wake-up comes.
    bool timers_running = true;
    while (!stopping_.load(std::memory_order_relaxed)) {
      auto since = std::chrono::steady_clock::now() - pass_start;
      if (since < interval) std::this_thread::sleep_for(interval - since);
      int n = epoll_wait(epoll_fd_, ready.data(), static_cast<int>(ready.size()),
                         timers_running ? static_cast<int>(kTimerMs) / 2 : -1);
      pass_start = std::chrono::steady_clock::now();
      for (int i = 0; i < n; ++i) {
        std::uint32_t which = ready[i].data.u32;
        if (which < hosts_.size()) {
          readable[which] = true;
        } else {
          std::uint64_t drained;
          [[maybe_unused]] auto got = read(wake_fd_, &drained, sizeof drained);
        }
      }
      std::uint64_t now = now_ms();
      timers_running = false;
      for (std::size_t i = 0; i < hosts_.size(); ++i) {
        if (readable[i] || (!hosts_[i].idle && now - hosts_[i].serviced_ms >= kTimerMs)) {
          readable[i] = false;
          service(hosts_[i], now);
        }
        timers_running = timers_running || !hosts_[i].idle;
      }
      drain_inbox();
      if (now >= next_sweep) {
        sweep(now);
        next_sweep = now + 250;
      }
      for (auto& h : hosts_)
        if (h.queued) {
          enet_host_flush(h.enet);
          h.queued = false;
        }
    }
  }

  // One service call takes up to 256 datagrams and walks every peer slot of
  // the host twice, so a pass calls it once per host, then takes the events.
  void service(HostSocket& host, std::uint64_t now) {
    host.serviced_ms = now;
    t_serviced = &host;
    t_serviced_shard = &shard(host.index);
    ENetEvent event;
    if (enet_host_service(host.enet, &event, 0) > 0) {
      do handle(host, event);
      while (enet_host_check_events(host.enet, &event) > 0);
    }
    t_serviced = nullptr;
    // The packets queued while handling the events go out in this pass's flush.
  }

  void drain_inbox() {
    {
      std::lock_guard lock(inbox_mutex_);
      draining_.swap(inbox_);
    }
    for (auto& parcel : draining_) {
      HostSocket* host = local(parcel.to.host);
      if (ENetPeer* peer = host ? resolve(*host, parcel.to) : nullptr)
        deliver(*host, peer, parcel.channel, parcel.packet);
      else
        enet_packet_destroy(parcel.packet);
    }
    draining_.clear();
  }

  // Drops peers that connected but never sent a hello, trims the hosts'
  // walks of their slots and ends the kept seats whose window has passed.
  void sweep(std::uint64_t now) {
    relay_.directory_->expire(now, *this);
    for (auto& h : hosts_) {
      trim_slots(h);
      std::int64_t half_open = 0;
      for (std::size_t i = 0; i < h.enet->peerCount; ++i) {
        half_open += is_half_open(h.enet->peers[i]);
        auto* session = static_cast<Session*>(h.enet->peers[i].data);
        if (session && !session->welcomed && !session->refused &&
            now - session->connected_ms > relay_.config_.hello_timeout_ms)
          refuse(&h.enet->peers[i], *session, wire::RefuseReason::kProtocol, "No hello arrived in time.");
      }
      shard(h.index).half_open.store(half_open, std::memory_order_relaxed);
    }
  }

  void handle(HostSocket& host, ENetEvent& event) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: return connected(host, event.peer);
      case ENET_EVENT_TYPE_DISCONNECT:
        return disconnected(host, event.peer, event.data == wire::kLeavingDisconnect);
      case ENET_EVENT_TYPE_RECEIVE:
        received(event.peer, event.channelID, *event.packet);
        enet_packet_destroy(event.packet);
        return;
      case ENET_EVENT_TYPE_NONE: return;
    }
  }

  void connected(HostSocket& host, ENetPeer* peer) {
    const auto& config = relay_.config_;
    const auto& limits = config.limits;
    auto& metrics = shard(host.index);
    auto now = now_ms();
    auto* session = new Session;
    session->seat.peer = PeerRef{host.index, static_cast<std::uint32_t>(peer - host.enet->peers), ++generation_};
    session->connected_ms = now;
    session->reliable = TokenBucket(limits.reliable_per_second, limits.reliable_burst, now);
    session->unreliable = TokenBucket(limits.unreliable_per_second, limits.unreliable_burst, now);
    session->flood = TokenBucket(limits.flood_per_second, limits.flood_burst, now);
    session->garbage = TokenBucket(limits.garbage_per_second, limits.garbage_burst, now);
    peer->data = session;
    enet_peer_timeout(peer, 0, config.peer_timeout_ms / 2, config.peer_timeout_ms);
    enet_peer_ping_interval(peer, config.ping_interval_ms);
    metrics.connects.fetch_add(1, std::memory_order_relaxed);
    metrics.peers.fetch_add(1, std::memory_order_relaxed);
    session->admitted = relay_.admit();
    if (!session->admitted) refuse(peer, *session, wire::RefuseReason::kServerFull, "The relay is full.");
  }

  // `leaving`: the peer said goodbye; otherwise its link was lost and its
  // seat waits for a rejoin.
  void disconnected(HostSocket& host, ENetPeer* peer, bool leaving) {
    auto* session = static_cast<Session*>(peer->data);
    if (!session) return;
    auto& metrics = shard(host.index);
    if (leaving || session->refused)
      relay_.directory_->leave(session->seat, *this, false);
    else
      relay_.directory_->suspend(session->seat, *this, now_ms());
    if (session->admitted) relay_.release();
    peer->data = nullptr;
    delete session;
    metrics.disconnects.fetch_add(1, std::memory_order_relaxed);
    metrics.peers.fetch_sub(1, std::memory_order_relaxed);
  }

  void refuse(ENetPeer* peer, Session& session, wire::RefuseReason reason, const char* text) {
    shard(session.seat.peer.host).refusals[static_cast<std::size_t>(reason)].fetch_add(1, std::memory_order_relaxed);
    send_to(session, wire::Refused{reason, text});
    session.refused = true;
    relay_.directory_->leave(session.seat, *this, false);
    enet_peer_disconnect_later(peer, static_cast<enet_uint32>(reason));
  }

  void received(ENetPeer* peer, enet_uint8 channel, const ENetPacket& packet) {
    auto* session = static_cast<Session*>(peer->data);
    if (!session || session->refused) return;
    auto& metrics = shard(session->seat.peer.host);
    std::uint64_t now = now_ms();
    auto decoded = wire::Decode(std::span<const std::uint8_t>(packet.data, packet.dataLength));
    if (!decoded.ok()) return malformed(peer, *session, drop_of(decoded.error), now);
    auto& message = decoded.message;
    // A message on another channel than its own counts as a malformed one.
    if (wire::ChannelOf(message) != channel) return malformed(peer, *session, Drop::kUnexpected, now);
    auto& bucket = channel == wire::kReliable ? session->reliable : session->unreliable;
    if (!bucket.take(now)) {
      metrics.count_drop(Drop::kRateLimited);
      if (!session->flood.take(now)) refuse(peer, *session, wire::RefuseReason::kFlood, "Too many messages.");
      return;
    }
    metrics.messages_in.fetch_add(1, std::memory_order_relaxed);
    metrics.bytes_in.fetch_add(packet.dataLength, std::memory_order_relaxed);
    if (auto* hello = std::get_if<wire::Hello>(&message)) return greet(peer, *session, *hello);
    if (!session->welcomed)
      return refuse(peer, *session, wire::RefuseReason::kProtocol, "The first message must be a hello.");
    auto drop = relay_.directory_->handle(session->seat, message, *this);
    if (drop) metrics.count_drop(*drop);
  }

  // Drops a datagram that is not a message the relay takes; a peer that
  // keeps sending such is refused.
  void malformed(ENetPeer* peer, Session& session, Drop drop, std::uint64_t now) {
    shard(session.seat.peer.host).count_drop(drop);
    if (!session.garbage.take(now))
      refuse(peer, session, wire::RefuseReason::kProtocol, "Too many malformed messages.");
  }

  void greet(ENetPeer* peer, Session& session, const wire::Hello& hello) {
    if (session.welcomed) return shard(session.seat.peer.host).count_drop(Drop::kUnexpected);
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
    send_to(session, wire::Welcome{session.seat.uid, relay_.config_.rejoin_window_ms});
  }

  Relay& relay_;
  std::vector<HostSocket> hosts_;
  int wake_fd_ = -1, epoll_fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::mutex inbox_mutex_;
  std::vector<Parcel> inbox_, draining_;
  std::uint32_t generation_ = 0;
};

Relay::Relay(RelayConfig config, TokenVerifier verifier)
    : config_(std::move(config)), verifier_(std::move(verifier)) {
  if (config_.threads == 0) config_.threads = 1;
  config_.max_clients = std::max<std::size_t>(config_.max_clients, 1);
  config_.clients_per_host = std::clamp<std::size_t>(config_.clients_per_host, 1, kMostClientsPerHost);
  std::size_t per_thread = (config_.max_clients + config_.threads - 1) / config_.threads;
  hosts_per_worker_ = (per_thread + config_.clients_per_host - 1) / config_.clients_per_host;
  host_count_ = hosts_per_worker_ * config_.threads;
  if (host_count_ > kMostHosts)
    throw std::invalid_argument(std::to_string(config_.threads) + " threads, " + std::to_string(config_.max_clients) +
                                " clients at " + std::to_string(config_.clients_per_host) + " per host need " +
                                std::to_string(host_count_) + " hosts; at most " + std::to_string(kMostHosts));
  slots_per_host_ = std::min<std::size_t>(config_.max_clients + kSpareSlots, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  metrics_ = std::make_unique<RelayMetrics>(host_count_);
  directory_ =
      std::make_unique<RoomDirectory>(*metrics_, static_cast<std::uint64_t>(now_ms()), config_.rejoin_window_ms);
}

Relay::~Relay() {
  stop();
  workers_.clear();
}

Relay::Worker& Relay::worker_of(std::uint16_t host) { return *workers_[host / hosts_per_worker_]; }

bool Relay::admit() {
  if (clients_.fetch_add(1, std::memory_order_relaxed) < config_.max_clients) return true;
  clients_.fetch_sub(1, std::memory_order_relaxed);
  auto now = now_ms();
  auto last = full_logged_ms_.load(std::memory_order_relaxed);
  if ((last == 0 || now - last >= 60000) && full_logged_ms_.compare_exchange_strong(last, now))
    server::log_failure("relay_full", {{"max_clients", std::to_string(config_.max_clients)}});
  return false;
}

void Relay::release() { clients_.fetch_sub(1, std::memory_order_relaxed); }

namespace {

// An ENet host on its own socket bound with SO_REUSEPORT, so that several
// hosts share one port and the kernel spreads the clients over them (each
// client's datagrams always reach the same socket).
ENetHost* make_host(const std::string& address, std::uint16_t& port, std::size_t peers) {
  ENetHost* host = enet_host_create(nullptr, peers, wire::kChannelCount, 0, 0);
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
  for (unsigned w = 0; w < config_.threads; ++w) {
    std::vector<HostSocket> hosts;
    try {
      for (std::size_t i = 0; i < hosts_per_worker_; ++i) {
        HostSocket host;
        host.index = static_cast<std::uint16_t>(w * hosts_per_worker_ + i);
        host.enet = make_host(config_.host, port, slots_per_host_);
        host.slots = host.enet->peerCount;
        host.half_open_limit =
            config_.half_open_per_address ? config_.half_open_per_address : std::max<std::size_t>(1, host.slots / 4);
        host.peer_timeout_ms = config_.peer_timeout_ms;
        host.enet->intercept = before_datagram;
        trim_slots(host);
        hosts.push_back(host);
      }
    } catch (...) {
      for (auto& h : hosts) enet_host_destroy(h.enet);
      throw;
    }
    workers_.push_back(std::make_unique<Worker>(*this, std::move(hosts)));
  }
  port_ = port;
  return port_;
}

void Relay::start() {
  if (started_) return;
  started_ = true;
  for (auto& w : workers_) w->start();
}

void Relay::stop() {
  for (auto& w : workers_) w->stop();
}

std::vector<RoomSummary> Relay::rooms() const { return directory_->rooms(); }

std::vector<std::pair<std::string, std::string>> Relay::waiting_partitions() const {
  return directory_->waiting_partitions();
}

}  // namespace vorkan::relay
