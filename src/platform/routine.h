#pragma once
// Resumable routines as C++20 coroutines. A routine is a function returning `Routine`
// that suspends with `co_await wait(seconds)` (scaled time) or `co_await nextFrame()`.
// Components own their routines (`Component::startRoutine`); the world resumes them once
// per frame after their wait has ended, and destroys them when their object stops being
// live or is destroyed.
#include <coroutine>
#include <exception>
#include <utility>

namespace gallop {

class Time;

class Routine {
 public:
  struct promise_type {
    const Time* time = nullptr;
    double wakeAt = 0.0;  // scaled time at which the routine may continue

    Routine get_return_object() {
      return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { destroy(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  promise_type& promise() const { return handle_.promise(); }
  Handle handle() const { return handle_; }
  void resume() const {
    if (handle_ && !handle_.done()) handle_.resume();
  }

 private:
  void destroy() {
    if (handle_) {
      handle_.destroy();
      handle_ = {};
    }
  }
  Handle handle_{};
};

double scaledNow(const Time& time);

// Waits `seconds` of scaled time; the routine continues in the first frame at or after.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wakeAt = (p.time ? scaledNow(*p.time) : 0.0) + seconds;
  }
  void await_resume() const noexcept {}
};

inline WaitSeconds wait(double seconds) { return WaitSeconds{seconds}; }
inline WaitSeconds nextFrame() { return WaitSeconds{0.0}; }

}  // namespace gallop
