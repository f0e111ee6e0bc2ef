/*
 * Keeps the registered scenes in a list whose positions are their build indexes and notes which
 * one to load; World carries the load out later. A newer request replaces one still pending.
 */
#include "platform/engine/scenes.h"

namespace engine {

int Scenes::Register(std::string name, SceneBuilder builder) {
  scenes_.push_back({std::move(name), std::move(builder)});
  return static_cast<int>(scenes_.size()) - 1;
}

int Scenes::IndexOf(const std::string& name) const {
  // With duplicate names the scene registered first wins.
  for (std::size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].name == name) return static_cast<int>(i);
  return -1;
}

bool Scenes::Load(const std::string& name) {
  int index = IndexOf(name);
  if (index < 0) return false;
  pending_ = index;
  return true;
}

bool Scenes::Load(int build_index) {
  if (build_index < 0 || build_index >= static_cast<int>(scenes_.size())) return false;
  pending_ = build_index;
  return true;
}

}  // namespace engine
