#pragma once
// The menu scene as the scene editor holds it: the main menu, settings, quit confirmation,
// garage, level list, level details and loading panels on a 1920×1080 canvas, the garage
// horse with its two cameras, the menu music, and every button bound to its command.
#include <string>
#include <vector>

#include "platform/render.h"

namespace gallop {

class Button;
class LevelDetails;
class MenuManager;
class MoveAround;
class World;
struct GameContent;
struct LevelSet;

// One horse of the garage: its skin and what its details card says.
struct GarageHorse {
  MaterialRef skin;
  std::string name;
  std::string line;  // a sentence about the horse on its card
};

// The garage's four horses. Their skins are raceAssets().horseSkins, in the same order, so the
// race dresses the player's horse in the skin chosen here.
std::vector<GarageHorse> garageHorses();

// What a caller may want to reach beyond MenuManager's own fields.
struct MenuSceneParts {
  MenuManager* menu = nullptr;
  LevelDetails* details = nullptr;
  MoveAround* carousel = nullptr;
  Renderer* horseSkin = nullptr;  // the garage horse's skinned mesh
  Button* startButton = nullptr;  // the details panel's start button
};

// Builds the menu scene into `world` (from a scene builder) with the given garage; the level
// details tell each level's field and laps from `levels` (none: they show "-").
MenuSceneParts buildMenuScene(World& world, const std::vector<GarageHorse>& horses, const LevelSet* levels = nullptr);

// The game's menu scene: the garage of garageHorses().
void buildMenuScene(World& world, const GameContent& content);

}  // namespace gallop
