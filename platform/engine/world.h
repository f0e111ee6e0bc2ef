#pragma once
// World: the scene objects, their components and the frame loop.
//
// A frame, in order: physics steps of 0.02 s of game time (none at time
// scale 0), each followed by contact detection -> queued main-thread work ->
// first-frame calls, then every-frame calls -> routines whose wait ended ->
// late calls -> render -> end-of-frame routines -> destructions -> a pending
// scene load. Spawns, destructions and scene loads never change the tree
// while a pass walks it: destructions wait for the end of the frame.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/device.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/object.h"
#include "platform/engine/physics.h"
#include "platform/engine/presentation.h"
#include "platform/engine/random.h"
#include "platform/engine/scenes.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/services.h"
#include "platform/engine/settings.h"
#include "platform/engine/time.h"

namespace engine {

struct WorldOptions {
  std::uint64_t seed = 1;
  std::filesystem::path data_folder{};  // empty: settings kept in memory only
  bool echo_log = false;
};

class World {
 public:
  explicit World(WorldOptions options = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- objects ---
  // Makes a shown object (under `parent` when given).
  Obj CreateObject(std::string name, Obj parent = {});
  // The first shown object named `name`, empty when none.
  Obj Find(std::string_view name) const;
  // The tag every object starts with.
  static constexpr std::string_view kUntagged = "Untagged";
  // The first shown object tagged `tag`, and all of them, in creation order.
  // Both look only at the objects carrying the tag (all objects for the
  // default tag, which most of them carry).
  Obj FindWithTag(std::string_view tag) const;
  std::vector<Obj> FindAllWithTag(std::string_view tag) const;
  // The first component of type T on a shown object, and all of them.
  template <class T>
  Ref<T> FindComponent() const;
  template <class T>
  std::vector<Ref<T>> FindComponents() const;
  // Calls `fn(T&)` for each component FindComponents would list, in the same
  // order, without building the list (components added meanwhile wait for
  // the next walk): the walk a frame's drawing and mixing make.
  template <class T, class F>
  void ForEachComponent(F&& fn) const;
  // Builds a copy of `tmpl` placed at `position` with `rotation` in world
  // space (under `parent` when given).
  Obj Spawn(const Template& tmpl, Vec3 position, Quat rotation = {}, Obj parent = {});
  // Builds a copy of `tmpl` under `parent`, keeping the template's local placement.
  Obj SpawnUnder(const Template& tmpl, Obj parent);
  // Destroys `object` at the end of this frame (or `delay` s of game time later).
  void Destroy(Obj object, double delay = 0);
  // Destroys one component at the end of this frame.
  void DestroyComponent(Component& component);
  std::size_t ObjectCount() const { return live_objects_; }
  std::size_t ComponentCount() const { return ordered_.size(); }

  // Defers creation calls while a scene or template is being built, so the
  // builder can set fields first; creation runs when the outermost scope ends.
  class Construction {
   public:
    explicit Construction(World& w);
    ~Construction();
    Construction(const Construction&) = delete;
    Construction& operator=(const Construction&) = delete;

   private:
    World& world_;
  };

  // --- the frame loop ---
  // Advances one frame of `real_seconds` real time.
  void Step(double real_seconds);
  // Steps at `fps` frames per second for `seconds` of real time.
  void Run(double seconds, double fps = 60);
  // Steps at `fps` until `done` holds (checked after each frame) or
  // `max_seconds` of real time pass; true when `done` held.
  bool RunUntil(const std::function<bool()>& done, double max_seconds, double fps = 60);
  // Called in the render slot of each frame (a window draws here).
  void SetRenderer(std::function<void(World&)> render) { renderer_ = std::move(render); }

  // --- services ---
  Time& GetTime() { return time_; }
  const Time& GetTime() const { return time_; }
  void SetTimeScale(double scale) { time_.scale = scale < 0 ? 0 : scale; }
  double TimeScale() const { return time_.scale; }
  Log& GetLog() { return log_; }
  Random& GetRandom() { return random_; }
  Settings& GetSettings() { return *settings_; }
  Device& GetDevice() { return device_; }
  const Device& GetDevice() const { return device_; }
  Scenes& GetScenes() { return scenes_; }
  Physics& GetPhysics() { return physics_; }
  const Physics& GetPhysics() const { return physics_; }
  Input& GetInput() { return input_; }
  const Input& GetInput() const { return input_; }
  Audio& GetAudio() { return audio_; }
  RenderSettings& GetRender() { return render_; }
  Services& GetServices() { return services_; }
  Scheduler& GetScheduler() { return scheduler_; }
  // The queue of work for the main thread (safe from any thread).
  tasks::Executor& MainThread() { return *main_thread_; }

  // Runs `fn` as a callback of `component`: an exception is logged and the frame goes on.
  template <class F>
  void SafeCall(Component* component, const char* moment, F&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      LogCallbackError(component, moment, e.what());
    } catch (...) {
      LogCallbackError(component, moment, "unknown error");
    }
  }
  void LogCallbackError(Component* component, const char* moment, const char* what);

  // --- queries on object ids ---
  // Position, rotation and scale in world space, in one walk up the parents.
  struct Pose {
    Vec3 position{};
    Quat rotation{};
    Vec3 scale{1, 1, 1};
    Vec3 TransformPoint(Vec3 local) const { return position + rotation * Vec3::Scale(scale, local); }
  };
  Pose WorldPose(ObjectId id) const;
  bool IsAncestor(ObjectId ancestor, ObjectId of) const;
  // The live component with `id`, nullptr once it is destroyed.
  Component* FindComponentById(ComponentId id) const;
  // The creation sequence of the object (later objects, higher numbers).
  std::uint64_t ObjectOrder(ObjectId id) const;
  // Which of two widgets lies on top: raised objects over the rest, the last
  // raised over earlier ones, and otherwise the one made last.
  std::pair<std::uint64_t, std::uint64_t> StackingOrder(ObjectId id) const;

  // What the world keeps of one object; only the engine reaches it.
  struct ObjectData {
    std::uint32_t generation = 0;
    bool alive = false;
    std::string name;
    std::string tag{kUntagged};  // changed only through SetTag, which keeps the tag index
    bool shown = true;
    bool shown_in_hierarchy = true;
    bool survive = false;
    bool destroy_pending = false;
    std::uint64_t raised = 0;  // when it was last brought to the front (0: never)
    ObjectId parent{};
    std::vector<ObjectId> children;
    Vec3 position{};
    Quat rotation{};
    Vec3 scale{1, 1, 1};
    std::vector<ComponentId> components;
    std::uint64_t order = 0;
  };

 private:
  // --- the storage, reached through the handles (Obj, Ref, Component) and
  // the engine's own parts ---
  friend class Obj;
  friend class Physics;
  friend class Scheduler;
  friend class Component;
  template <class>
  friend class Ref;
  ObjectData* FindData(ObjectId id);
  const ObjectData* FindData(ObjectId id) const;
  ObjectData& Data(ObjectId id);  // throws MissingObject
  const ObjectData& Data(ObjectId id) const;
  Component* AttachComponent(ObjectId object, std::unique_ptr<Component> component,
                             const std::function<void(Component&)>& setup, bool is_volume,
                             std::uint8_t frame_calls);
  void SetShown(ObjectId id, bool shown);
  void SetTag(ObjectId id, std::string tag);
  void SetParent(ObjectId id, ObjectId parent, bool keep_world);
  Vec3 WorldPosition(ObjectId id) const;
  Quat WorldRotation(ObjectId id) const;
  Vec3 WorldScale(ObjectId id) const;
  void SetComponentEnabled(Component& c, bool enabled);
  void BringToFront(ObjectId id);


  struct ComponentSlot {
    std::uint32_t generation = 0;
    std::unique_ptr<Component> component;
  };

  void RefreshShown(ObjectId id, bool parent_shown);
  void Activate(Component& c);
  void Deactivate(Component& c);
  void CreateIfReady(Component& c);
  void FlushConstruction();
  void RunPhysicsSteps();
  void RunStarts();
  // Calls `moment` (the FrameCall bit `call`, named `name` in error lines) of
  // every started, running component that overrides it, in creation order;
  // components added during the pass wait for the next one.
  void CallEach(FrameCall call, const char* name, void (Component::*moment)());
  void ProcessDestructions();
  void DestroyNow(ObjectId id);
  void DestroyComponentNow(Component& c);
  void LoadPendingScene();
  void CollectSubtree(ObjectId id, std::vector<ObjectId>& out) const;
  void AddToTagIndex(const ObjectData& d, ObjectId id);
  void RemoveFromTagIndex(const ObjectData& d, ObjectId id);

  // An object in the tag index; `order` is its creation order, which never changes.
  struct Tagged {
    std::uint64_t order;
    ObjectId id;
  };

  WorldOptions options_;
  Time time_;
  Log log_;
  Random random_;
  std::unique_ptr<Settings> settings_;
  Device device_;
  Scenes scenes_;
  Physics physics_;
  Input input_;
  Audio audio_;
  RenderSettings render_;
  Services services_;
  std::shared_ptr<MainThreadQueue> main_thread_;
  std::function<void(World&)> renderer_;

  std::deque<ObjectData> objects_;  // a deque: references stay valid while callbacks add objects
  std::vector<std::uint32_t> free_objects_;
  std::size_t live_objects_ = 0;
  std::uint64_t next_order_ = 1;
  std::uint64_t next_raise_ = 1;
  // Tag -> the live objects carrying it, in creation order. The default tag
  // is left out: nearly every object has it, so asking for it walks them all.
  std::map<std::string, std::vector<Tagged>, std::less<>> tagged_;
  std::deque<ComponentSlot> components_;
  std::vector<std::uint32_t> free_components_;
  std::vector<Component*> ordered_;  // creation order
  std::vector<ObjectId> pending_destroy_;
  std::vector<ComponentId> pending_component_destroy_;
  int construction_depth_ = 0;
  double physics_time_ = 0;  // game time the physics steps have reached
  std::vector<ComponentId> pending_creation_;
  bool has_dead_components_ = false;
  Scheduler scheduler_;  // last: its destructor may touch components
};

// Runs `block` as a guarded block: the first error thrown inside it ends it
// silently, whatever the error is -- every exception derived from
// std::exception is swallowed here, not only a missing object, so a block
// holds only steps whose failure the component accepts. True when the block
// ran to the end. This is the game's one way of letting an expected failure
// end a step (a reference the scene did not set, a service that cannot start
// a call); errors it does not guard reach the engine, which logs them.
bool Guarded(const std::function<void()>& block);

// ---- template definitions ----

template <class T>
Ref<T> Obj::AddComponent(std::function<void(T&)> setup) const {
  static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
  World& w = GetWorld();
  auto ptr = std::make_unique<T>();
  Component* c = w.AttachComponent(
      id_, std::move(ptr),
      [&](Component& base) {
        if (setup) setup(static_cast<T&>(base));
      },
      std::is_base_of_v<Volume, T>, FrameCallsOf<T>());
  return Ref<T>(static_cast<T*>(c));
}

template <class T>
Ref<T> Obj::GetComponent() const {
  const auto& d = GetWorld().Data(id_);
  for (ComponentId cid : d.components) {
    Component* c = world_->FindComponentById(cid);
    if (auto t = dynamic_cast<T*>(c)) return Ref<T>(t);
  }
  return {};
}

template <class T>
T& Obj::Require() const {
  Ref<T> r = GetComponent<T>();
  if (!r) throw MissingObject("object \"" + Name() + "\" has no " + typeid(T).name());
  return *r.Get();
}

template <class T>
Ref<T> Obj::GetComponentInChildren() const {
  if (auto r = GetComponent<T>()) return r;
  for (const Obj& child : Children())
    if (auto r = child.GetComponentInChildren<T>()) return r;
  return {};
}

template <class T>
Ref<T>::Ref(T* component) {
  if (component) {
    world_ = &component->GetWorld();
    id_ = component->Id();
  }
}

template <class T>
T* Ref<T>::Get() const {
  if (!world_ || !id_.IsSet()) return nullptr;
  return static_cast<T*>(world_->FindComponentById(id_));
}

template <class T>
Ref<T> World::FindComponent() const {
  for (Component* c : ordered_) {
    if (!c || !c->IsRunning()) continue;
    if (auto t = dynamic_cast<T*>(c)) return Ref<T>(t);
  }
  return {};
}

template <class T>
std::vector<Ref<T>> World::FindComponents() const {
  std::vector<Ref<T>> out;
  ForEachComponent<T>([&out](T& t) { out.emplace_back(&t); });
  return out;
}

template <class T, class F>
void World::ForEachComponent(F&& fn) const {
  const std::size_t n = ordered_.size();
  for (std::size_t i = 0; i < n && i < ordered_.size(); ++i) {
    Component* c = ordered_[i];
    if (!c || !c->IsRunning()) continue;
    if (auto t = dynamic_cast<T*>(c)) fn(*t);
  }
}

}  // namespace engine
