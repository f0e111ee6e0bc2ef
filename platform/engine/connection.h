#pragma once
// Connection: the registration of one listener on an Event. Dropping a
// Connection leaves the listener in place (it lives as long as the event);
// Disconnect() removes it. ScopedConnection disconnects when it goes, so a
// component that keeps one (Component::Keep) ends its listeners with itself.

#include <memory>
#include <utility>

namespace engine {

class Connection {
 public:
  Connection() = default;
  explicit Connection(std::weak_ptr<bool> connected) : connected_(std::move(connected)) {}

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
  std::weak_ptr<bool> connected_;  // shared with the event's record of the listener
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
