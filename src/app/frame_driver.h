#pragma once
// The one frame both runners share: the autopilot's input, the world's step, then the
// scene-load bookkeeping the scripts wait on. The headless runner calls it with a fixed
// 1/60 s; the window with its measured frame time, then renders and presents.
#include <memory>
#include <string>

namespace gallop {

class GameSession;
class Autopilot;
class World;

enum class AutopilotMode { Off, On, NoJump, NoSprint };

class FrameDriver {
 public:
  explicit FrameDriver(GameSession& session);
  ~FrameDriver();
  FrameDriver(const FrameDriver&) = delete;
  FrameDriver& operator=(const FrameDriver&) = delete;

  // One frame of `delta` seconds of unscaled time.
  void frame(double delta);

  void setAutopilot(AutopilotMode mode);
  AutopilotMode autopilot() const;
  // The active scene is `name` and its first frame has run.
  bool sceneReady(const std::string& name) const;
  // A completion, failure or rating panel shows.
  bool raceEnded() const;
  // How far the world lies between its last two physics steps (0…1), for drawing.
  float interpolation() const;

  GameSession& session() { return session_; }
  World& world() { return world_; }

 private:
  GameSession& session_;
  World& world_;
  std::unique_ptr<Autopilot> autopilot_;
  int lastLoadCount_ = 0;
  int framesSinceLoad_ = 0;
};

}  // namespace gallop
