#pragma once
// Trigger volumes and ray casts. Every volume is a trigger: when a volume
// that moves (or any volume, against one that moves) starts or stops
// overlapping another, both objects' components hear of it once per contact.
// Static volumes never test against each other. The broad phase sorts the
// volumes along z (the river's length) and sweeps.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace engine {

struct Bounds {
  Vec3 min, max;
  bool Overlaps(const Bounds& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
           max.z >= o.min.z;
  }
};

// A trigger volume on its object. Disabling the component switches it off.
class Volume : public Component {
 public:
  bool moving = false;  // set on volumes of objects that move (the boat, animals)
  Vec3 center{};        // offset in the object's local space

  virtual Bounds WorldBounds() const = 0;
  // Distance along the unit `direction` from `origin` to the volume's surface.
  virtual std::optional<float> RayDistance(Vec3 origin, Vec3 direction) const = 0;
  virtual bool ContainsPoint(Vec3 point) const = 0;
};

class BoxVolume : public Volume {
 public:
  Vec3 size{1, 1, 1};  // full extents in the object's local space
  Bounds WorldBounds() const override;
  std::optional<float> RayDistance(Vec3 origin, Vec3 direction) const override;
  bool ContainsPoint(Vec3 point) const override;
};

class SphereVolume : public Volume {
 public:
  float radius = 0.5f;
  Bounds WorldBounds() const override;
  std::optional<float> RayDistance(Vec3 origin, Vec3 direction) const override;
  bool ContainsPoint(Vec3 point) const override;

 private:
  float WorldRadius(Vec3 world_scale) const;
};

struct RayHit {
  Obj object;
  float distance = 0;
  Vec3 point{};
};

class World;

class Physics {
 public:
  explicit Physics(World& world) : world_(world) {}
  void Register(ComponentId volume) { volumes_.push_back(volume); }

  // Finds new and ended contacts and reports them (called after each physics step).
  void DetectContacts();
  // The nearest volume hit by a ray of at most `max_distance` (volumes that
  // contain the origin are not hit).
  std::optional<RayHit> Raycast(Vec3 origin, Vec3 direction, float max_distance) const;
  std::size_t ContactCount() const { return contacts_.size(); }

 private:
  struct Contact {
    ComponentId a, b;  // a < b
    friend bool operator==(const Contact&, const Contact&) = default;
    friend auto operator<=>(const Contact&, const Contact&) = default;
  };
  struct Candidate {
    Volume* volume;
    Bounds bounds;
  };
  void Report(const Contact& c, bool entered);
  void GatherLive(std::vector<Candidate>& out);

  World& world_;
  std::vector<ComponentId> volumes_;
  std::vector<Contact> contacts_;  // sorted
  std::vector<Candidate> scratch_;
  std::vector<Contact> found_;
};

}  // namespace engine
