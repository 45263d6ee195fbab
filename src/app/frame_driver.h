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
class ReplayRecorder;
class ReplayPlayer;

enum class AutopilotMode { Off, On, NoJump, NoSprint };

class FrameDriver {
 public:
  explicit FrameDriver(GameSession& session);
  ~FrameDriver();
  FrameDriver(const FrameDriver&) = delete;
  FrameDriver& operator=(const FrameDriver&) = delete;

  // One frame of `delta` seconds of unscaled time (while a replay plays: its next frame, or
  // nothing once it has played them all).
  void frame(double delta);

  void setAutopilot(AutopilotMode mode);
  AutopilotMode autopilot() const;
  // The active scene is `name` and its first frame has run.
  bool sceneReady(const std::string& name) const;
  // A completion, failure or rating panel shows.
  bool raceEnded() const;
  // How far the world lies between its last two physics steps (0…1), for drawing.
  float interpolation() const;

  // Replays: every frame from now on is written to `recorder`, or comes from `player` (its
  // inputs and its frame time, whatever `delta` the runner gives). Null stops either.
  void setRecorder(ReplayRecorder* recorder) { recorder_ = recorder; }
  void setPlayer(ReplayPlayer* player) { player_ = player; }
  // A replay is playing: the runner's own input must not reach the game.
  bool replaying() const { return player_ != nullptr; }

  GameSession& session() { return session_; }
  World& world() { return world_; }

 private:
  GameSession& session_;
  World& world_;
  std::unique_ptr<Autopilot> autopilot_;
  ReplayRecorder* recorder_ = nullptr;
  ReplayPlayer* player_ = nullptr;
  int lastLoadCount_ = 0;
  int framesSinceLoad_ = 0;
};

}  // namespace gallop
