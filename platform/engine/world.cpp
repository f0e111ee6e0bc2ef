/*
 * Owns the objects and components in reusable slots and drives the frame. An id pairs a slot index
 * with a generation, so an old id does not match what later takes its slot. Callbacks may hide,
 * destroy or create things, so the code around them works on copied lists and looks ids up again.
 * Destroy requests are queued, and ProcessDestructions carries them out near the end of Step,
 * before a queued scene is loaded. ordered_ holds the components in creation order for the
 * per-frame calls, and construction_depth_ holds back OnCreate until a tree is complete.
 */
#include "platform/engine/world.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Generation 0 is never given out: 0xFFFFFFFF is followed by 1.
std::uint32_t NextGeneration(std::uint32_t g) { return g + 1 == 0 ? 1 : g + 1; }

// The shown object made first among those `match` accepts, empty when none.
template <class Match>
Obj FirstShown(const World& world, const std::deque<World::ObjectData>& objects, Match match) {
  // Slots are reused, so a low index does not mean an older object; the creation order decides.
  const World::ObjectData* best = nullptr;
  std::uint32_t best_index = 0;
  for (std::uint32_t i = 0; i < objects.size(); ++i) {
    const auto& d = objects[i];
    if (d.alive && d.shown_in_hierarchy && match(d) && (!best || d.order < best->order)) {
      best = &d;
      best_index = i;
    }
  }
  return best ? Obj(const_cast<World*>(&world), ObjectId{best_index, best->generation}) : Obj();
}

}  // namespace

// Only exceptions derived from std::exception become false; others pass through to the caller.
bool Guarded(const std::function<void()>& block) {
  try {
    block();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

World::World(WorldOptions options)
    : options_(std::move(options)),
      random_(options_.seed),
      settings_(std::make_unique<Settings>(options_.data_folder, &log_)),
      physics_(*this),
      input_(*this),
      main_thread_(std::make_shared<MainThreadQueue>()),
      scheduler_(*this) {
  log_.SetEcho(options_.echo_log);
  device_.data_folder = options_.data_folder;
}

World::~World() {
  main_thread_->Close();
  // Destroy every object so that components hear OnDisable/OnDestroy.
  for (std::uint32_t i = 0; i < objects_.size(); ++i) {
    // Roots are enough, since DestroyNow takes the whole subtree with it.
    auto& d = objects_[i];
    if (d.alive && !d.parent.IsSet()) DestroyNow(ObjectId{i, d.generation});
  }
  // Comes after the destruction so that settings changed in OnDisable or OnDestroy are written
  // too.
  settings_->Save();
}

// ---------- objects ----------

World::ObjectData* World::FindData(ObjectId id) {
  if (!id.IsSet() || id.index >= objects_.size()) return nullptr;
  auto& d = objects_[id.index];
  return d.alive && d.generation == id.generation ? &d : nullptr;
}

const World::ObjectData* World::FindData(ObjectId id) const {
  return const_cast<World*>(this)->FindData(id);
}

World::ObjectData& World::Data(ObjectId id) {
  auto* d = FindData(id);
  if (!d) throw MissingObject("missing object");
  return *d;
}

const World::ObjectData& World::Data(ObjectId id) const { return const_cast<World*>(this)->Data(id); }

Obj World::CreateObject(std::string name, Obj parent) {
  std::uint32_t index;
  if (!free_objects_.empty()) {
    index = free_objects_.back();
    free_objects_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(objects_.size());
    objects_.emplace_back();
  }
  auto& d = objects_[index];
  // Read before the reset below, which would otherwise start the generation over and let old ids
  // match the new object.
  std::uint32_t gen = NextGeneration(d.generation);
  d = ObjectData{};
  d.generation = gen;
  d.alive = true;
  d.name = std::move(name);
  d.order = next_order_++;
  ++live_objects_;
  ObjectId id{index, gen};
  if (parent) {
    auto& p = Data(parent.Id());
    p.children.push_back(id);
    d.parent = parent.Id();
    d.shown_in_hierarchy = p.shown_in_hierarchy;
    d.raised = p.raised;
  }
  return Obj(this, id);
}

std::uint64_t World::ObjectOrder(ObjectId id) const { return Data(id).order; }

// Compared as a pair, the raise stamp comes first and creation order breaks ties: {2, 5} lies
// above {1, 9}.
std::pair<std::uint64_t, std::uint64_t> World::StackingOrder(ObjectId id) const {
  const ObjectData& d = Data(id);
  return {d.raised, d.order};
}

void World::BringToFront(ObjectId id) {
  // One stamp for the whole subtree: its members move up together and keep their creation order
  // among themselves.
  const std::uint64_t stamp = next_raise_++;
  std::vector<ObjectId> pending{id};
  while (!pending.empty()) {
    ObjectData& d = Data(pending.back());
    pending.pop_back();
    d.raised = stamp;
    pending.insert(pending.end(), d.children.begin(), d.children.end());
  }
}

Obj World::Find(std::string_view name) const {
  return FirstShown(*this, objects_, [name](const ObjectData& d) { return d.name == name; });
}

void World::SetTag(ObjectId id, std::string tag) {
  ObjectData& d = Data(id);
  if (d.tag == tag) return;
  // Must run before the tag changes, because the old tag is the key to the list the object sits
  // in.
  RemoveFromTagIndex(d, id);
  d.tag = std::move(tag);
  AddToTagIndex(d, id);
}

void World::AddToTagIndex(const ObjectData& d, ObjectId id) {
  if (d.tag == kUntagged) return;
  auto& list = tagged_.try_emplace(d.tag).first->second;
  // Objects are mostly tagged right after they are made: the newest goes last.
  if (list.empty() || list.back().order < d.order) {
    list.push_back({d.order, id});
    return;
  }
  // An older object tagged late goes to its place: order 5 put into 3, 8 gives 3, 5, 8. The
  // lookups depend on this sorting.
  auto at = std::lower_bound(list.begin(), list.end(), d.order,
                             [](const Tagged& t, std::uint64_t order) { return t.order < order; });
  list.insert(at, {d.order, id});
}

void World::RemoveFromTagIndex(const ObjectData& d, ObjectId id) {
  if (d.tag == kUntagged) return;
  auto found = tagged_.find(d.tag);
  if (found == tagged_.end()) return;
  auto& list = found->second;
  auto at = std::lower_bound(list.begin(), list.end(), d.order,
                             [](const Tagged& t, std::uint64_t order) { return t.order < order; });
  if (at != list.end() && at->id == id) list.erase(at);
  if (list.empty()) tagged_.erase(found);
}

std::vector<Obj> World::FindAllWithTag(std::string_view tag) const {
  std::vector<Obj> out;
  if (tag != kUntagged) {
    auto found = tagged_.find(tag);
    if (found == tagged_.end()) return out;
    out.reserve(found->second.size());
    // The list is already in creation order. Hidden objects stay in it and are left out here;
    // destroyed ones were taken out by DestroyNow.
    for (const Tagged& t : found->second)
      if (objects_[t.id.index].shown_in_hierarchy) out.emplace_back(const_cast<World*>(this), t.id);
    return out;
  }
  std::vector<std::pair<std::uint64_t, Obj>> found;
  for (std::uint32_t i = 0; i < objects_.size(); ++i) {
    const auto& d = objects_[i];
    if (d.alive && d.shown_in_hierarchy && d.tag == tag)
      found.emplace_back(d.order, Obj(const_cast<World*>(this), ObjectId{i, d.generation}));
  }
  std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
  out.reserve(found.size());
  for (auto& f : found) out.push_back(f.second);
  return out;
}

Obj World::FindWithTag(std::string_view tag) const {
  if (tag != kUntagged) {
    auto found = tagged_.find(tag);
    if (found == tagged_.end()) return {};
    for (const Tagged& t : found->second)
      if (objects_[t.id.index].shown_in_hierarchy) return Obj(const_cast<World*>(this), t.id);
    return {};
  }
  return FirstShown(*this, objects_, [tag](const ObjectData& d) { return d.tag == tag; });
}

bool World::IsAncestor(ObjectId ancestor, ObjectId of) const {
  const ObjectData* d = FindData(of);
  while (d && d->parent.IsSet()) {
    if (d->parent == ancestor) return true;
    d = FindData(d->parent);
  }
  return false;
}

void World::SetParent(ObjectId id, ObjectId parent, bool keep_world) {
  auto& d = Data(id);
  // Checked before anything changes. A cycle would make WorldPose and CollectSubtree recurse
  // without end.
  if (parent == id || (parent.IsSet() && IsAncestor(id, parent))) throw std::logic_error("parent cycle");
  const Pose world = WorldPose(id);
  if (d.parent.IsSet()) {
    if (auto* old = FindData(d.parent)) std::erase(old->children, id);
  }
  d.parent = parent;
  bool parent_shown = true;
  if (parent.IsSet()) {
    auto& p = Data(parent);
    p.children.push_back(id);
    parent_shown = p.shown_in_hierarchy;
  }
  if (keep_world) {
    const Pose p = parent.IsSet() ? WorldPose(parent) : Pose{};
    // Undoes the parent's position, rotation and scale in turn. With an unrotated parent at x 10
    // and scale 2, world x 16 becomes local (16 - 10) / 2 = 3, and world scale 4 becomes 2.
    Vec3 local = p.rotation.Inverse() * (world.position - p.position);
    d.position = {local.x / p.scale.x, local.y / p.scale.y, local.z / p.scale.z};
    d.rotation = (p.rotation.Inverse() * world.rotation).Normalized();
    d.scale = {world.scale.x / p.scale.x, world.scale.y / p.scale.y, world.scale.z / p.scale.z};
  }
  // The new parent may be hidden or shown where the old one was not, so lifecycle callbacks can
  // run from here.
  RefreshShown(id, parent_shown);
}

Vec3 World::WorldPosition(ObjectId id) const { return WorldPose(id).position; }

Quat World::WorldRotation(ObjectId id) const {
  const auto& d = Data(id);
  if (!d.parent.IsSet()) return d.rotation;
  return WorldRotation(d.parent) * d.rotation;
}

Vec3 World::WorldScale(ObjectId id) const {
  const auto& d = Data(id);
  if (!d.parent.IsSet()) return d.scale;
  return Vec3::Scale(WorldScale(d.parent), d.scale);
}

World::Pose World::WorldPose(ObjectId id) const {
  const auto& d = Data(id);
  if (!d.parent.IsSet()) return {d.position, d.rotation, d.scale};
  // Recurses to the root, so the cost grows with depth; one walk gives position, rotation and
  // scale together.
  Pose parent = WorldPose(d.parent);
  return {parent.TransformPoint(d.position), parent.rotation * d.rotation, Vec3::Scale(parent.scale, d.scale)};
}

void World::CollectSubtree(ObjectId id, std::vector<ObjectId>& out) const {
  const auto* d = FindData(id);
  if (!d) return;
  out.push_back(id);
  for (ObjectId c : d->children) CollectSubtree(c, out);
}

// ---------- visibility and lifecycle ----------

void World::SetShown(ObjectId id, bool shown) {
  auto& d = Data(id);
  d.shown = shown;
  bool parent_shown = true;
  if (d.parent.IsSet()) parent_shown = Data(d.parent).shown_in_hierarchy;
  RefreshShown(id, parent_shown);
}

void World::RefreshShown(ObjectId id, bool parent_shown) {
  auto* d = FindData(id);
  if (!d) return;
  bool now = parent_shown && d->shown;
  // Descendants depend on this object only through this flag, so when it is unchanged the whole
  // subtree is too.
  if (now == d->shown_in_hierarchy) return;
  d->shown_in_hierarchy = now;
  // A copy, as the callbacks below may add or remove components of this object.
  std::vector<ComponentId> comps = d->components;
  if (now) {
    for (ComponentId cid : comps)
      if (Component* c = FindComponentById(cid)) CreateIfReady(*c);
  } else {
    for (ComponentId cid : comps)
      if (Component* c = FindComponentById(cid)) Deactivate(*c);
    // Hiding ends routines for good, while timed calls go on.
    scheduler_.StopRoutinesOf(comps);
  }
  d = FindData(id);
  if (!d) return;
  std::vector<ObjectId> children = d->children;
  for (ObjectId child : children) {
    // A child's callbacks may have hidden this object again, so its state is read anew for each
    // child.
    auto* cd = FindData(id);
    if (!cd) return;
    RefreshShown(child, cd->shown_in_hierarchy);
  }
}

void World::CreateIfReady(Component& c) {
  // While a tree is being built nothing is created; FlushConstruction comes back for it later.
  if (c.destroyed_ || construction_depth_ > 0) return;
  auto* d = FindData(c.object_);
  if (!d || !d->shown_in_hierarchy) return;
  if (!c.created_) {
    // Set before the call, so a nested CreateIfReady from inside OnCreate does not run it twice.
    c.created_ = true;
    SafeCall(&c, "OnCreate", [&] { c.OnCreate(); });
  }
  // OnCreate may have hidden the object or disabled the component; OnEnable must then not follow.
  d = FindData(c.object_);
  if (c.enabled_ && !c.destroyed_ && d && d->shown_in_hierarchy) Activate(c);
}

void World::Activate(Component& c) {
  if (c.active_) return;
  // The flag changes before the callback here and in Deactivate, so re-entrant calls return early
  // and OnEnable and OnDisable alternate.
  c.active_ = true;
  SafeCall(&c, "OnEnable", [&] { c.OnEnable(); });
}

void World::Deactivate(Component& c) {
  if (!c.active_) return;
  c.active_ = false;
  SafeCall(&c, "OnDisable", [&] { c.OnDisable(); });
}

void World::SetComponentEnabled(Component& c, bool enabled) {
  if (c.enabled_ == enabled) return;
  c.enabled_ = enabled;
  if (enabled) {
    CreateIfReady(c);
  } else {
    Deactivate(c);
  }
}

Component* World::FindComponentById(ComponentId id) const {
  if (!id.IsSet() || id.index >= components_.size()) return nullptr;
  const auto& slot = components_[id.index];
  // A component already marked destroyed is still returned until ProcessDestructions empties its
  // slot, so callers check destroyed_ where it matters.
  return slot.generation == id.generation ? slot.component.get() : nullptr;
}

Component* World::AttachComponent(ObjectId object, std::unique_ptr<Component> component,
                                  const std::function<void(Component&)>& setup, bool is_volume,
                                  std::uint8_t frame_calls) {
  auto& d = Data(object);
  std::uint32_t index;
  if (!free_components_.empty()) {
    index = free_components_.back();
    free_components_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(components_.size());
    components_.emplace_back();
  }
  auto& slot = components_[index];
  slot.generation = NextGeneration(slot.generation);
  slot.component = std::move(component);
  Component* c = slot.component.get();
  c->world_ = this;
  c->object_ = object;
  c->id_ = ComponentId{index, slot.generation};
  c->frame_calls_ = frame_calls;
  c->order_ = next_order_++;
  d.components.push_back(c->id_);
  ordered_.push_back(c);
  if (is_volume) physics_.Register(c->id_);
  // Runs before OnCreate, which can rely on the fields set here.
  if (setup) setup(*c);
  if (construction_depth_ > 0) {
    pending_creation_.push_back(c->id_);
  } else {
    CreateIfReady(*c);
  }
  return c;
}

World::Construction::Construction(World& w) : world_(w) { ++world_.construction_depth_; }

World::Construction::~Construction() {
  // Scopes nest; only the outermost one releases the pending components.
  if (--world_.construction_depth_ == 0) world_.FlushConstruction();
}

void World::FlushConstruction() {
  std::vector<ComponentId> pending;
  // Swapped out first, because an OnCreate may spawn templates, which fill and flush the list
  // themselves.
  pending.swap(pending_creation_);
  for (ComponentId id : pending)
    if (Component* c = FindComponentById(id)) CreateIfReady(*c);
}

Obj World::Spawn(const Template& tmpl, Vec3 position, Quat rotation, Obj parent) {
  Obj root;
  {
    Construction scope(*this);
    root = tmpl.build(*this);
    if (parent) SetParent(root.Id(), parent.Id(), false);
    // Set inside the scope, so OnCreate sees the parent and the final pose rather than the
    // template's.
    root.SetPosition(position);
    root.SetRotation(rotation);
  }
  return root;
}

Obj World::SpawnUnder(const Template& tmpl, Obj parent) {
  Obj root;
  {
    Construction scope(*this);
    root = tmpl.build(*this);
    if (parent) SetParent(root.Id(), parent.Id(), false);
  }
  return root;
}

void World::Destroy(Obj object, double delay) {
  auto* d = FindData(object.Id());
  if (!d) throw MissingObject("destroy of a missing object");
  if (delay > 0) {
    // The scheduler calls Destroy again, without a delay, once the time has passed.
    scheduler_.DestroyLater(object.Id(), delay);
    return;
  }
  if (d->destroy_pending) return;
  d->destroy_pending = true;
  pending_destroy_.push_back(object.Id());
}

void World::DestroyComponent(Component& component) {
  if (component.destroyed_) return;
  pending_component_destroy_.push_back(component.id_);
}

void World::DestroyComponentNow(Component& c) {
  if (c.destroyed_) return;
  Deactivate(c);
  // A component that was never created, for instance on an object that stayed hidden, hears no
  // OnDestroy.
  if (c.created_) SafeCall(&c, "OnDestroy", [&] { c.OnDestroy(); });
  c.destroyed_ = true;
  c.kept_.clear();  // its listeners and completions end with it
  scheduler_.StopRoutinesOf(c.id_, /*include_invokes=*/true);
  if (auto* d = FindData(c.object_)) std::erase(d->components, c.id_);
  // The memory is kept until the sweep, since ordered_ and callers up the stack may still hold the
  // pointer.
  has_dead_components_ = true;
}

void World::DestroyNow(ObjectId id) {
  std::vector<ObjectId> subtree;
  CollectSubtree(id, subtree);
  // The callbacks run for the whole subtree before any of its objects is freed, so an OnDestroy
  // can still reach its relatives.
  for (ObjectId oid : subtree) {
    auto* d = FindData(oid);
    if (!d) continue;
    std::vector<ComponentId> comps = d->components;
    for (ComponentId cid : comps)
      if (Component* c = FindComponentById(cid)) DestroyComponentNow(*c);
  }
  if (auto* d = FindData(id); d && d->parent.IsSet())
    if (auto* p = FindData(d->parent)) std::erase(p->children, id);
  for (ObjectId oid : subtree) {
    auto* d = FindData(oid);
    if (!d) continue;
    RemoveFromTagIndex(*d, oid);
    d->alive = false;
    d->children.clear();
    d->components.clear();
    free_objects_.push_back(oid.index);
    --live_objects_;
  }
}

void World::ProcessDestructions() {
  // Callbacks can queue further destructions, so this repeats until both lists are empty.
  while (!pending_destroy_.empty() || !pending_component_destroy_.empty()) {
    std::vector<ObjectId> objects;
    objects.swap(pending_destroy_);
    for (ObjectId id : objects)
      if (FindData(id)) DestroyNow(id);
    std::vector<ComponentId> comps;
    comps.swap(pending_component_destroy_);
    for (ComponentId cid : comps)
      if (Component* c = FindComponentById(cid)) DestroyComponentNow(*c);
  }
  if (!has_dead_components_) return;
  has_dead_components_ = false;
  // ordered_ holds plain pointers and must let go of them before the components are deleted below.
  std::erase_if(ordered_, [](Component* c) { return c->destroyed_; });
  for (std::uint32_t i = 0; i < components_.size(); ++i) {
    auto& slot = components_[i];
    if (slot.component && slot.component->destroyed_) {
      slot.component.reset();
      slot.generation = NextGeneration(slot.generation);
      free_components_.push_back(i);
    }
  }
}

// ---------- the frame ----------

void World::LogCallbackError(Component* component, const char* moment, const char* what) {
  log_.Error((component ? component->TypeName() : std::string("queued work")) + "." + moment + ": " + what);
}

void World::RunPhysicsSteps() {
  double saved = time_.delta;
  // With a step of 0.02, a first frame of 0.05 runs steps at 0.02 and 0.04; the remaining 0.01
  // carries over. The 1e-9 absorbs rounding.
  while (physics_time_ + time_.fixed_step <= time_.time + 1e-9) {
    physics_time_ += time_.fixed_step;
    time_.in_physics_step = true;
    time_.delta = time_.fixed_step;
    CallEach(kPhysicsStepCall, "OnPhysicsStep", &Component::OnPhysicsStep);
    physics_.DetectContacts();
    time_.in_physics_step = false;
    time_.delta = saved;
  }
}

void World::RunStarts() {
  // The size is read on each turn, so components added by an OnFirstFrame are started in the same
  // pass.
  for (std::size_t i = 0; i < ordered_.size(); ++i) {
    Component* c = ordered_[i];
    if (!c->started_ && c->IsRunning()) {
      // Set even when the component has no OnFirstFrame call, because CallEach requires it.
      c->started_ = true;
      if (c->frame_calls_ & kFirstFrameCall) SafeCall(c, "OnFirstFrame", [c] { c->OnFirstFrame(); });
    }
  }
}

void World::CallEach(FrameCall call, const char* name, void (Component::*moment)()) {
  // Components added during the pass are left for a later one. Destroyed ones remain in ordered_
  // until the sweep, so the indexes hold and IsRunning skips them.
  const std::size_t n = ordered_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = ordered_[i];
    if ((c->frame_calls_ & call) && c->started_ && c->IsRunning()) SafeCall(c, name, [c, moment] { (c->*moment)(); });
  }
}

void World::LoadPendingScene() {
  if (!scenes_.pending_) return;
  int index = *scenes_.pending_;
  // Cleared before the builder runs, so a load requested by it stays queued for the end of the
  // next frame.
  scenes_.pending_.reset();
  for (std::uint32_t i = 0; i < objects_.size(); ++i) {
    // Only roots are tested: a child with survive set goes with a root that lacks it.
    auto& d = objects_[i];
    if (d.alive && !d.parent.IsSet() && !d.survive) DestroyNow(ObjectId{i, d.generation});
  }
  ProcessDestructions();
  scenes_.active_index_ = index;
  scenes_.active_name_ = scenes_.scenes_[index].name;
  // Open to the end of the function, so OnCreate runs after the builder has made every object.
  Construction scope(*this);
  if (scenes_.scenes_[index].builder) scenes_.scenes_[index].builder(*this);
}

void World::Step(double real_seconds) {
  if (real_seconds < 0 || !std::isfinite(real_seconds)) real_seconds = 0;
  ++time_.frame;
  time_.real_time += real_seconds;
  // After a stall of 2 seconds at scale 1 the game moves on by max_delta, 1/3 by default, while
  // real_time takes the full 2.
  time_.unscaled_delta = std::min(real_seconds, time_.max_delta);
  time_.delta = time_.unscaled_delta * time_.scale;
  time_.time += time_.delta;

  RunPhysicsSteps();
  for (auto& work : main_thread_->Take()) SafeCall(nullptr, "main thread", work);
  input_.Deliver();
  RunStarts();
  CallEach(kFrameCall, "OnFrame", &Component::OnFrame);
  scheduler_.RunDue();
  CallEach(kLateFrameCall, "OnLateFrame", &Component::OnLateFrame);
  if (renderer_) renderer_(*this);
  scheduler_.RunEndOfFrame();
  ProcessDestructions();
  if (settings_->Dirty()) settings_->Save();
  // Last, so the whole frame ran in one scene; the new objects get their OnFirstFrame in the next
  // Step.
  LoadPendingScene();
}

void World::Run(double seconds, double fps) {
  double dt = 1.0 / fps;
  auto frames = static_cast<long long>(std::llround(seconds * fps));
  for (long long i = 0; i < frames; ++i) Step(dt);
}

bool World::RunUntil(const std::function<bool()>& done, double max_seconds, double fps) {
  double dt = 1.0 / fps;
  auto frames = static_cast<long long>(std::llround(max_seconds * fps));
  for (long long i = 0; i < frames; ++i) {
    Step(dt);
    if (done()) return true;
  }
  // Matters when max_seconds rounds to no frames, as the loop then never asks.
  return done();
}

// ---------- Component ----------

void Component::SetEnabled(bool enabled) { world_->SetComponentEnabled(*this, enabled); }

bool Component::IsRunning() const { return active_ && !destroyed_; }

std::string Component::TypeName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : mangled;
  std::free(name);
  return out;
}

RoutineId Component::StartRoutine(Routine routine) {
  auto* d = world_->FindData(object_);
  // Hiding an object stops its routines, so none may start while it is hidden. A disabled
  // component may still start one.
  if (destroyed_ || !d || !d->shown_in_hierarchy) {
    world_->GetLog().Warning("Routine not started: " + TypeName() + " is not on a shown object");
    return 0;
  }
  return world_->GetScheduler().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) { world_->GetScheduler().Stop(id); }
void Component::StopAllRoutines() { world_->GetScheduler().StopRoutinesOf(id_, false); }

RoutineId Component::Invoke(std::function<void()> fn, double delay) {
  if (destroyed_) return 0;
  // An interval of -1 marks a call that does not repeat.
  return world_->GetScheduler().Invoke(*this, std::move(fn), delay, -1);
}

RoutineId Component::InvokeRepeating(std::function<void()> fn, double delay, double interval) {
  if (destroyed_) return 0;
  // A negative interval would mean a single call, so it is raised to 0, which repeats once a
  // frame.
  return world_->GetScheduler().Invoke(*this, std::move(fn), delay, std::max(0.0, interval));
}

void Component::CancelInvoke(RoutineId id) { world_->GetScheduler().Stop(id); }
void Component::CancelAllInvokes() { world_->GetScheduler().StopInvokesOf(id_); }

Log& Component::GetLog() const { return world_->GetLog(); }
const Time& Component::GetTime() const { return world_->GetTime(); }
Random& Component::GetRandom() const { return world_->GetRandom(); }

}  // namespace engine
