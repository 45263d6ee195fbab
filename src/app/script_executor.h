#pragma once
// Runs the automation script and the autopilot's campaign on whatever frames the runner
// gives it: the headless runner's fixed 1/60 s steps or the window's real, rendered frames.
// Commands run between frames; `wait`, `frames` and the until- commands ask the runner for
// frames through `nextFrame` until they are done.
#include <csignal>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "app/frame_driver.h"
#include "app/script.h"
#include "content/ui_commands.h"

namespace gallop {

class ScriptExecutor {
 public:
  // `nextFrame` runs one whole frame of the runner (input, the driver's frame, and in a
  // window the drawing and presenting).
  ScriptExecutor(FrameDriver& driver, std::ostream& out, std::function<void()> nextFrame);

  // Exit status: 0 done (or the game quit, or the window closed), 1 a command failed (an
  // until- ran out of time, a command found no target, the time cap cut the run short),
  // 2 a bad script.
  int runScript(const std::vector<ScriptCommand>& commands);
  // Plays levels `first` … `last` in turn through the real menus, stopping at a failure.
  int autoplay(int first, int last, AutopilotMode mode, bool printTables = false);
  // Frames until the game quits, the runner stops or the time cap is reached.
  int runUntilStopped();
  // The results table on screen, as text.
  void printResults();

  // Frames until `done` holds or `seconds` of unscaled time pass; false on timeout, at the
  // time cap or once stopped.
  bool until(const std::function<bool()>& done, double seconds);
  void dump();

  // Stop after this much unscaled time; 0 for no cap.
  void setMaxSeconds(double s) { maxSeconds_ = s; }
  bool outOfTime() const;
  // The game asked to quit ("Yes" on the quit panel) or the runner was told to stop (the
  // window closed): everything ends cleanly at the next frame boundary.
  bool stopped() const;
  void requestStop() { stopRequested_ = true; }
  // Also stopped once `*flag` is set (by a signal handler: an interrupted headless run).
  void stopWhen(const volatile std::sig_atomic_t* flag) { stopFlag_ = flag; }
  // The `screenshot FILE` command; without one (headless runs) scripts using it are refused.
  void setScreenshot(std::function<bool(const std::string& file, std::string& error)> shot) {
    screenshot_ = std::move(shot);
  }

  // The call table of `call Class.operation`.
  static const std::map<std::string, std::function<bool(World&)>>& operations();
  const std::string& failure() const { return failure_; }

 private:
  int execute(const ScriptCommand& c);
  int fail(const ScriptCommand& c, const std::string& why);
  int capReached(const std::string& where);
  // A button's command, run the way its tap runs it.
  void runUi(const UiCommand& command);

  FrameDriver& driver_;
  World& world_;
  std::ostream& out_;
  std::function<void()> nextFrame_;
  std::function<bool(const std::string&, std::string&)> screenshot_;
  double maxSeconds_ = 0.0;
  bool stopRequested_ = false;
  const volatile std::sig_atomic_t* stopFlag_ = nullptr;
  std::size_t logMark_ = 0;
  std::string failure_;
};

}  // namespace gallop
