#pragma once
// The race's two views: the follow camera trailing the horse, and the rider's own eyes,
// looking out between the horse's ears over the hands and the reins. One of them draws at a
// time; the player switches between them while racing.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace gallop {

class Camera;
class Renderer;

enum class CameraView : std::uint8_t { Follow, FirstPerson };
const char* cameraViewName(CameraView view);

// On the race camera: chooses which camera draws. The follow camera keeps running while the
// rider's view shows, so switching back is seamless.
class RaceCameraView : public Component {
 public:
  // The input button that switches the view (the window binds a key to it).
  static constexpr std::string_view kSwitchButton = "CameraView";
  // The view a race opens in. Whoever keeps the player's choice sets it before the race
  // loads; every switch writes it, so the next race opens as this one was left.
  static CameraView preferred;

  Camera* followCamera = nullptr;  // the camera trailing the horse
  Camera* riderCamera = nullptr;   // the camera at the rider's eyes
  // The rider's own parts that would fill the view from inside (head, cap, body): hidden
  // while the rider's view shows.
  std::vector<Renderer*> hiddenFromRider;

  void start() override;
  void update() override;

  CameraView view() const { return view_; }
  void setView(CameraView view);
  void toggle() { setView(view_ == CameraView::Follow ? CameraView::FirstPerson : CameraView::Follow); }

 private:
  void apply();
  CameraView view_ = CameraView::Follow;
};

// Holds the rider's camera at the rider's eyes. It rides on the horse's own object, so it is
// drawn where the horse is drawn; the gait's rise and fall is damped away so the view stays
// steady, while the jump's lift and the turns still come through.
class RiderEyes : public Component {
 public:
  Transform* seat = nullptr;      // where the rider sits (the horse's RidersLink)
  // The eyes above the seat, in the horse's frame: at the height of the rider's head, and
  // far enough back that the hands on the reins come into the bottom of the view.
  Vec3 eyes{0.0F, 0.76F, 0.1F};
  float lookDown = 18.0F;         // degrees below the horse's heading: the ears, hands and reins
  float settle = 3.0F;          // how fast the view follows the head up and down, a second
  float follow = 12.0F;         // how fast it follows the head forward and to the side

  RiderEyes() { usePhase(EnginePhase::Tween); }
  void enginePhase(EnginePhase phase, double delta) override;
  void onEnable() override { placed_ = false; }
  // Moves the camera for `delta` more seconds; the world calls it after the rider is posed.
  void place(float delta);

 private:
  Vec3 at_{0.0F};  // the damped eye point, in the horse's frame
  float roll_ = 0.0F;
  bool placed_ = false;
};

}  // namespace gallop
