#pragma once
// The level-details panel: when shown, it sets the chosen level's goals in the level
// selection state and fills its labels. The level list itself is run by MenuManager.
#include <string>
#include <vector>

#include "platform/object.h"

namespace gallop {

class Text;

// Who races a level and for how many laps, as the level data says.
struct LevelField {
  int laps = 1;
  std::vector<std::string> opponents;  // their names, in the field's order
};

class LevelDetails : public Component {
 public:
  Text* rank = nullptr;
  Text* barriers = nullptr;
  Text* level = nullptr;
  Text* opponent = nullptr;
  Text* laps = nullptr;
  Text* field = nullptr;  // the opponents' names; may be unset
  // Per level from level 1, set from the level data; a level without an entry shows "-".
  std::vector<LevelField> fields;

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
