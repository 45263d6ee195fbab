#pragma once
// What a button asks of its scene's controller, in the words of the automation script:
// `menu NAME`, `back`, `level N`, `start-level`, `race NAME` and `settings NAME` (the options
// screen of the menu). Buttons and the script run
// these through the one dispatcher here, so a tap does exactly what its script line does.
#include <string>

namespace gallop {

class World;

enum class UiVerb { Menu, Back, Level, StartLevel, Race, Settings };

struct UiCommand {
  UiVerb verb = UiVerb::Menu;
  std::string name;  // Menu, Race and Settings: the command string
  int level = 0;     // Level: the level number
};

// Runs `command` on the controller of the scene it is for (the menu's MenuManager, its
// options screen, or the race's GController); false, doing nothing, when that controller is
// not loaded. Back on the open options screen closes it (or cancels its waiting binding).
// A replay sees it as the input command named uiVerbName(verb), the name and the level.
bool runUiCommand(World& world, const UiCommand& command);
// The script's word for `verb`: "menu", "back", "level", "start-level", "race", "settings".
const char* uiVerbName(UiVerb verb);

}  // namespace gallop
