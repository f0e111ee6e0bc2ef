/*
 * Holds routines, timed calls and delayed destructions in one table, entries_, while the waiting
 * lists and the timed queue carry just ids. Removing an entry therefore leaves stale ids behind,
 * which are dropped when a pass reaches them. Start runs a routine to its first wait, Resume runs
 * it on, and Park files it under what it now waits for. frame_set records the frame of queuing, so
 * RunDue does not take up again what was queued in that same frame.
 */
#include "platform/engine/scheduler.h"

#include <algorithm>
#include <exception>

#include "platform/engine/component.h"
#include "platform/engine/world.h"

namespace engine {

namespace {
// Game time is a sum of frame times and picks up rounding error: ten times 0.1 gives
// 0.9999999999999999, and without this margin a wait until 1.0 would end a frame late.
constexpr double kTimeEpsilon = 1e-9;
}

Scheduler::~Scheduler() {
  for (auto& [id, e] : entries_)
    if (e.handle) e.handle.destroy();
}

RoutineId Scheduler::Add(Entry entry) {
  RoutineId id = next_id_++;
  entries_.emplace(id, std::move(entry));
  return id;
}

RoutineId Scheduler::Start(Component& owner, Routine routine) {
  Entry e;
  e.kind = Kind::Routine;
  e.owner = owner.Id();
  e.handle = routine.Release();
  // Ids start at 1, so 0 can say that no routine was started.
  if (!e.handle) return 0;
  RoutineId id = Add(std::move(e));
  Resume(id);
  return id;
}

RoutineId Scheduler::Invoke(Component& owner, std::function<void()> fn, double delay, double interval) {
  Entry e;
  e.kind = Kind::Invoke;
  e.owner = owner.Id();
  e.fn = std::move(fn);
  e.interval = interval;
  e.frame_set = world_.GetTime().frame;
  RoutineId id = Add(std::move(e));
  // A negative delay counts as 0; even then the call waits for a later frame, because frame_set
  // holds the current one.
  PushTimed(id, world_.GetTime().time + std::max(0.0, delay));
  return id;
}

void Scheduler::DestroyLater(ObjectId object, double delay) {
  Entry e;
  e.kind = Kind::Destroy;
  e.target = object;
  e.frame_set = world_.GetTime().frame;
  RoutineId id = Add(std::move(e));
  PushTimed(id, world_.GetTime().time + std::max(0.0, delay));
}

// The sequence number breaks ties, so entries with the same wake time run in the order they were
// queued.
void Scheduler::PushTimed(RoutineId id, double wake) { timed_.push(Timed{wake, next_seq_++, id}); }

void Scheduler::Remove(RoutineId id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  if (it->second.handle) it->second.handle.destroy();
  entries_.erase(it);
}

void Scheduler::Stop(RoutineId id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  // A coroutine may be destroyed only while suspended, and a running timed call still uses its fn,
  // so the entry must outlive the run.
  if (it->second.running) {
    it->second.dead = true;  // removed once it suspends
    return;
  }
  Remove(id);
}

template <class Pred>
void Scheduler::StopMatching(Pred pred) {
  // Ids are gathered first because Stop may erase from entries_, which would break the loop over
  // it.
  std::vector<RoutineId> ids;
  for (auto& [id, e] : entries_)
    if (pred(e)) ids.push_back(id);
  for (RoutineId id : ids) Stop(id);
}

void Scheduler::StopRoutinesOf(const std::vector<ComponentId>& owners) {
  if (owners.empty() || entries_.empty()) return;
  StopMatching([&](const Entry& e) {
    return e.kind == Kind::Routine && std::find(owners.begin(), owners.end(), e.owner) != owners.end();
  });
}

void Scheduler::StopRoutinesOf(ComponentId owner, bool include_invokes) {
  StopMatching([&](const Entry& e) {
    return e.owner == owner && (e.kind == Kind::Routine || (include_invokes && e.kind == Kind::Invoke));
  });
}

void Scheduler::StopInvokesOf(ComponentId owner) {
  StopMatching([&](const Entry& e) { return e.owner == owner && e.kind == Kind::Invoke; });
}

void Scheduler::Resume(RoutineId id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  Entry& e = it->second;  // node-based map: stays valid while the routine adds entries
  if (e.dead) {
    Remove(id);
    return;
  }
  Component* owner = world_.FindComponentById(e.owner);
  if (!owner) {
    Remove(id);
    return;
  }
  auto& promise = e.handle.promise();
  promise.wait = WaitKind::None;
  e.running = true;
  e.handle.resume();
  e.running = false;
  if (promise.error) {
    try {
      std::rethrow_exception(promise.error);
    } catch (const std::exception& ex) {
      world_.GetLog().Error(owner->TypeName() + ".routine: " + ex.what());
    } catch (...) {
      world_.GetLog().Error(owner->TypeName() + ".routine: unknown error");
    }
    Remove(id);
    return;
  }
  // dead was set by a Stop from inside the routine; only now, suspended or finished, may its
  // handle be destroyed.
  if (e.dead || e.handle.done()) {
    Remove(id);
    return;
  }
  Park(id, e);
}

void Scheduler::Park(RoutineId id, Entry& e) {
  auto& promise = e.handle.promise();
  e.frame_set = world_.GetTime().frame;
  switch (promise.wait) {
    case WaitKind::Seconds: PushTimed(id, world_.GetTime().time + std::max(0.0, promise.seconds)); break;
    case WaitKind::EndOfFrame: end_of_frame_.push_back(id); break;
    case WaitKind::Until: until_.push_back(id); break;
    case WaitKind::NextFrame:
    case WaitKind::None: next_frame_.push_back(id); break;
  }
}

void Scheduler::RunList(std::vector<RoutineId>& list, bool check_frame) {
  std::vector<RoutineId> current;
  // The list is emptied before anything runs, so a routine that parks itself in it again waits for
  // the next pass instead of being resumed in this one.
  current.swap(list);
  std::uint64_t frame = world_.GetTime().frame;
  for (RoutineId id : current) {
    auto it = entries_.find(id);
    if (it == entries_.end()) continue;
    if (check_frame && it->second.frame_set >= frame) {
      list.push_back(id);
      continue;
    }
    Resume(id);
  }
}

void Scheduler::RunDue() {
  const Time& t = world_.GetTime();
  RunDueTimed(t);
  RunList(next_frame_, true);
  ResumeMetConditions(t);
}

// Waits in game time, timed calls and delayed destructions, earliest first.
void Scheduler::RunDueTimed(const Time& t) {
  while (!timed_.empty()) {
    Timed top = timed_.top();
    auto it = entries_.find(top.id);
    if (it == entries_.end()) {
      timed_.pop();
      continue;
    }
    if (top.wake > t.time + kTimeEpsilon || it->second.frame_set >= t.frame) break;
    timed_.pop();
    switch (it->second.kind) {
      case Kind::Routine: Resume(top.id); break;
      case Kind::Destroy: {
        ObjectId target = it->second.target;
        entries_.erase(it);
        // The object may have gone by other means meanwhile, and Destroy throws for a missing one.
        if (world_.FindData(target)) world_.Destroy(Obj(&world_, target));
        break;
      }
      case Kind::Invoke: RunTimedCall(top, t); break;
    }
  }
}

// Calls a due timed call; a repeating one is queued again for its next time.
void Scheduler::RunTimedCall(const Timed& due, const Time& t) {
  auto it = entries_.find(due.id);
  Entry& e = it->second;
  Component* owner = world_.FindComponentById(e.owner);
  if (!owner) {
    entries_.erase(it);
    return;
  }
  bool repeat = e.interval >= 0;
  // While it runs the entry stays put: a cancel from inside only marks it dead.
  e.running = true;
  world_.SafeCall(owner, "timed call", e.fn);
  // The call may have added entries, and a rehash invalidates iterators though not references, so
  // the entry is looked up again.
  auto again = entries_.find(due.id);
  if (again == entries_.end()) return;
  again->second.running = false;
  if (!repeat || again->second.dead) {
    entries_.erase(again);
    return;
  }
  again->second.frame_set = t.frame;
  // The next time counts from the due time, so lateness does not add up: due at 2.0 with interval
  // 0.5 and run at 2.1, it is queued for 2.5. With interval 0 the current time is the lower bound,
  // and frame_set keeps it to once a frame.
  PushTimed(due.id, std::max(due.wake + again->second.interval, again->second.interval > 0 ? 0.0 : t.time));
}

// Routines waiting for a condition: resumed once it holds.
void Scheduler::ResumeMetConditions(const Time& t) {
  std::vector<RoutineId> current;
  current.swap(until_);
  for (RoutineId id : current) {
    auto it = entries_.find(id);
    if (it == entries_.end()) continue;
    Entry& e = it->second;
    if (e.frame_set >= t.frame) {
      until_.push_back(id);
      continue;
    }
    bool ready = false;
    Component* owner = world_.FindComponentById(e.owner);
    if (!owner) {
      Remove(id);
      continue;
    }
    world_.SafeCall(owner, "routine condition", [&] { ready = !e.handle.promise().until || e.handle.promise().until(); });
    if (ready) {
      Resume(id);
    } else {
      until_.push_back(id);
    }
  }
}

// No frame check here: a routine that began to wait for the end of the frame earlier in this frame
// resumes in it.
void Scheduler::RunEndOfFrame() { RunList(end_of_frame_, false); }

}  // namespace engine
