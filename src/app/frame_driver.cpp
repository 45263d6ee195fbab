/*
 * Runs each frame in a fixed order: a replay's input and frame time if one plays, the autopilot's
 * input, the recorder, the world's step, then the settings and scene-load bookkeeping. The frames
 * counted since the last load are what sceneReady answers from, so scripts that wait on a scene
 * need their frames to run through here.
 */
#include "app/frame_driver.h"

#include "app/autopilot.h"
#include "app/game_session.h"
#include "app/replay.h"
#include "platform/ui.h"
#include "race/race_controller.h"

namespace gallop {

FrameDriver::FrameDriver(GameSession& session)
    : session_(session), world_(session.world()), autopilot_(std::make_unique<Autopilot>(session)) {
  lastLoadCount_ = world_.loadCount();
}

FrameDriver::~FrameDriver() = default;

void FrameDriver::frame(double delta) {
  if (player_) {
    if (player_->finished()) return;
    delta = player_->next(session_);
    if (!player_->error().empty()) return;
  }
  autopilot_->beforeFrame();
  // Here every input of the frame has reached the world, and nothing more will before it steps.
  if (recorder_) recorder_->frame(delta);
  const long long before = world_.frame();
  world_.step(delta);
  session_.keepSettings();
  // The frame that finishes a load sets the count to 0; the next one that advances world_.frame()
  // makes it 1, the least sceneReady accepts.
  if (world_.loadCount() != lastLoadCount_) {
    lastLoadCount_ = world_.loadCount();
    framesSinceLoad_ = 0;
  } else if (world_.frame() != before) {
    ++framesSinceLoad_;  // a step in the background is no frame of the scene
  }
}

void FrameDriver::setAutopilot(AutopilotMode mode) { autopilot_->setMode(mode); }
AutopilotMode FrameDriver::autopilot() const { return autopilot_->mode(); }

bool FrameDriver::sceneReady(const std::string& name) const {
  return world_.activeSceneName() == name && !world_.loadPending() && framesSinceLoad_ >= 1;
}

bool FrameDriver::raceEnded() const {
  const GController* g = GController::gc.get();
  auto shown = [](const SceneObject* o) { return o && o->live(); };
  return g && (shown(g->completePanel) || shown(g->failPanel) || shown(g->rateusPanel));
}

float FrameDriver::interpolation() const { return world_.interpolation(); }

}  // namespace gallop
