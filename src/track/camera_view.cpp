#include "track/camera_view.h"

#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/world.h"

namespace gallop {

CameraView RaceCameraView::preferred = CameraView::Follow;

const char* cameraViewName(CameraView view) {
  switch (view) {
    case CameraView::Follow: return "follow";
    case CameraView::FirstPerson: return "first-person";
  }
  return "follow";
}

void RaceCameraView::start() {
  view_ = preferred;
  apply();
}

void RaceCameraView::update() {
  if (world().input().down(kSwitchButton)) toggle();
}

void RaceCameraView::setView(CameraView view) {
  view_ = view;
  preferred = view;
  apply();
}

void RaceCameraView::apply() {
  const bool rider = view_ == CameraView::FirstPerson && riderCamera;
  if (view_ == CameraView::FirstPerson && !riderCamera) log().errorOnce("RaceCameraView: there is no rider camera");
  if (followCamera) followCamera->setEnabled(!rider);
  if (riderCamera) riderCamera->object().setActive(rider);
  for (Renderer* r : hiddenFromRider) {
    if (r) r->visible = !rider;
  }
}

void RiderEyes::enginePhase(EnginePhase phase, double delta) {
  if (phase == EnginePhase::Tween) place(static_cast<float>(delta));
}

void RiderEyes::place(float delta) {
  SceneObject* horse = object().parent();
  if (!seat || !horse) {
    log().errorOnce("RiderEyes: the rider's seat or the horse is not set");
    return;
  }
  const Transform& frame = horse->transform();
  const Vec3 wanted = frame.inverseTransformPoint(seat->position()) + eyes;
  // The saddle's tilt to the side, seen from the horse: half of it reaches the view.
  const Vec3 right = frame.inverseTransformDirection(seat->right());
  const float roll = std::atan2(right.y, std::max(1e-3F, right.x)) * 57.29578F * 0.5F;
  delta = std::max(0.0F, delta);
  if (!placed_) {
    at_ = wanted;
    roll_ = roll;
    placed_ = true;
  }
  // Up and down the eyes follow slowly, so the stride's bounce does not shake the view;
  // forward and sideways they keep close to the seat, so the view never swings off the horse.
  const float vertical = clamp01(delta * settle);
  const float across = clamp01(delta * follow);
  at_ = Vec3{lerp(at_.x, wanted.x, across), lerp(at_.y, wanted.y, vertical), lerp(at_.z, wanted.z, across)};
  roll_ = lerp(roll_, roll, vertical);
  transform().setLocalPosition(at_);
  transform().setLocalRotation(angleAxis(-roll_, kForward) * angleAxis(lookDown, kRight));
}

}  // namespace gallop
