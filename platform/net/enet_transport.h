#pragma once
// The real relay transport: a RelayLink on a network thread of its own.
// Calls from the main thread are queued to that thread; its events go to the
// sink from that thread.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/relay_link.h"
#include "platform/net/relay_transport.h"

namespace net {

// Where the relay is and who this player is, looked up at each connect.
struct ConnectSettings {
  RelayAddress address;
  std::string id_token;
  std::string app_id = "vorkan";
};
// Called on the network thread with the game version the connection is for;
// nullopt (with `problem` set) when there is no relay to connect to or no
// signed-in player.
using SettingsSource =
    std::function<std::optional<ConnectSettings>(const std::string& game_version, std::string& problem)>;

class EnetTransport final : public RelayTransport {
 public:
  explicit EnetTransport(SettingsSource settings, unsigned peer_timeout_ms = 3000);
  // Closes at once and ends the thread.
  ~EnetTransport() override;

  void SetSink(Sink sink) override { sink_ = std::move(sink); }
  void Open(const std::string& game_version) override;
  void Send(const wire::Message& message) override;
  void Close() override;
  TransportTraffic Traffic() const override { return {sent_bytes_.load(), received_bytes_.load()}; }

 private:
  struct Command {
    enum Type { kOpen, kSend, kClose } type;
    std::string version;
    wire::Message message;
  };
  void Post(Command command);
  void Run();
  void Execute(Command& command);
  // `lost`: the link dropped (the relay keeps the seat for a while).
  void Closed(std::string reason, bool lost = false);

  SettingsSource settings_;
  Sink sink_;
  unsigned peer_timeout_ms_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Command> commands_;
  std::atomic<bool> stop_{false};
  // The links' counters, those of links already closed included.
  std::atomic<std::uint64_t> sent_bytes_{0}, received_bytes_{0};
  std::uint64_t link_sent_ = 0, link_received_ = 0;  // the current link's counters, last read  // set under mutex_, so that the wait cannot miss it
  // Network thread only:
  std::optional<RelayLink> link_;
  ConnectSettings current_;
  std::string version_;
  std::string refusal_;
  bool closing_ = false;
  std::chrono::steady_clock::time_point close_deadline_{};
  std::thread thread_;
};

}  // namespace net
