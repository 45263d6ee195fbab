#pragma once
// Callbacks from services (ad networks, consent) are queued here and delivered at the start
// of a frame, on the main loop. A delay is in unscaled seconds, as a network's latency is.
#include <cstdint>
#include <functional>
#include <vector>

namespace gallop {

class TaskQueue {
 public:
  void post(std::function<void()> task) { postAfter(0.0, std::move(task)); }
  void postAfter(double unscaledSeconds, std::function<void()> task);
  // Runs every task due at `unscaledNow`, in due order (ties in posting order). Tasks posted
  // while draining wait for the next drain.
  void drain(double unscaledNow);
  std::size_t pending() const { return tasks_.size(); }
  // The unscaled time the queue was last drained at; posts count their delay from it.
  double now() const { return now_; }

 private:
  struct Task {
    double due;
    std::uint64_t seq;
    std::function<void()> run;
  };
  std::vector<Task> tasks_;
  std::uint64_t seq_ = 0;
  double now_ = 0.0;
};

}  // namespace gallop
