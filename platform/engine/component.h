#pragma once
// Component: the base of every script component. The engine calls the
// virtual moments below in creation order; each line is the guarantee.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/connection.h"
#include "platform/engine/ids.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace engine {

class World;
struct PointerEvent;
class Log;
struct Time;
class Random;

// Identifies a started routine or timed call, for stopping it.
using RoutineId = std::uint64_t;

// The frame moments of a component, as bits: the world calls a component
// only at the moments its class overrides (found when it is added).
enum FrameCall : std::uint8_t {
  kFirstFrameCall = 1,
  kFrameCall = 2,
  kPhysicsStepCall = 4,
  kLateFrameCall = 8,
};

class Component;
// The frame moments class T overrides (T or a base between it and Component).
template <class T>
constexpr std::uint8_t FrameCallsOf();

class Component {
 public:
  virtual ~Component() = default;

  // Once, when the component is first on a shown object; fields are set, other
  // components of the same scene may not have been created yet.
  virtual void OnCreate() {}
  // Each time the component becomes enabled on a shown object (after OnCreate).
  virtual void OnEnable() {}
  // Once, before its first OnFrame, in the first frame it is enabled and shown.
  virtual void OnFirstFrame() {}
  // Every frame while enabled and shown.
  virtual void OnFrame() {}
  // Every physics step (0.02 s of game time) while enabled and shown.
  virtual void OnPhysicsStep() {}
  // Every frame after routines, while enabled and shown.
  virtual void OnLateFrame() {}
  // A volume of this object began touching a volume of `other` (while enabled and shown).
  virtual void OnTriggerEnter(Obj /*other*/) {}
  // A volume of this object stopped touching a volume of `other`.
  virtual void OnTriggerLeave(Obj /*other*/) {}
  // The pointer went down / up / moved on this object's widget.
  virtual void OnPointerDown(PointerEvent& /*event*/) {}
  virtual void OnPointerUp(PointerEvent& /*event*/) {}
  virtual void OnDrag(PointerEvent& /*event*/) {}
  // Each time the component stops running: disabled, hidden or destroyed.
  virtual void OnDisable() {}
  // Once, when the component or its object is destroyed.
  virtual void OnDestroy() {}

  // The object this component sits on.
  Obj Object() const { return Obj(world_, object_); }
  World& GetWorld() const { return *world_; }
  ComponentId Id() const { return id_; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, created and on an object shown in its hierarchy.
  bool IsRunning() const;
  // The class name, for log lines.
  std::string TypeName() const;

  // Starts a routine owned by this component; it runs at once to its first wait.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  // Ends every routine of this component (timed calls go on).
  void StopAllRoutines();
  // Calls `fn` once after `delay` seconds of game time. Goes on while hidden.
  RoutineId Invoke(std::function<void()> fn, double delay);
  // Calls `fn` after `delay`, then every `interval` seconds of game time, while
  // the object lives (hidden included) until cancelled.
  RoutineId InvokeRepeating(std::function<void()> fn, double delay, double interval);
  void CancelInvoke(RoutineId id);
  void CancelAllInvokes();

  // Keeps a listener's connection as long as this component lives: the
  // listener ends when the component is destroyed.
  void Keep(Connection connection) {
    std::erase_if(kept_, [](const ScopedConnection& kept) { return !kept.Connected(); });
    kept_.emplace_back(std::move(connection));
  }
  // The same for a completion handed to a service (a task continuation, a
  // network's callback): returns `fn` as a call that does nothing once this
  // component is destroyed, so `fn` may use the component without checking.
  template <class F>
    requires(!std::is_convertible_v<F, Connection>)
  ConnectedCall<F> Keep(F fn) {
    ConnectedCall<F> call(std::move(fn));
    Keep(call.GetConnection());
    return call;
  }
  // The connections this component holds; ended ones are let go at the next Keep.
  std::size_t KeptCount() const { return kept_.size(); }

  // Shortcuts to the world's services.
  Log& GetLog() const;
  const Time& GetTime() const;
  Random& GetRandom() const;

 private:
  friend class World;
  World* world_ = nullptr;
  ObjectId object_{};
  ComponentId id_{};
  std::uint64_t order_ = 0;  // creation sequence
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool active_ = false;  // OnEnable has run without a matching OnDisable
  bool destroyed_ = false;
  std::uint8_t frame_calls_ = 0;  // FrameCall bits, set when the component is added
  std::vector<ScopedConnection> kept_;  // listeners that end with this component
};

template <class T>
constexpr std::uint8_t FrameCallsOf() {
  using Moment = void (Component::*)();
  std::uint8_t calls = 0;
  if (!std::is_same_v<decltype(&T::OnFirstFrame), Moment>) calls |= kFirstFrameCall;
  if (!std::is_same_v<decltype(&T::OnFrame), Moment>) calls |= kFrameCall;
  if (!std::is_same_v<decltype(&T::OnPhysicsStep), Moment>) calls |= kPhysicsStepCall;
  if (!std::is_same_v<decltype(&T::OnLateFrame), Moment>) calls |= kLateFrameCall;
  return calls;
}

// Ref<T>: a non-owning handle to a component. Reads as empty once destroyed;
// `->` on an empty Ref throws MissingObject.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // From a live component (of type T or derived).
  Ref(T* component);
  Ref(T& component) : Ref(&component) {}
  template <class U>
    requires std::is_base_of_v<T, U>
  Ref(const Ref<U>& other) : world_(other.world_), id_(other.id_) {}

  explicit operator bool() const { return Get() != nullptr; }
  // The component, or nullptr once destroyed.
  T* Get() const;
  T* operator->() const { return &Require(); }
  T& operator*() const { return Require(); }
  T& Require() const {
    T* p = Get();
    if (!p) throw MissingObject(std::string("missing component"));
    return *p;
  }
  Obj Object() const { return Require().Object(); }
  ComponentId Id() const { return id_; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }

 private:
  template <class>
  friend class Ref;
  World* world_ = nullptr;
  ComponentId id_{};
};

}  // namespace engine
