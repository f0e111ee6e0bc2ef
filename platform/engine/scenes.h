#pragma once
// Scenes and templates. A scene is registered by name and gets the next build
// index; its builder makes the scene's objects. A template is a builder of
// one object tree that can be spawned many times.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/object.h"

namespace engine {

class World;

using SceneBuilder = std::function<void(World&)>;

struct Template {
  std::string name;
  std::function<Obj(World&)> build;  // returns the root of the new tree
  explicit operator bool() const { return static_cast<bool>(build); }
};

class Scenes {
 public:
  // Registers a scene under `name`; returns its build index.
  int Register(std::string name, SceneBuilder builder);
  // Queues a load of the named scene (replaces the current one at the end of
  // the frame). False when no such scene is registered.
  bool Load(const std::string& name);
  bool Load(int build_index);
  const std::string& ActiveName() const { return active_name_; }
  int ActiveIndex() const { return active_index_; }
  int IndexOf(const std::string& name) const;
  std::size_t Count() const { return scenes_.size(); }
  bool LoadPending() const { return pending_.has_value(); }

 private:
  friend class World;
  struct Entry {
    std::string name;
    SceneBuilder builder;
  };
  std::vector<Entry> scenes_;
  std::optional<int> pending_;
  std::string active_name_;
  int active_index_ = -1;
};

}  // namespace engine
