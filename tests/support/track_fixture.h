#pragma once
// A small world for the track components: in-memory services, fixed 50 Hz frames so that
// every frame holds exactly one physics step, and helpers to build racers and volumes.
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"
#include "platform/object.h"
#include "platform/world.h"

namespace gallop::test {

class TrackWorld {
 public:
  // One physics step per frame keeps frame and step counts in lockstep in the tests.
  static constexpr double kFrame = 0.02;

  TrackWorld();

  World& world() { return world_; }
  Log& log() { return world_.log(); }

  SceneObject& object(std::string name, std::string tag = "Untagged",
                      SceneObject* parent = nullptr);

  void frame(int frames = 1) { world_.stepFrames(frames, kFrame); }
  // Frames until `seconds` of scaled time have passed at the current time scale.
  void runScaled(double seconds);

  bool logged(std::string_view text);
  int loggedCount(std::string_view text);
  std::vector<std::string> errors();

 private:
  World world_;
};

}  // namespace gallop::test
