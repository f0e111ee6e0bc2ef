#pragma once
// Runs the world's routines, timed calls and delayed destructions in game time.

#include <cstdint>
#include <functional>
#include <queue>
#include <unordered_map>
#include <vector>

#include "platform/engine/ids.h"
#include "platform/engine/routine.h"

namespace engine {

class World;
class Component;
struct Time;
using RoutineId = std::uint64_t;

class Scheduler {
 public:
  explicit Scheduler(World& world) : world_(world) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Starts `routine` for `owner` and runs it to its first wait.
  RoutineId Start(Component& owner, Routine routine);
  // Calls `fn` after `delay`; again every `interval` when interval >= 0.
  RoutineId Invoke(Component& owner, std::function<void()> fn, double delay, double interval);
  // Destroys `object` once `delay` seconds of game time have passed.
  void DestroyLater(ObjectId object, double delay);
  // Ends a routine or timed call (safe from inside it).
  void Stop(RoutineId id);
  // Ends every routine (not the timed calls) of the given components.
  void StopRoutinesOf(const std::vector<ComponentId>& owners);
  // Ends the routines of `owner`, and its timed calls too when `include_invokes`.
  void StopRoutinesOf(ComponentId owner, bool include_invokes);
  // Ends the timed calls (not the routines) of `owner`.
  void StopInvokesOf(ComponentId owner);

  // The routine pass of a frame: due waits, next-frame waits, conditions.
  void RunDue();
  // Routines waiting for the end of the frame.
  void RunEndOfFrame();

  std::size_t PendingCount() const { return entries_.size(); }

 private:
  enum class Kind { Routine, Invoke, Destroy };
  struct Entry {
    Kind kind = Kind::Routine;
    ComponentId owner{};
    Routine::Handle handle{};
    std::function<void()> fn;
    double interval = -1;
    ObjectId target{};
    std::uint64_t frame_set = 0;
    bool running = false;
    bool dead = false;
  };
  struct Timed {
    double wake;
    std::uint64_t seq;
    RoutineId id;
    bool operator>(const Timed& o) const { return wake != o.wake ? wake > o.wake : seq > o.seq; }
  };

  RoutineId Add(Entry entry);
  void Resume(RoutineId id);
  void Park(RoutineId id, Entry& e);
  void Remove(RoutineId id);
  void PushTimed(RoutineId id, double wake);
  void RunList(std::vector<RoutineId>& list, bool check_frame);
  void RunDueTimed(const Time& t);
  void RunTimedCall(const Timed& due, const Time& t);
  void ResumeMetConditions(const Time& t);
  template <class Pred>
  void StopMatching(Pred pred);

  World& world_;
  std::unordered_map<RoutineId, Entry> entries_;
  std::priority_queue<Timed, std::vector<Timed>, std::greater<>> timed_;
  std::vector<RoutineId> next_frame_, end_of_frame_, until_;
  RoutineId next_id_ = 1;
  std::uint64_t next_seq_ = 1;
};

}  // namespace engine
