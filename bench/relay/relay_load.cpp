// vorkan-relay-load: N rooms of two clients against a relay. Every client
// sends 20 transform states a second (28 bytes of position and rotation) and
// one RPC a second (and, with --voice, 50 voice frames of 60 bytes); the
// tool measures delivery and latency at the receivers, counts reliable
// messages that never arrived, and reads the relay's CPU time and memory
// from /proc when given its pid. The last line:
//   load: rooms=N delivered_per_s=... p50_ms=... p99_ms=... p999_ms=... lost=N refused=N
#include <enet/enet.h>
#include <sodium.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/net/protocol.h"
#include "server/tokens/base64url.h"
#include "server/tokens/id_token.h"

namespace {

namespace wire = net::wire;
using Clock = std::chrono::steady_clock;

// Microseconds cut to 32 bits, so the value wraps about every 71.6 minutes. Latency() subtracts
// two such values as unsigned numbers, which stays right across a wrap: sent at 4294967290 and
// received at 10 gives 16 us. Sender and receiver run in the same process and so share this clock.
std::uint32_t NowUs() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count());
}

struct Options {
  std::string relay = "127.0.0.1:47410";
  std::string signing_key;
  int rooms = 100;
  int seconds = 10;
  bool voice = false;
  int threads = 4;
  int sockets_per_thread = 8;
  int relay_pid = 0;
  int ramp_seconds = 0;  // 0: as long as it takes everyone to get into a room, at most 60 s
};

// One player: one ENet peer, its room, its counters.
struct Player {
  // Null until ConnectSome() reaches this player, and still null afterwards if ENet had no peer to
  // give. Send() and LeaveAll() test it first.
  ENetPeer* peer = nullptr;
  int room = 0;
  bool welcomed = false, joined = false, instantiated = false;
  std::uint32_t actor = 0;
  bool other_object = false;
  bool disconnected = false;
  bool connected = false;    // the ENet handshake finished
  bool refused = false;      // the relay refused the hello (full, bad token)
  bool join_failed = false;  // the room request failed (a full room of an earlier run's players)
  // rpc_sent is both the count of RPCs sent and the sequence number of the next one, starting at
  // 0. rpc_expected is the sequence number this player should receive next from its opponent.
  std::uint32_t rpc_sent = 0, rpc_expected = 0;
  std::uint64_t rpc_received = 0, rpc_out_of_order = 0;
  Clock::time_point next_state{}, next_rpc{}, next_voice{};
  std::uint32_t voice_sequence = 0;
};

// Each worker fills its own Stats from its own thread without a lock. main reads them only after
// joining the threads.
struct Stats {
  std::vector<std::uint32_t> latencies_us;
  std::uint64_t delivered = 0;
};

// A worker thread: a few client sockets (ENet hosts), each with many players,
// so that the relay's hosts see many source ports.
class Worker {
 public:
  // Each pair is a room number and a signed token. players_, tokens_ and host_of_ are filled
  // together and share one index, which is also what ENet's peer data holds, so an entry must
  // never be removed or reordered in just one of them.
  Worker(const Options& options, ENetAddress relay, std::vector<std::pair<int, std::string>> players)
      : options_(options), relay_(relay) {
    // Rounds up, so that the sockets asked for are enough: 50 players on 8 sockets give (50 + 7) /
    // 8 = 7 per socket, seven full hosts and an eighth with one player.
    std::size_t per_socket = (players.size() + options.sockets_per_thread - 1) / options.sockets_per_thread;
    // ENet allows a host at most 4095 peers, hence the cap. When it applies, the loop below opens
    // more hosts than sockets_per_thread. The lower bound keeps the divisor above zero.
    per_socket = std::max<std::size_t>(1, std::min<std::size_t>(per_socket, 4000));
    for (std::size_t i = 0; i < players.size(); ++i) {
      if (i % per_socket == 0) {
        ENetHost* h = enet_host_create(nullptr, per_socket, wire::kChannelCount, 0, 0);
        if (!h) throw std::runtime_error("cannot create a client host");
        hosts_.push_back(h);
      }
      auto& p = players_.emplace_back();
      p.room = players[i].first;
      tokens_.push_back(players[i].second);
      host_of_.push_back(hosts_.back());
    }
  }

  // Connects the next few players, five every 10 ms: thousands of
  // handshakes at once only make both sides retry.
  void ConnectSome(Clock::time_point now) {
    // connected_ is the index of the next player to connect, not a count of finished handshakes.
    // Each attempt moves it on, even one that got no peer, so nobody is tried twice.
    if (connected_ == players_.size() || now < next_connect_) return;
    next_connect_ = now + std::chrono::milliseconds(10);
    for (int n = 0; n < 5 && connected_ < players_.size(); ++n, ++connected_) {
      auto& p = players_[connected_];
      p.peer = enet_host_connect(host_of_[connected_], &relay_, wire::kChannelCount, 0);
      if (!p.peer) continue;
      // The 0 keeps ENet's default retry limit; the other two set the minimum and maximum time, in
      // ms, that reliable data may go unacknowledged before the peer is dropped.
      enet_peer_timeout(p.peer, 0, 5000, 10000);
      // Handle() finds the player again through this index. It is set before the host is next
      // serviced, so it is in place when the connect event comes.
      p.peer->data = reinterpret_cast<void*>(connected_);
    }
  }
  ~Worker() {
    for (auto* h : hosts_) enet_host_destroy(h);
  }

  // Body of the worker's thread, and the only place its hosts are used while it runs, since an
  // ENet host must not be used by two threads at once. A pass reads events, starts connections,
  // sends what is due and flushes.
  void Run(std::atomic<bool>& measuring, std::atomic<bool>& sending, std::atomic<bool>& stop) {
    std::vector<std::uint8_t> buffer;
    while (!stop) {
      for (auto* h : hosts_) {
        ENetEvent e;
        // The service call does the socket work and returns the first event;
        // enet_host_check_events then drains those already queued without touching the socket
        // again.
        int r = enet_host_service(h, &e, 0);
        while (r > 0) {
          Handle(e, measuring.load(std::memory_order_relaxed));
          r = enet_host_check_events(h, &e);
        }
      }
      auto now = Clock::now();
      ConnectSome(now);
      if (sending) {
        for (auto& p : players_) Send(p, now, buffer);
      }
      // Pushes out what this pass queued. Without it the packets would wait for the next service
      // call, and the sleep would be added to their measured latency.
      for (auto* h : hosts_) enet_host_flush(h);
      // A message that arrives during this sleep is timestamped only on the next pass, so the
      // reported latencies include up to about half a millisecond of the tool's own waiting.
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    LeaveAll();
  }

  // Says goodbye on every connection (the relay frees the seats at once,
  // instead of keeping them for a rejoin), waiting at most 3 s for the answers.
  void LeaveAll() {
    // Counts the disconnect events still awaited. The deadline covers peers for which no event
    // comes.
    std::size_t open = 0;
    for (auto& p : players_)
      if (p.peer && !p.disconnected) enet_peer_disconnect(p.peer, wire::kLeavingDisconnect), ++open;
    auto deadline = Clock::now() + std::chrono::seconds(3);
    while (open > 0 && Clock::now() < deadline) {
      for (auto* h : hosts_) {
        ENetEvent e;
        // Events are handled here and not by Handle(), so these intended goodbyes neither raise
        // disconnects_ nor mark a player as disconnected, which would exclude its room from the
        // loss count. Received packets still have to be freed, but their contents are no longer
        // counted.
        while (enet_host_service(h, &e, 0) > 0) {
          if (e.type == ENET_EVENT_TYPE_DISCONNECT) --open;
          if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Ready means that the player has sent its own Instantiate and has seen an Instantiated message,
  // the same two conditions Send() asks for.
  std::size_t Ready() const {
    std::size_t n = 0;
    for (const auto& p : players_) n += p.other_object && p.instantiated;
    return n;
  }
  // Players that will never be ready: refused, failed to join or gone.
  std::size_t Failed() const {
    // The flags are joined with "or", so a player that was refused and then disconnected counts
    // once.
    std::size_t n = 0;
    for (const auto& p : players_) n += p.refused || p.join_failed || p.disconnected;
    return n;
  }
  std::size_t Count() const { return players_.size(); }
  Stats& GetStats() { return stats_; }
  std::size_t Disconnects() const { return disconnects_; }
  const std::vector<Player>& Players() const { return players_; }
  // main must call this before it sets sending: the workers look at these times only once they see
  // that flag, and the atomic store makes the new values visible to them.
  void StartClocks() {
    auto now = Clock::now();
    for (std::size_t i = 0; i < players_.size(); ++i) {
      // Spread the sends over the period so that the clients do not beat in step.
      auto offset = std::chrono::microseconds((i * 7919) % 50000);
      players_[i].next_state = now + offset;
      // The offset lies within 0 to 50 ms, and the factors 20 and 2/5 stretch it over the 1 s RPC
      // period and the 20 ms voice period. Player 1 starts its states at 7.919 ms, its RPCs at
      // 158.38 ms and its voice at 3.167 ms.
      players_[i].next_rpc = now + offset * 20;
      players_[i].next_voice = now + offset * 2 / 5;
    }
  }

 private:
  void Transmit(Player& p, const wire::Message& m, std::vector<std::uint8_t>& buffer) {
    if (!wire::Encode(m, buffer)) return;
    auto channel = wire::ChannelOf(m);
    // The channel decides the delivery: reliable messages are resent until acknowledged, voice is
    // neither resent nor ordered, and with flag 0 a packet may be lost and one that arrives late
    // is dropped.
    enet_uint32 flags = channel == wire::kReliable  ? ENET_PACKET_FLAG_RELIABLE
                        : channel == wire::kVoice ? ENET_PACKET_FLAG_UNSEQUENCED
                                                  : 0;
    // enet_packet_create copies the bytes, so the caller can reuse the buffer for the next message
    // at once.
    enet_peer_send(p.peer, channel, enet_packet_create(buffer.data(), buffer.size(), flags));
  }

  void Send(Player& p, Clock::time_point now, std::vector<std::uint8_t>& buffer) {
    if (!p.peer || !p.instantiated || !p.other_object) return;
    // Must be the same formula as in the Instantiate message that Handle() sends, or the states
    // and RPCs would name an object that was never created.
    std::uint32_t object = p.actor * wire::kObjectsPerActor + 1;
    if (now >= p.next_state) {
      // Advancing from the planned time instead of from now keeps the average at 20 a second: a
      // pass that comes 3 ms late does not shift the later sends. After a longer stall each pass
      // sends one overdue state until the clock has caught up.
      p.next_state += std::chrono::milliseconds(50);
      // The sequence field carries the send time, which the receiver hands to Latency() as
      // m.state.sequence.
      Transmit(p, wire::Transform{object, NowUs(), {1, 0.15f, 2}, {0, 0, 0, 1}}, buffer);
    }
    if (now >= p.next_rpc) {
      p.next_rpc += std::chrono::seconds(1);
      // The arguments are the sequence number and the send time. Both go through int32 and are
      // cast back to unsigned by the receiver, so large values survive as negative numbers on the
      // way.
      Transmit(p, wire::Rpc{object, wire::Target::kOthers, "SetZpos",
                            {static_cast<std::int32_t>(p.rpc_sent++), static_cast<std::int32_t>(NowUs())}},
               buffer);
    }
    if (options_.voice && now >= p.next_voice) {
      p.next_voice += std::chrono::milliseconds(20);
      std::string frame(60, '\x55');
      std::uint32_t t = NowUs();
      // The first four bytes of the frame hold the send time, and the receiver copies them out the
      // same way. memcpy avoids any demand on the alignment of the string's data.
      std::memcpy(frame.data(), &t, sizeof t);
      Transmit(p, wire::Voice{object, ++p.voice_sequence, frame}, buffer);
    }
  }

  // Transforms, voice frames and RPCs all end here, so delivered and the percentiles mix the three
  // kinds. Messages that arrive outside the measured period are left out.
  void Latency(std::uint32_t sent_us, bool measuring) {
    if (!measuring) return;
    ++stats_.delivered;
    stats_.latencies_us.push_back(NowUs() - sent_us);
  }

  void Handle(ENetEvent& e, bool measuring) {
    auto index = reinterpret_cast<std::size_t>(e.peer->data);
    auto& p = players_[index];
    std::vector<std::uint8_t> buffer;
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        p.connected = true;
        Transmit(p, wire::Hello{tokens_[index], "vorkan", "load"}, buffer);
        return;
      case ENET_EVENT_TYPE_DISCONNECT:
        ++disconnects_;
        p.disconnected = true;
        return;
      case ENET_EVENT_TYPE_NONE: return;
      case ENET_EVENT_TYPE_RECEIVE: break;
    }
    auto decoded = wire::Decode(std::span<const std::uint8_t>(e.packet->data, e.packet->dataLength));
    // The decoded message is still used below, so Decode must return one that does not point into
    // the packet.
    enet_packet_destroy(e.packet);
    if (!decoded.ok()) return;
    std::visit(
        [&](auto& m) {
          using M = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<M, wire::Welcome>) {
            p.welcomed = true;
            // Both players of a room ask for the same name, so whichever comes first creates the
            // room and the other joins it; their order does not matter.
            Transmit(p, wire::JoinOrCreate{"load-" + std::to_string(p.room), {2, true, false, true}}, buffer);
          } else if constexpr (std::is_same_v<M, wire::Joined>) {
            p.joined = true;
            p.actor = m.actor;
            Transmit(p, wire::Instantiate{p.actor * wire::kObjectsPerActor + 1, "Character", {}, {}}, buffer);
            // Set as soon as the request is sent, without waiting for an answer.
            p.instantiated = true;
          } else if constexpr (std::is_same_v<M, wire::Instantiated>) {
            p.other_object = true;
          } else if constexpr (std::is_same_v<M, wire::TransformEvent>) {
            Latency(m.state.sequence, measuring);
          } else if constexpr (std::is_same_v<M, wire::VoiceEvent>) {
            std::uint32_t t = 0;
            if (m.voice.frame.size() >= sizeof t) std::memcpy(&t, m.voice.frame.data(), sizeof t);
            Latency(t, measuring);
          } else if constexpr (std::is_same_v<M, wire::RpcEvent>) {
            if (m.rpc.args.size() != 2) return;
            auto seq = static_cast<std::uint32_t>(std::get<std::int32_t>(m.rpc.args[0]));
            // A gap counts once, because the expectation then follows the received number: after
            // 0, 1, 3 there is one mismatch and 4 comes next. These counters ignore the measuring
            // flag, since the loss count compares everything sent in the run with everything
            // received.
            if (seq != p.rpc_expected) ++p.rpc_out_of_order;
            p.rpc_expected = seq + 1;
            ++p.rpc_received;
            Latency(static_cast<std::uint32_t>(std::get<std::int32_t>(m.rpc.args[1])), measuring);
          } else if constexpr (std::is_same_v<M, wire::Refused>) {
            p.refused = true;
            std::cerr << "refused: " << m.message << "\n";
          } else if constexpr (std::is_same_v<M, wire::OperationFailed>) {
            p.join_failed = true;
            std::cerr << "join failed: load-" << p.room << ": " << m.message << "\n";
          }
        },
        decoded.message);
  }

  // A reference to main's options, which must outlive the worker.
  const Options& options_;
  ENetAddress relay_;
  std::vector<ENetHost*> hosts_;
  std::vector<Player> players_;
  std::vector<std::string> tokens_;
  std::vector<ENetHost*> host_of_;
  std::size_t connected_ = 0;
  Clock::time_point next_connect_{};
  Stats stats_;
  std::size_t disconnects_ = 0;
};

// utime + stime of a process in seconds.
double CpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The process name stands in parentheses and may itself contain spaces or a closing one, so the
  // fields are counted from the last ")".
  auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  double utime = 0, stime = 0;
  // The first field after the name is number 3 of the stat line; 14 and 15 are utime and stime in
  // clock ticks. At 100 ticks a second, 250 and 50 make 3 seconds.
  for (int i = 3; fields >> f; ++i) {
    if (i == 14) utime = std::stod(f);
    if (i == 15) {
      stime = std::stod(f);
      break;
    }
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long RssKb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

}  // namespace

// Exits with 2 for an unusable key or relay address and with 1 when a library fails to start or a
// client cannot join its room. Lost messages or refused clients are only printed and do not change
// the exit code.
int main(int argc, char** argv) {
  Options o;
  CLI::App app{"vorkan-relay-load: rooms of two clients against a relay; prints delivery, latency and losses"};
  app.add_option("--relay", o.relay, "HOST:PORT of the relay")->required();
  app.add_option("--signing-key", o.signing_key, "the ID token signing key file (id-token-signing.key)")->required();
  app.add_option("--rooms", o.rooms, "rooms of two clients")->capture_default_str();
  app.add_option("--seconds", o.seconds, "measured seconds (bounded to 600)")->capture_default_str();
  app.add_flag("--voice", o.voice, "also 50 voice frames of 60 bytes a second per client");
  app.add_option("--threads", o.threads, "client threads")->capture_default_str();
  app.add_option("--sockets-per-thread", o.sockets_per_thread, "client UDP sockets per thread")->capture_default_str();
  app.add_option("--relay-pid", o.relay_pid, "the relay's pid, for its CPU time and memory");
  CLI11_PARSE(app, argc, argv);
  o.seconds = std::clamp(o.seconds, 1, 600);
  o.rooms = std::clamp(o.rooms, 1, 20000);
  if (sodium_init() < 0 || enet_initialize() != 0) return 1;

  std::ifstream key_in(o.signing_key);
  std::string key_text((std::istreambuf_iterator<char>(key_in)), {});
  while (!key_text.empty() && std::isspace(static_cast<unsigned char>(key_text.back()))) key_text.pop_back();
  auto key = vorkan::server::base64url_decode(key_text);
  // The size is checked before the copy below, which writes into an array of exactly this length.
  if (!key || key->size() != crypto_sign_SECRETKEYBYTES) {
    std::cerr << "the signing key file does not hold a 64-byte key\n";
    return 2;
  }
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};
  std::copy(key->begin(), key->end(), secret.begin());
  vorkan::server::IdTokenSigner signer(secret);

  auto colon = o.relay.rfind(':');
  ENetAddress relay{};
  // Takes a numeric address only; a host name is not looked up.
  if (colon == std::string::npos || enet_address_set_host_ip(&relay, o.relay.substr(0, colon).c_str()) != 0) {
    std::cerr << "--relay: expected IPv4:PORT\n";
    return 2;
  }
  relay.port = static_cast<enet_uint16>(std::stoi(o.relay.substr(colon + 1)));

  auto now_s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::vector<std::vector<std::pair<int, std::string>>> assignment(o.threads);
  for (int i = 0; i < o.rooms * 2; ++i) {
    std::string uid = "load-" + std::to_string(i);
    // Players 2k and 2k+1 share room k but go to neighbouring workers: with 4 threads, players 4
    // and 5 are in room 2 and on workers 0 and 1.
    assignment[i % o.threads].push_back(
        {i / 2, signer.sign({uid, uid + "@load.invalid", "Vorkan", now_s, now_s + 3600})});
  }
  // Held by pointer because the threads keep raw pointers to the workers, and because a copied
  // Worker would destroy the same ENet hosts twice.
  std::vector<std::unique_ptr<Worker>> workers;
  for (auto& a : assignment) workers.push_back(std::make_unique<Worker>(o, relay, std::move(a)));

  std::atomic<bool> measuring{false}, sending{false}, stop{false};
  std::vector<std::thread> threads;
  for (auto& w : workers) threads.emplace_back([&, w = w.get()] { w->Run(measuring, sending, stop); });

  // Everyone in a room and the opponent's object known, within two minutes;
  // a failed join ends the run instead of the wait.
  auto total = [&](auto count) {
    std::size_t n = 0;
    for (auto& w : workers) n += ((*w).*count)();
    return n;
  };
  auto deadline = Clock::now() + std::chrono::seconds(120);
  while (total(&Worker::Ready) + total(&Worker::Failed) < static_cast<std::size_t>(o.rooms) * 2 &&
         Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::size_t players_ready = total(&Worker::Ready);
  std::cerr << "ready: " << players_ready << " of " << o.rooms * 2 << " clients\n";
  std::size_t join_failures = 0;
  for (auto& w : workers)
    for (const auto& p : w->Players()) join_failures += p.join_failed;
  if (join_failures > 0) {
    stop = true;
    // The threads must be joined before main returns, as destroying a running std::thread ends the
    // program. Joining also lets LeaveAll() free the seats for the next run.
    for (auto& t : threads) t.join();
    std::cerr << "error: " << join_failures << " clients could not join their rooms\n";
    return 1;
  }
  for (auto& w : workers) w->StartClocks();
  sending = true;
  std::this_thread::sleep_for(std::chrono::seconds(1));  // warm-up
  double cpu_before = o.relay_pid ? CpuSeconds(o.relay_pid) : 0;
  auto start = Clock::now();
  measuring = true;
  std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
  measuring = false;
  // Taken from the clock because the sleep can overrun; the delivery rate and the CPU percentage
  // both divide by it.
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  double cpu_after = o.relay_pid ? CpuSeconds(o.relay_pid) : 0;
  // Sending stops before the workers do: they keep servicing their hosts during the pause, so late
  // RPCs are still counted and not reported as lost.
  sending = false;
  std::this_thread::sleep_for(std::chrono::seconds(2));  // in-flight reliable messages arrive
  stop = true;
  for (auto& t : threads) t.join();

  std::vector<std::uint32_t> all;
  std::uint64_t delivered = 0, sent_rpcs = 0, got_rpcs = 0, out_of_order = 0, disconnects = 0, refused = 0;
  // Per room: RPCs sent by both players and received by both, and whether a player dropped out.
  struct RoomTally {
    std::uint64_t sent = 0, received = 0;
    bool broken = false;
  };
  std::vector<RoomTally> tally(static_cast<std::size_t>(o.rooms));
  for (auto& w : workers) {
    disconnects += w->Disconnects();
    auto& s = w->GetStats();
    delivered += s.delivered;
    all.insert(all.end(), s.latencies_us.begin(), s.latencies_us.end());
    for (const auto& p : w->Players()) {
      sent_rpcs += p.rpc_sent;
      got_rpcs += p.rpc_received;
      out_of_order += p.rpc_out_of_order;
      auto& t = tally[static_cast<std::size_t>(p.room)];
      t.sent += p.rpc_sent;
      t.received += p.rpc_received;
      t.broken = t.broken || p.disconnected;
      refused += p.refused || !p.connected;  // refused a hello, or never let in at all
    }
  }
  // Reliable messages lost on connections that stayed up (a client that timed
  // out takes what was in flight to it along).
  std::uint64_t lost = 0;
  // Each RPC goes to the other player of the room, so the room's two totals match when nothing is
  // lost: 24 sent and 23 received make one lost. The comparison also keeps the unsigned
  // subtraction from wrapping.
  for (const auto& t : tally)
    if (!t.broken && t.sent > t.received) lost += t.sent - t.received;
  std::sort(all.begin(), all.end());
  // Needs the sorted list. It picks the element at q times the count, held to the last one: of
  // 1000 values, 0.5 takes index 500. Microseconds become milliseconds.
  auto pct = [&](double q) {
    if (all.empty()) return 0.0;
    return all[std::min(all.size() - 1, static_cast<std::size_t>(q * static_cast<double>(all.size())))] / 1000.0;
  };
  char line[512];
  if (o.relay_pid) {
    // 100 percent is one fully used core, so 15 CPU seconds in 10 elapsed seconds print as 150.
    std::snprintf(line, sizeof line, "relay: cpu_percent=%.0f rss_mb=%.1f", 100 * (cpu_after - cpu_before) / elapsed,
                  RssKb(o.relay_pid) / 1024.0);
    std::cout << line << "\n";
  }
  std::cout << "clients ready=" << players_ready << " rpcs sent=" << sent_rpcs << " received=" << got_rpcs
            << " out_of_order=" << out_of_order << " disconnects=" << disconnects << "\n";
  std::snprintf(line, sizeof line,
                "load: rooms=%d delivered_per_s=%.0f p50_ms=%.2f p99_ms=%.2f p999_ms=%.2f lost=%llu refused=%llu",
                o.rooms, delivered / elapsed, pct(0.5), pct(0.99), pct(0.999), static_cast<unsigned long long>(lost),
                static_cast<unsigned long long>(refused));
  std::cout << line << std::endl;
  return 0;
}
