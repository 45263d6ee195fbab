/*
 * Routes one command to the controller that serves its verb, trying the race, then the options
 * screen, then the menu. Each controller is looked up through its static handle at the moment of
 * the call, so a missing one ends the run with false. The input scope opened first lives until the
 * function returns, so the controller's work runs inside it.
 */
#include "content/ui_commands.h"

#include <string_view>

#include "content/settings_screen.h"
#include "menu/menu_manager.h"
#include "platform/world.h"
#include "race/race_controller.h"

namespace gallop {

const char* uiVerbName(UiVerb verb) {
  switch (verb) {
    case UiVerb::Menu: return "menu";
    case UiVerb::Back: return "back";
    case UiVerb::Level: return "level";
    case UiVerb::StartLevel: return "start-level";
    case UiVerb::Race: return "race";
    case UiVerb::Settings: return "settings";
  }
  return "";
}

bool runUiCommand(World& world, const UiCommand& c) {
  const Input::Scope input(world.input(), InputKind::Command, uiVerbName(c.verb), c.name, 0.0F, c.level);
  if (c.verb == UiVerb::Race) {
    GController* g = GController::gc.get();
    if (!g) return false;
    g->Button_String(std::string_view(c.name));
    return true;
  }
  SettingsScreen* options = SettingsScreen::instance.get();
  if (c.verb == UiVerb::Settings) {
    if (!options) return false;
    options->command(c.name);
    return true;
  }
  // A closed or absent options screen lets Back fall through to the menu's BackFunc.
  if (c.verb == UiVerb::Back && options && options->open()) {
    options->command(options->capturing() ? "Cancel" : "Close");
    return true;
  }
  MenuManager* m = MenuManager::mManager.get();
  if (!m) return false;
  switch (c.verb) {
    case UiVerb::Menu: m->MenuFunc(c.name); break;
    case UiVerb::Back: m->BackFunc(); break;
    case UiVerb::Level: m->Level_No(c.level); break;
    case UiVerb::StartLevel: m->levelstart(); break;
    case UiVerb::Race:
    case UiVerb::Settings: break;
  }
  return true;
}

}  // namespace gallop
