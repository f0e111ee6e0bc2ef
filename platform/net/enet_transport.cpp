/*
 * Runs one relay connection on a worker thread. Open, Send and Close only queue commands under the
 * mutex; Run takes them in batches, carries them out, services the link and passes events to the
 * sink, so the sink is called on the worker thread. The link exists from an accepted Open until
 * Closed destroys it, and without one the worker sleeps.
 */
#include "platform/net/enet_transport.h"

#include <utility>

namespace net {
namespace {

// A graceful close that the relay does not answer in this time is forced.
constexpr auto kCloseTimeout = std::chrono::seconds(3);

}  // namespace

EnetTransport::EnetTransport(SettingsSource settings, unsigned peer_timeout_ms)
    : settings_(std::move(settings)), peer_timeout_ms_(peer_timeout_ms) {
  thread_ = std::thread([this] { Run(); });
}

EnetTransport::~EnetTransport() {
  {
    // Setting the flag under the mutex keeps the worker from missing the wake-up between testing
    // its condition and going to sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void EnetTransport::Open(const std::string& game_version) { Post({Command::kOpen, game_version, {}}); }
void EnetTransport::Send(const wire::Message& message) { Post({Command::kSend, {}, message}); }
void EnetTransport::Close() { Post({Command::kClose, {}, {}}); }

void EnetTransport::Post(Command command) {
  {
    std::lock_guard lock(mutex_);
    commands_.push_back(std::move(command));
  }
  wake_.notify_one();
}

void EnetTransport::Run() {
  std::vector<Command> commands;
  while (!stop_) {
    {
      // Without a connection the thread sleeps until it is asked for something.
      std::unique_lock lock(mutex_);
      if (!link_) wake_.wait(lock, [this] { return stop_ || !commands_.empty(); });
      // Taking the whole batch frees the mutex before any command runs, so callers posting
      // meanwhile do not wait for connection work.
      commands.swap(commands_);
    }
    for (auto& c : commands) Execute(c);
    commands.clear();
    if (!link_) continue;
    link_->Service(2, [this](RelayLink::Event& e) {
      switch (e.type) {
        case RelayLink::Event::kConnected:
          link_->Send(wire::Hello{current_.id_token, current_.app_id, version_});
          break;
        case RelayLink::Event::kMessage:
          // The text is kept until the link goes down, where it becomes the closing reason and
          // stops the end from counting as a lost connection.
          if (auto* refused = std::get_if<wire::Refused>(&e.message)) refusal_ = refused->message;
          if (sink_) sink_(TransportEvent{TransportEvent::kMessage, std::move(e.message), {}});
          break;
        case RelayLink::Event::kDisconnected: break;
      }
    });
    if (link_) {
      // ENet's counters of this link, added up across the links of a session.
      const std::uint64_t sent = link_->SentBytes(), received = link_->ReceivedBytes();
      // Adds only the growth since the last pass: link totals of 100 and then 250 add 100 and then
      // 150.
      sent_bytes_ += sent - std::exchange(link_sent_, sent);
      received_bytes_ += received - std::exchange(link_received_, received);
    }
    if (link_ && !link_->IsBusy()) {
      bool lost = !closing_ && refusal_.empty();
      Closed(closing_ ? "closed" : lost ? "the relay stopped answering" : "refused: " + refusal_, lost);
    } else if (closing_ && std::chrono::steady_clock::now() > close_deadline_) {
      // The relay did not finish the graceful close before the deadline, so the link is dropped
      // and the close reported here.
      link_->DisconnectNow();
      Closed("closed");
    }
  }
  if (link_) link_->DisconnectNow();
}

void EnetTransport::Execute(Command& command) {
  switch (command.type) {
    case Command::kOpen: {
      // An Open during a live link is ignored without an event.
      if (link_) return;
      std::string problem;
      auto settings = settings_ ? settings_(command.version, problem) : std::nullopt;
      if (!settings) return Closed(problem.empty() ? "no relay settings" : problem);
      // A hello the relay could only refuse is not sent.
      if (settings->id_token.empty()) return Closed("no signed-in player: the ID token is empty");
      if (settings->id_token.size() > wire::kMaxTokenBytes)
        return Closed("the ID token is too long (" + std::to_string(settings->id_token.size()) + " bytes, at most " +
                      std::to_string(wire::kMaxTokenBytes) + ")");
      current_ = *settings;
      version_ = command.version;
      refusal_.clear();
      closing_ = false;
      link_.emplace(peer_timeout_ms_);
      // A new link counts from zero, so the previous readings must restart too, or the unsigned
      // differences would wrap.
      link_sent_ = link_received_ = 0;
      if (!link_->Connect(current_.address)) Closed("the relay address does not resolve: " + current_.address.host);
      return;
    }
    case Command::kSend:
      if (link_ && !closing_) link_->Send(command.message);
      return;
    case Command::kClose:
      // A repeated Close returns here and does not extend the deadline.
      if (!link_ || closing_) return;
      closing_ = true;
      close_deadline_ = std::chrono::steady_clock::now() + kCloseTimeout;
      // Either way the link object stays, and Run reports the close once the link is no longer
      // busy or the deadline passes.
      if (link_->IsConnected())
        link_->Disconnect();
      else
        link_->DisconnectNow();
      return;
  }
}

// Destroys the link before telling the sink. It must not be called from the Service callback,
// which runs inside that link.
void EnetTransport::Closed(std::string reason, bool lost) {
  link_.reset();
  closing_ = false;
  if (sink_) sink_(TransportEvent{TransportEvent::kClosed, {}, std::move(reason), lost});
}

}  // namespace net
