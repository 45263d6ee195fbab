#pragma once

namespace gallop {

// Scaled game time. The world advances it once a frame: delta = min(unscaled, 1/3 s) × scale.
class Time {
 public:
  static constexpr double kMaxUnscaledDelta = 1.0 / 3.0;
  static constexpr double kFixedStep = 0.02;
  static constexpr int kMaxStepsPerFrame = 8;

  double timeScale() const { return timeScale_; }
  // Negative scales are treated as 0; the game itself never asks for 0.
  void setTimeScale(double scale) { timeScale_ = scale < 0.0 ? 0.0 : scale; }

  double deltaTime() const { return delta_; }
  double unscaledDeltaTime() const { return unscaledDelta_; }
  double time() const { return time_; }
  double unscaledTime() const { return unscaledTime_; }
  double fixedDeltaTime() const { return kFixedStep; }
  long long frameCount() const { return frame_; }

  // Called by the world at the start of a frame.
  void advance(double unscaledDelta);
  // Real time passing while the app is in the background: no frame, no game time.
  void idle(double unscaledDelta);

 private:
  double timeScale_ = 1.0;
  double delta_ = 0.0;
  double unscaledDelta_ = 0.0;
  double time_ = 0.0;
  double unscaledTime_ = 0.0;
  long long frame_ = 0;
};

}  // namespace gallop
