#pragma once
// Runs the game without a window at a fixed 60 frames a second, driven by an automation
// script and/or the autopilot. Script commands run between frames.
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/script.h"

namespace gallop {

class GameSession;
class Autopilot;
class World;

enum class AutopilotMode { Off, On, NoJump, NoSprint };

class HeadlessRunner {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  HeadlessRunner(GameSession& session, std::ostream& out);
  ~HeadlessRunner();

  // Exit status: 0 done, 1 a command failed (an until- ran out of time, a command found no
  // target), 2 a bad script.
  int runScript(const std::vector<ScriptCommand>& commands);
  // Plays levels `first` … `last` in turn through the real menus, stopping at a failure.
  int autoplay(int first, int last, AutopilotMode mode, bool printTables = false);
  // The results table on screen, as text.
  void printResults();

  void setMaxSeconds(double s) { maxSeconds_ = s; }
  void setAutopilot(AutopilotMode mode);
  // One frame, with the autopilot's input first.
  void frame();
  // Frames until `done` holds or `seconds` of unscaled time pass; false on timeout.
  bool until(const std::function<bool()>& done, double seconds);
  bool sceneReady(const std::string& name) const;
  bool raceEnded() const;
  void dump();
  // The call table of `call Class.operation`.
  static const std::map<std::string, std::function<bool(World&)>>& operations();
  const std::string& failure() const { return failure_; }
  bool outOfTime() const;

 private:
  int execute(const ScriptCommand& c);
  int fail(const ScriptCommand& c, const std::string& why);

  GameSession& session_;
  World& world_;
  std::ostream& out_;
  std::unique_ptr<Autopilot> autopilot_;
  double maxSeconds_ = 0.0;
  int lastLoadCount_ = 0;
  int framesSinceLoad_ = 0;
  std::size_t logMark_ = 0;
  std::string failure_;
};

}  // namespace gallop
