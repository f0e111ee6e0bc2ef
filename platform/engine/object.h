#pragma once
// Obj: a non-owning handle to a scene object. It reads as empty once the
// object is destroyed; every other use of an empty handle throws MissingObject.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ids.h"
#include "platform/engine/math.h"

namespace engine {

class World;
class Component;
template <class T>
class Ref;

class Obj {
 public:
  Obj() = default;
  Obj(World* world, ObjectId id) : world_(world), id_(id) {}

  // True while the object exists (also during the frame it is destroyed in).
  explicit operator bool() const;
  bool IsValid() const { return static_cast<bool>(*this); }
  friend bool operator==(const Obj& a, const Obj& b) { return a.id_ == b.id_ && (a.world_ == b.world_ || !a.id_.IsSet()); }
  ObjectId Id() const { return id_; }
  World& GetWorld() const;

  // Identity.
  const std::string& Name() const;
  void SetName(std::string name) const;
  const std::string& Tag() const;
  void SetTag(std::string tag) const;
  bool CompareTag(std::string_view tag) const { return Tag() == tag; }

  // Visibility: an object runs only while it and all its parents are shown.
  bool IsShown() const;             // its own flag
  bool IsShownInHierarchy() const;  // its flag and every parent's
  void Show() const { SetShown(true); }
  void Hide() const { SetShown(false); }
  void SetShown(bool shown) const;

  // Hierarchy.
  Obj Parent() const;
  // Moves the object under `parent` (empty: to the root). Keeps the world
  // position when `keep_world` is true, else keeps the local values.
  void SetParent(Obj parent, bool keep_world = false) const;
  // Direct child named `name` (shown or not), empty when there is none.
  Obj Child(std::string_view name) const;
  std::vector<Obj> Children() const;

  // Transform, local to the parent.
  Vec3 LocalPosition() const;
  void SetLocalPosition(Vec3 p) const;
  Quat LocalRotation() const;
  void SetLocalRotation(Quat q) const;
  Vec3 LocalScale() const;
  void SetLocalScale(Vec3 s) const;
  // Transform in world space.
  Vec3 Position() const;
  void SetPosition(Vec3 p) const;
  Quat Rotation() const;
  void SetRotation(Quat q) const;
  Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetEulerAngles(Vec3 degrees) const { SetRotation(Quat::Euler(degrees)); }
  Vec3 Forward() const { return Rotation() * Vec3{0, 0, 1}; }
  Vec3 Right() const { return Rotation() * Vec3{1, 0, 0}; }
  Vec3 Up() const { return Rotation() * Vec3{0, 1, 0}; }
  // Moves by `delta` given in the object's own (rotated) axes.
  void Translate(Vec3 delta) const;
  // Moves by `delta` given in world axes.
  void TranslateWorld(Vec3 delta) const;
  // Rotates by Euler angles in degrees about the object's own axes.
  void Rotate(Vec3 degrees) const;
  // Turns the object so that its forward axis points at `target`.
  void LookAt(Vec3 target) const;
  // Converts a point from the object's local space to world space.
  Vec3 TransformPoint(Vec3 local) const;

  // Components.
  template <class T>
  Ref<T> AddComponent(std::function<void(T&)> setup = {}) const;
  template <class T>
  Ref<T> GetComponent() const;  // first component of type T, empty when none
  template <class T>
  T& Require() const;  // first component of type T; throws MissingObject when none
  template <class T>
  Ref<T> GetComponentInChildren() const;  // self first, then children depth-first
  std::vector<Component*> Components() const;

  // Keeps the object (and its children) across scene loads.
  void DontDestroyOnLoad() const;
  // Puts the object and its children on top of every widget made so far, for
  // the pointer as for drawing; children made later join it there.
  void BringToFront() const;
  // Destroys the object and its children at the end of the frame, or after
  // `delay_seconds` of game time.
  void Destroy(double delay_seconds = 0) const;

 private:
  World* world_ = nullptr;
  ObjectId id_{};
};

}  // namespace engine
