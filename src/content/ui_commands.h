#pragma once
// What a button asks of its scene's controller, in the words of the automation script:
// `menu NAME`, `back`, `level N`, `start-level` and `race NAME`. Buttons and the script run
// these through the one dispatcher here, so a tap does exactly what its script line does.
#include <string>

namespace gallop {

class World;

enum class UiVerb { Menu, Back, Level, StartLevel, Race };

struct UiCommand {
  UiVerb verb = UiVerb::Menu;
  std::string name;  // Menu and Race: the command string
  int level = 0;     // Level: the level number
};

// Runs `command` on the controller of the scene it is for (the menu's MenuManager or the
// race's GController); false, doing nothing, when that controller is not loaded.
bool runUiCommand(World& world, const UiCommand& command);

}  // namespace gallop
