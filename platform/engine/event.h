#pragma once
// Event<Args...>: listeners bound in the scene (button clicks, field edits).
// A listener added for a component is dropped once that component is gone.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/component.h"

namespace engine {

template <class... Args>
class Event {
 public:
  // Adds a listener that lives as long as the event.
  void AddListener(std::function<void(Args...)> fn) { listeners_.push_back({{}, false, std::move(fn)}); }
  // Adds a listener scoped to `owner`: it stops being called once `owner` is destroyed.
  void AddListener(const Component& owner, std::function<void(Args...)> fn) {
    listeners_.push_back({owner.Lifetime(), true, std::move(fn)});
  }
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t ListenerCount() const { return listeners_.size(); }

  // Calls every live listener in the order they were added.
  void Invoke(Args... args) {
    auto copy = listeners_;  // listeners may change the list
    for (auto& l : copy) {
      if (l.scoped && l.owner.expired()) continue;
      l.fn(args...);
    }
    std::erase_if(listeners_, [](const Listener& l) { return l.scoped && l.owner.expired(); });
  }

 private:
  struct Listener {
    std::weak_ptr<int> owner;
    bool scoped;
    std::function<void(Args...)> fn;
  };
  std::vector<Listener> listeners_;
};

}  // namespace engine
