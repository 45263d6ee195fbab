// The level list: unlocking, scroll position, choosing a level, its details and the start of
// the race. MenuManager's level operations live here beside LevelDetails.
#include "menu/level_select.h"

#include <string>

#include "ads/ads_manager.h"
#include "menu/menu_manager.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/progress.h"

namespace gallop {

// Bands by level: 1 and 20 need first place, 5 to 10 and 18 to 19 allow second, the rest allow
// third. Level 20 has to be tested first, since the later "18 and up" test would also take it. The
// hurdle count equals the level number, so level 7 gives rank 2 and 7 barriers. On false, `out` is
// left untouched.
bool levelGoals(int level, LevelGoals& out) {
  if (level < 1 || level > kLevelCount) return false;
  int rank = 3;
  if (level == 1 || level == 20) {
    rank = 1;
  } else if ((level >= 5 && level <= 10) || level >= 18) {
    rank = 2;
  }
  out = {rank, level};
  return true;
}

// Reads the static `currentLevel`, so that must be set before the panel is enabled. For a level
// without goals, `rank` and `barriers` keep their earlier values, and the labels show those.
void LevelDetails::onEnable() {
  LevelGoals goals{};
  if (levelGoals(MenuManager::currentLevel, goals)) {
    MenuManager::rank = goals.rank;
    MenuManager::barriers = goals.barriers;
  }
  const auto set = [this](Text* label, std::string text, const char* name) {
    if (!label) {
      log().errorOnce(std::string("LevelDetails: ") + name + " is not wired");
      return;
    }
    label->text = std::move(text);
  };
  // The field and the laps as the level data has them.
  const long long index = static_cast<long long>(MenuManager::currentLevel) - 1;
  // Level 1 reads entry 0. The subtraction is done in long long so that no int value of
  // `currentLevel` can overflow, and the range is checked before the cast to an unsigned index.
  const LevelField* race =
      index >= 0 && index < static_cast<long long>(fields.size()) ? &fields[static_cast<std::size_t>(index)] : nullptr;
  set(opponent, race ? std::to_string(race->opponents.size()) : "-", "opponent");
  set(laps, race ? std::to_string(race->laps) : "-", "laps");
  if (field) {
    std::string names;
    for (const std::string& n : race ? race->opponents : std::vector<std::string>{}) {
      names += (names.empty() ? "" : ", ") + n;
    }
    // An entry with no opponents says so in words, while a level without an entry leaves the text
    // empty.
    field->text = race && race->opponents.empty() ? "You ride alone" : names;
  }
  set(rank, std::to_string(MenuManager::rank), "rank");
  set(barriers, std::to_string(MenuManager::barriers), "barriers");
  set(level, std::to_string(MenuManager::currentLevel), "level");
}

// Takes a zero-based index, so level 1 is button 0. A negative index is stopped before the cast,
// which would turn it into a huge one. Callers must handle null; the error is already logged here.
SceneObject* MenuManager::levelButton(int i) {
  if (!levels) {
    log().errorOnce("MenuManager: levels is not wired");
    return nullptr;
  }
  SceneObject* button = i >= 0 ? levels->child(static_cast<std::size_t>(i)) : nullptr;
  if (!button) log().errorOnce("MenuManager: there is no level button " + std::to_string(i));
  return button;
}

// Relies on the order of a button's children: the lock icon is child 1, the marker child 2.
void MenuManager::setLevelMarker(int i, bool shown) {
  SceneObject* button = levelButton(i);
  if (!button) return;
  if (SceneObject* marker = button->child(2)) {
    marker->setActive(shown);
  } else {
    log().errorOnce("MenuManager: level button " + std::to_string(i) + " has no marker");
  }
}

// The stored value is the index of the newest open level: 3 opens buttons 0 to 3, which are levels
// 1 to 4. Buttons beyond it are not touched, so they keep whatever state they had.
void MenuManager::LevelsUnlock() {
  Store& store = world().store();
  int newest = store.getInt(progress::kLevels);
  // The last of the 20 buttons is index 19; completing level 20 stores 20.
  if (newest >= kLevelCount) {
    newest = kLevelCount - 1;
    store.setInt(progress::kLevels, newest);
  }
  if (newest < 0) {
    // A damaged save: keep it as it is but let the first level be played.
    log().errorOnce("MenuManager: stored \"levels\" " + std::to_string(newest) +
                    " is out of range; only level 1 is opened");
    newest = 0;
  }
  for (int i = 0; i <= newest; ++i) {
    SceneObject* button = levelButton(i);
    // A missing button is skipped so that the ones after it still open.
    if (!button) continue;
    if (Button* b = button->get<Button>()) {
      b->interactable = true;
    } else {
      log().errorOnce("MenuManager: level button " + std::to_string(i) + " has no button");
    }
    if (SceneObject* lock = button->child(1)) {
      lock->setActive(false);
    } else {
      log().errorOnce("MenuManager: level button " + std::to_string(i) + " has no lock icon");
    }
  }
  setLevelMarker(newest, true);
}

// Scrolls in four steps by the stored progress: 4 gives 0, 7 gives 0.33, 12 gives 0.66. A value
// above 20 leaves the slider where it is.
void MenuManager::slidebar() {
  if (!LevelSlider) {
    log().errorOnce("MenuManager: LevelSlider is not wired");
    return;
  }
  const int newest = world().store().getInt(progress::kLevels);
  if (newest <= 5) {
    LevelSlider->setValue(0.0F);
  } else if (newest <= 10) {
    LevelSlider->setValue(0.33F);
  } else if (newest <= 15) {
    LevelSlider->setValue(0.66F);
  } else if (newest <= 20) {
    LevelSlider->setValue(0.99F);
  }
}

void MenuManager::Level_No(int num) {
  if (num < 1 || num > kLevelCount) {
    log().errorOnce("MenuManager: there is no level " + std::to_string(num));
    return;
  }
  // Both possible markers go off first: the newest level's, set by `LevelsUnlock`, and the
  // previous choice's. The latter is known only through `currentLevel`, so this must come before
  // the assignment.
  setLevelMarker(world().store().getInt(progress::kLevels), false);
  setLevelMarker(currentLevel - 1, false);
  currentLevel = num;
  setShown(levelPanel, false, "levelPanel");
  setShown(leveldetails, true, "leveldetails");  // its details fill in for the new level
  setLevelMarker(num - 1, true);
}

// Without an ad service the race still starts. The loading panel goes up at once and the scene
// change follows three seconds later.
void MenuManager::levelstart() {
  if (AdsManager* ads = adService()) ads->ShowAds();
  setShown(loadingPanel, true, "loadingPanel");
  invoke("LevelDelay", 3.0, [this] { LevelDelay(); });
}

// The race scene follows the menu in the scene list.
void MenuManager::LevelDelay() { world().loadScene(world().activeSceneIndex() + 1); }

}  // namespace gallop
