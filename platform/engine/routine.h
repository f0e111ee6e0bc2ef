#pragma once
// Timed routines: C++20 coroutines owned by a component.
//
//   engine::Routine Blink() {
//     co_await engine::Wait(2.0);      // 2 s of game time
//     co_await engine::NextFrame();
//     co_await engine::EndOfFrame();   // after the frame's other work
//     co_await engine::WaitUntil([&] { return ready; });
//   }
//   StartRoutine(Blink());
//
// A routine runs at once up to its first wait. Hiding or destroying the
// owner's object ends it (its frame is destroyed without resuming).

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

enum class WaitKind { None, Seconds, NextFrame, EndOfFrame, Until };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double seconds = 0;
    std::function<bool()> until;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  // Hands the coroutine over to the scheduler.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_{};
};

namespace detail {
struct WaitAwaiter {
  WaitKind kind;
  double seconds = 0;
  std::function<bool()> until;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept {
    auto& p = h.promise();
    p.wait = kind;
    p.seconds = seconds;
    p.until = std::move(until);
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Waits `seconds` of game time (a time scale of 0 holds it). A wait of 0
// resumes on the next frame.
inline detail::WaitAwaiter Wait(double seconds) { return {WaitKind::Seconds, seconds, {}}; }
// Resumes in the next frame's routine pass.
inline detail::WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
// Resumes at the end of the current frame, after rendering.
inline detail::WaitAwaiter EndOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
// Resumes in the first routine pass (from the next frame on) where `condition` holds.
inline detail::WaitAwaiter WaitUntil(std::function<bool()> condition) {
  return {WaitKind::Until, 0, std::move(condition)};
}

}  // namespace engine
