#pragma once
// Connection: the registration of one listener: a listener on an Event, or
// a completion handed to a service as a ConnectedCall. Dropping a Connection
// leaves the listener in place (it lives as long as the event, or the call);
// Disconnect() removes it. ScopedConnection disconnects when it goes, so a
// component that keeps one (Component::Keep) ends its listeners with itself.

#include <atomic>
#include <memory>
#include <utility>

namespace engine {

class Connection {
 public:
  Connection() = default;
  explicit Connection(std::weak_ptr<std::atomic<bool>> connected) : connected_(std::move(connected)) {}

  // Removes the listener; nothing once it is gone or the event is.
  void Disconnect() {
    if (auto flag = connected_.lock()) *flag = false;
    connected_.reset();
  }
  // The listener is still called when its event is invoked.
  bool Connected() const {
    auto flag = connected_.lock();
    return flag && *flag;
  }

 private:
  std::weak_ptr<std::atomic<bool>> connected_;  // shared with the listener's ConnectedCall
};

// ConnectedCall<F>: `fn` as a listener its Connection switches off: calling
// it does nothing once disconnected. Copies share the one switch, which may
// be read on any thread. An Event holds each of its listeners this way.
template <class F>
class ConnectedCall {
 public:
  explicit ConnectedCall(F fn) : fn_(std::move(fn)) {}

  Connection GetConnection() const { return Connection(connected_); }
  bool IsConnected() const { return *connected_; }

  template <class... Args>
  void operator()(Args&&... args) {
    if (*connected_) fn_(std::forward<Args>(args)...);
  }

 private:
  std::shared_ptr<std::atomic<bool>> connected_ = std::make_shared<std::atomic<bool>>(true);
  F fn_;
};

class ScopedConnection {
 public:
  ScopedConnection() = default;
  ScopedConnection(Connection connection) : connection_(std::move(connection)) {}
  ScopedConnection(ScopedConnection&& other) noexcept : connection_(std::exchange(other.connection_, {})) {}
  ScopedConnection& operator=(ScopedConnection&& other) noexcept {
    if (this != &other) {
      connection_.Disconnect();
      connection_ = std::exchange(other.connection_, {});
    }
    return *this;
  }
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;
  ~ScopedConnection() { connection_.Disconnect(); }

  bool Connected() const { return connection_.Connected(); }

 private:
  Connection connection_;
};

}  // namespace engine
