#pragma once
// Runs the game without a window at a fixed 60 frames a second, driven by an automation
// script and/or the autopilot. Script commands run between frames.
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "app/frame_driver.h"
#include "app/script.h"
#include "app/script_executor.h"

namespace gallop {

class GameSession;
class World;

class HeadlessRunner {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  HeadlessRunner(GameSession& session, std::ostream& out);
  ~HeadlessRunner();

  // Exit status: 0 done (or the game quit), 1 a command failed (an until- ran out of time, a
  // command found no target, the time cap cut it short), 2 a bad script.
  int runScript(const std::vector<ScriptCommand>& commands) { return executor_.runScript(commands); }
  // Plays levels `first` … `last` in turn through the real menus, stopping at a failure.
  int autoplay(int first, int last, AutopilotMode mode, bool printTables = false) {
    return executor_.autoplay(first, last, mode, printTables);
  }
  // Frames until the game quits or the time cap is reached.
  int runUntilStopped() { return executor_.runUntilStopped(); }
  // The results table on screen, as text.
  void printResults() { executor_.printResults(); }

  void setMaxSeconds(double s) { executor_.setMaxSeconds(s); }
  void setAutopilot(AutopilotMode mode) { driver_.setAutopilot(mode); }
  // One frame, with the autopilot's input first.
  void frame() { driver_.frame(kFrame); }
  // Frames until `done` holds or `seconds` of unscaled time pass; false on timeout.
  bool until(const std::function<bool()>& done, double seconds) { return executor_.until(done, seconds); }
  bool sceneReady(const std::string& name) const { return driver_.sceneReady(name); }
  bool raceEnded() const { return driver_.raceEnded(); }
  void dump() { executor_.dump(); }
  // The call table of `call Class.operation`.
  static const std::map<std::string, std::function<bool(World&)>>& operations() {
    return ScriptExecutor::operations();
  }
  const std::string& failure() const { return executor_.failure(); }
  bool outOfTime() const { return executor_.outOfTime(); }
  FrameDriver& driver() { return driver_; }
  ScriptExecutor& executor() { return executor_; }

 private:
  FrameDriver driver_;
  ScriptExecutor executor_;
};

}  // namespace gallop
