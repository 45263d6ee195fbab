/*
 * Holds delayed callbacks in one unsorted list; each drain moves the due ones out, sorts them and
 * runs them.
 */
#include "platform/task_queue.h"

#include <algorithm>

namespace gallop {

void TaskQueue::postAfter(double unscaledSeconds, std::function<void()> task) {
  tasks_.push_back({now_ + std::max(0.0, unscaledSeconds), seq_++, std::move(task)});
}

void TaskQueue::drain(double unscaledNow) {
  now_ = unscaledNow;
  std::vector<Task> due;
  auto split = std::stable_partition(tasks_.begin(), tasks_.end(),
                                     [&](const Task& t) { return t.due > unscaledNow + 1e-9; });
  // Due tasks leave tasks_ before any runs, so a running task can post without disturbing the
  // loop.
  std::move(split, tasks_.end(), std::back_inserter(due));
  tasks_.erase(split, tasks_.end());
  std::sort(due.begin(), due.end(), [](const Task& a, const Task& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  for (auto& t : due) t.run();
}

}  // namespace gallop
