#pragma once
// Values worked out from what a frame draws (a text's layout, a field's
// shaped text), kept while later frames still draw them: an entry no frame
// asked for since the last Sweep() is dropped there.

#include <functional>
#include <map>

namespace window {

template <class Key, class Value>
class FrameCache {
 public:
  // The value for `key` (anything Key compares with and is made from),
  // made by `make()` when no frame since the last sweep kept it.
  template <class Lookup, class Make>
  const Value& Get(const Lookup& key, Make&& make) {
    auto it = entries_.find(key);
    if (it == entries_.end()) it = entries_.emplace(Key(key), Entry{make(), false}).first;
    it->second.used = true;
    return it->second.value;
  }
  // Drops what was not asked for since the last sweep (call once a frame).
  void Sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (!it->second.used) {
        it = entries_.erase(it);
      } else {
        it->second.used = false;
        ++it;
      }
    }
  }
  std::size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    Value value;
    bool used;
  };
  std::map<Key, Entry, std::less<>> entries_;
};

}  // namespace window
