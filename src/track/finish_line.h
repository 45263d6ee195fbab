#pragma once
// The finish line: recorders of the arrival order. `trigCube` serves single-lap levels,
// `LapsComp` lap levels; `positioning` is an inert trigger the scenes still carry.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/object.h"

namespace gallop {

class GController;
class SceneObject;
class TimerController;

// Single-lap finish recorder: every arrival of the player or an opponent is a finish.
class trigCube : public Component {
 public:
  // The recorder of the current race; reads as none once its scene is gone.
  inline static Handle<trigCube> instance;

  std::vector<std::string> Positions;  // arrival order, by object name
  std::vector<std::string> timeVal;    // race-clock text of each arrival
  std::vector<std::int32_t> posval;    // not used by this recorder

  void start() override;
  void onTriggerEnter(Collider& other) override;
};

// Lap-level finish recorder: one lap counter per racer; a racer is recorded once its
// counter passes the level's lap count.
class LapsComp : public Component {
 public:
  inline static Handle<LapsComp> instance;

  std::vector<std::string> Positions;  // finished racers, by tag
  std::vector<std::string> timeVal;    // race-clock text of each entry of Positions
  // Per lap level (element 0 is level 11): place target as a 0-based index into Positions.
  std::vector<std::int32_t> posval;

  // Lap each racer is on: the player, then "Opponent1" … "Opponent5". Process-wide.
  inline static std::int32_t counterLaps = 1;
  inline static std::int32_t counterLaps1 = 1;
  inline static std::int32_t counterLaps2 = 1;
  inline static std::int32_t counterLaps3 = 1;
  inline static std::int32_t counterLaps4 = 1;
  inline static std::int32_t counterLaps5 = 1;

  // Per lap level (element 0 is level 11): the lap count.
  std::vector<std::int32_t> lapsValue;

  // Sets all six lap counters back to 1 (race restart, menu start).
  static void resetCounters();
  // The lap the HUD shows for `counter` on a race of `laps` laps: never past the last.
  static std::int32_t shownLap(std::int32_t counter, std::int32_t laps);

  void start() override;
  void onTriggerEnter(Collider& other) override;
  void DelayComplete();

 private:
  // Index of the chosen level into the per-level arrays, or -1 (logged once) when the level
  // has no entry in `values`.
  int levelIndex(const std::vector<std::int32_t>& values, const char* field);
};

// A trigger the scenes carry whose entry does nothing; nothing reads its fields.
class positioning : public Component {
 public:
  GController* gameplay = nullptr;
  bool playerposition = false;
  bool AI1 = false;
  bool AI2 = false;
  bool AI3 = false;
  bool AI4 = false;

  void onTriggerEnter(Collider& /*other*/) override {}
};

}  // namespace gallop
