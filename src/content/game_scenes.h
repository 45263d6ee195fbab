#pragma once
// The game's three scenes, assembled as a scene editor would hold them.
#include <memory>

#include "content/levels.h"
#include "platform/settings.h"

namespace gallop {

class World;

inline constexpr int kSplashScene = 0;
inline constexpr int kMenuScene = 1;
inline constexpr int kRaceScene = 2;

// What the scenes are built from: the level data and the settings.
struct GameContent {
  LevelSet levels;
  Settings settings;
  // What only someone watching and listening needs: the hoof effects.
  bool effects = false;
  // What only moves pictures: the horses' and riders' body language (HorseGait, RiderPose
  // pose only their visual parts) and the streaks of speed. A race nobody watches goes the
  // same without them, at a fraction of the cost. On whenever the hoof effects are, which
  // listen to the hooves.
  bool watched = false;
};

// Fills the world's scene list with the splash, menu and race builders.
void installGameScenes(World& world, std::shared_ptr<const GameContent> content);

// Scene names as the automation script and the inspector use them.
const char* sceneName(int index);

}  // namespace gallop
