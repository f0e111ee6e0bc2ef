#pragma once
// Plain-value identities of scene objects and components: a slot index and a
// generation. Generation 0 is never used, so a default id is always empty.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace engine {

struct ObjectId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  bool IsSet() const { return generation != 0; }
  friend bool operator==(ObjectId, ObjectId) = default;
  friend auto operator<=>(ObjectId, ObjectId) = default;
};

struct ComponentId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  bool IsSet() const { return generation != 0; }
  friend bool operator==(ComponentId, ComponentId) = default;
  friend auto operator<=>(ComponentId, ComponentId) = default;
};

// Thrown when a handle to a destroyed or never-set object or component is used.
class MissingObject : public std::runtime_error {
 public:
  explicit MissingObject(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace engine
