#pragma once
// The race intro: the display horses canter off the line while the intro camera sweeps
// past them; when it has played, the fade hands over to the playable race.
#include "platform/math.h"
#include "platform/object.h"

namespace gallop {

class fadeinout;
class TrackPath;

class RaceIntro : public Component {
 public:
  // Scaled seconds the intro plays; at the intro's time scale of 1.2 about 3.3 s of real time.
  static constexpr double kIntroSeconds = 4.0;
  // How fast the display horses canter, m/s.
  static constexpr float kCanter = 8.0F;

  double length = kIntroSeconds;
  // Scaled seconds the field stands on the line before it sets off (while the player's
  // jockey gets on); 0: it canters from the first frame. It picks up the canter over a second.
  double setOff = 0.0;
  fadeinout* fade = nullptr;            // the scene's fade: opens the intro from black
  Transform* introCamera = nullptr;     // the intro's own camera
  Transform* playerHorse = nullptr;     // GController.playerAnimSand
  Transform* opponentHorses = nullptr;  // GController.oppAnimSand
  // The course the display horses canter along: from `startDistance` on `path` when there
  // is one (it outlives the scene), else straight from `origin` along `heading`.
  const TrackPath* path = nullptr;
  float startDistance = 0.0F;
  Vec3 origin{0.0F};
  Vec3 heading = kForward;

  void start() override;
  void update() override;
  // Ending the intro any other way (the object hidden) drops the pending hand-over.
  void onDisable() override;

  // The intro has played: the fade starts the race (fadeinout.Game_start).
  void IntroEnd();

  // Scaled seconds since the intro began.
  double elapsed() const;

 private:
  void pose(double t);
  // Metres the field has cantered `t` scaled seconds into the intro.
  float run(double t) const;
  double startedAt_ = 0.0;
  bool started_ = false;
};

}  // namespace gallop
