#pragma once
// The level-details panel: when shown, it sets the chosen level's goals in the level
// selection state and fills its labels. The level list itself is run by MenuManager.
#include "platform/object.h"

namespace gallop {

class Text;

class LevelDetails : public Component {
 public:
  Text* rank = nullptr;
  Text* barriers = nullptr;
  Text* level = nullptr;
  Text* opponent = nullptr;
  Text* laps = nullptr;

  void onEnable() override;
};

// Goals of a level, 1 … 20: the worst finishing place that still completes it and the
// hurdles to clear. False for a number outside the table.
struct LevelGoals {
  int rank;
  int barriers;
};
bool levelGoals(int level, LevelGoals& out);

inline constexpr int kLevelCount = 20;

}  // namespace gallop
