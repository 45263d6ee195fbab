#pragma once
// Identifiers of the horse's animation parameters, computed once on wake so the controller
// writes every frame by id instead of by name.
#include <cstdint>

#include "platform/object.h"

namespace gallop {

class HashIDs : public Component {
 public:
  std::int32_t jumpHash = 0;         // "Jumping"
  std::int32_t speedHash = 0;        // "Speed"
  std::int32_t horizontalHash = 0;   // "Horizontal"
  std::int32_t shiftHash = 0;        // "Shift"
  std::int32_t galopingHash = 0;     // "Galloping"
  std::int32_t trottingHash = 0;     // "Trotting"
  std::int32_t deathHash = 0;        // "Death"
  std::int32_t SwimHash = 0;         // "Swimming"
  std::int32_t standHash = 0;        // "Stand"
  std::int32_t fowardHash = 0;       // "FowardPressed"
  std::int32_t mountHash = 0;        // "Mount"
  std::int32_t mountSide = 0;        // "MountSide"
  std::int32_t inclinationHash = 0;  // "Inclination"
  std::int32_t fallingHash = 0;      // "Falling"
  std::int32_t fallingBackHash = 0;  // "FallingBack"
  std::int32_t sleepHash = 0;        // "Sleep"
  std::int32_t attackHash = 0;       // "HorseAttack"
  std::int32_t IntHash = 0;          // "HorseInt"
  std::int32_t FloatHash = 0;        // "HorseFloat"

  void awake() override;
};

}  // namespace gallop
