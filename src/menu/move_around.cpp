#include "menu/move_around.h"

#include <algorithm>
#include <array>

#include "platform/log.h"

namespace gallop {

namespace {

// Which of Car1, Car2, Car3, LeftArrow, RightArrow shows for counter 1, 2 and 3.
constexpr std::array<std::array<bool, 5>, 3> kShown = {{
    {true, false, false, true, false},
    {false, true, false, true, true},
    {false, false, true, false, true},
}};

}  // namespace

void MoveAround::awake() { counter = 1; }

void MoveAround::update() {
  if (counter < 1 || counter > 3) return;  // any other value leaves the carousel as it is
  SceneObject* const items[] = {Car1, Car2, Car3, LeftArrow, RightArrow};
  const auto& row = kShown[static_cast<std::size_t>(counter - 1)];
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (!items[i]) {
      log().errorOnce("MoveAround: an item or arrow is not wired");
      continue;
    }
    items[i]->setActive(row[i]);
  }
}

// Two presses before the next frame must not step past the end: the arrow that would
// leave 1 … 3 is hidden only at that frame. A counter set out of range comes back in.
void MoveAround::arrowleft() { counter = std::clamp(counter + 1, 1, 3); }

void MoveAround::arrowright() { counter = std::clamp(counter - 1, 1, 3); }

}  // namespace gallop
