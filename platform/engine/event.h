#pragma once
// Event<Args...>: listeners bound in the scene (button clicks, field edits).
// AddListener returns the listener's Connection. A listener that belongs to
// a component is kept by it (`owner.Keep(event.AddListener(...))`) and ends
// when the component is destroyed; one whose connection is dropped lives as
// long as the event (the widget it listens to).

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/connection.h"

namespace engine {

template <class... Args>
class Event {
 public:
  Connection AddListener(std::function<void(Args...)> fn) {
    listeners_.emplace_back(std::move(fn));
    return listeners_.back().GetConnection();
  }
  void RemoveAllListeners() { listeners_.clear(); }
  // The listeners still connected.
  std::size_t ListenerCount() const {
    std::size_t n = 0;
    for (const Listener& l : listeners_) n += l.IsConnected() ? 1 : 0;
    return n;
  }

  // Calls every connected listener in the order they were added; a listener
  // disconnected during the call (by another listener) is skipped.
  void Invoke(Args... args) {
    auto copy = listeners_;  // listeners may change the list
    for (auto& l : copy) l(args...);
    std::erase_if(listeners_, [](const Listener& l) { return !l.IsConnected(); });
  }

 private:
  using Listener = ConnectedCall<std::function<void(Args...)>>;
  std::vector<Listener> listeners_;
};

}  // namespace engine
