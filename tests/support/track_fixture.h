#pragma once
// A small world for the track components: in-memory services, real physics, fixed 50 Hz
// frames so that every frame at time scale 1 holds exactly one physics step, and helpers to
// build racers, trigger volumes and the few race-controller members the track uses.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/world.h"

namespace gallop {
class AudioSource;
class GController;
class RigidBody;
class Text;
}  // namespace gallop

namespace gallop::test {

// The race-controller members the track components reach. The controller itself is never
// started (its start sequence belongs to the race scene); its object only holds it.
struct RaceRig {
  GController* gc = nullptr;
  Text* reason = nullptr;
  Text* CurentLap = nullptr;
  Text* totalLaps = nullptr;
  SceneObject* lapsObject = nullptr;
  AudioSource* hurdleSound = nullptr;
  AudioSource* appleBoost = nullptr;
  SceneObject* tut2 = nullptr;
  SceneObject* tut3 = nullptr;
  SceneObject* jumpbtn = nullptr;
  SceneObject* TutPlus1 = nullptr;
};

class TrackWorld {
 public:
  // One physics step per frame keeps frame and step counts in lockstep in the tests.
  static constexpr double kFrame = 0.02;

  // Resets the process-wide race state (level selection, lap counters) for the test.
  TrackWorld();

  World& world() { return world_; }
  Log& log() { return world_.log(); }

  SceneObject& object(std::string name, std::string tag = "Untagged", SceneObject* parent = nullptr);

  // A racer: a unit box on a body, parked far from everything else. Kinematic racers are
  // placed by their transform; dynamic ones (no gravity) also touch static colliders.
  SceneObject& racer(std::string name, std::string tag, bool kinematic = true);
  // A static trigger box, 4 units wide.
  SceneObject& volume(std::string name, Vec3 at, std::string tag = "Untagged", SceneObject* parent = nullptr);
  // A static solid box, 2 units wide.
  SceneObject& block(std::string name, Vec3 at, std::string tag);

  // Puts the racer into the volume and runs a frame; `leave` parks it again and runs a frame.
  void enter(SceneObject& racer, const SceneObject& volume);
  void leave(SceneObject& racer);
  void cross(SceneObject& racer, const SceneObject& volume) {
    enter(racer, volume);
    leave(racer);
  }

  // The race controller and the members the track uses; made on first use.
  RaceRig& race();
  // "complete" or "fail" for each decision handed to the race controller, in order.
  std::vector<std::string> decisions();
  // The reason of the last failure: 1 (hurdles), 2 (rank or place), 0 (none yet).
  int failReason();

  void frame(int frames = 1) { world_.stepFrames(frames, kFrame); }
  // Frames until `seconds` of scaled time have passed at the current time scale.
  void runScaled(double seconds);

  bool logged(std::string_view text);
  int loggedCount(std::string_view text);
  std::vector<std::string> errors();

 private:
  World world_;
  RaceRig race_;
  std::map<const SceneObject*, Vec3> parking_;
};

}  // namespace gallop::test
