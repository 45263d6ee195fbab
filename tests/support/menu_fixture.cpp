/*
 * Puts the game's real menu scene into a small test world and hands back pointers to its parts.
 * The constructor resets the class-level values, sees that the world has settings and registers
 * three scenes without loading one. openMenu loads the menu, whose builder overwrites scene_ at
 * each load, so scene_ is empty before that and old copies of it go stale.
 */
#include "support/menu_fixture.h"

#include "content/levels.h"

#include <algorithm>

#include "content/menu_scene.h"
#include "platform/settings.h"
#include "race/race_controller.h"
#include "track/finish_line.h"

namespace gallop::testing {

namespace {

Settings menuSettings() {
  Settings s = adsTestSettings();
  s.pages.store_page = kStorePage;
  s.pages.developer_page = kDeveloperPage;
  s.pages.privacy_page = kPrivacyPage;
  return s;
}

}  // namespace

// Levels count from 1 and children from 0, so level 1 is child 0. The level >= 1 check has to come
// before the cast: level 0 would become -1 and wrap to a huge index.
SceneObject* MenuSceneRefs::levelButton(int level) const {
  return menu && menu->levels && level >= 1 ? menu->levels->child(static_cast<std::size_t>(level - 1))
                                            : nullptr;
}
SceneObject* MenuSceneRefs::lockIcon(int level) const {
  SceneObject* b = levelButton(level);
  return b ? b->child(1) : nullptr;
}
SceneObject* MenuSceneRefs::marker(int level) const {
  SceneObject* b = levelButton(level);
  return b ? b->child(2) : nullptr;
}
bool MenuSceneRefs::levelOpen(int level) const {
  SceneObject* b = levelButton(level);
  return b && b->get<Button>() && b->get<Button>()->interactable;
}

MenuSceneRefs buildMenuFixtureScene(World& world, int horses) {
  // The game's own garage, cut down or filled up to `horses`.
  std::vector<GarageHorse> garage = garageHorses();
  // A negative count becomes 0. Growing adds entries without a skin, which the loop below fills:
  // from four horses to 6 it adds Horse 4 and Horse 5.
  garage.resize(static_cast<std::size_t>(std::max(horses, 0)));
  for (std::size_t i = 0; i < garage.size(); ++i) {
    if (garage[i].skin) continue;
    garage[i] = {makeMaterial("HorseSkin" + std::to_string(i)), "Horse " + std::to_string(i), "A spare horse."};
  }
  // The level details tell each level's field from the game's own levels.
  static const LevelSet levels = [] {
    // Read once per process, on the first build; a failed load leaves an empty set. Being static,
    // it outlives each scene given its address.
    auto loaded = loadLevels(GALLOP_DATA_DIR "/levels.toml");
    return loaded.set ? std::move(*loaded.set) : LevelSet{};
  }();
  const MenuSceneParts parts = buildMenuScene(world, garage, &levels);
  MenuSceneRefs refs;
  refs.menu = parts.menu;
  refs.details = parts.details;
  refs.carousel = parts.carousel;
  refs.horseSkin = parts.horseSkin;
  refs.startButton = parts.startButton;
  for (const GarageHorse& h : garage) refs.skins.push_back(h.skin);
  return refs;
}

void resetMenuStatics() {
  MenuManager::currentLevel = 1;
  MenuManager::currentMat = 0;
  MenuManager::barriers = 0;
  MenuManager::rank = 0;
  MenuManager::mManager = nullptr;
  GController::isNext = false;
  GController::changeenvironment = false;
  LapsComp::resetCounters();
  MoveAround::counter = 1;
}

MenuFixture::MenuFixture(int horses) : ads(menuSettings()) {
  resetMenuStatics();
  World& world = w();
  if (!world.service<Settings>()) world.provide(std::make_unique<Settings>(menuSettings()));
  world.setScenes({
      {"Splash", [](World& wd) { wd.createObject("SplashPlaceholder"); }},
      {"Menu", [this, horses](World& wd) { scene_ = buildMenuFixtureScene(wd, horses); }},
      {"Race", [](World& wd) { wd.createObject("RacePlaceholder"); }},
  });
}

MenuFixture::~MenuFixture() { resetMenuStatics(); }

void MenuFixture::openMenu() {
  // A negative index means no scene is loaded yet; later calls skip the splash and only rebuild
  // the menu.
  if (w().activeSceneIndex() < 0) {
    // App start: the splash runs while the ad networks start and fill their placements.
    w().loadSceneNow(0);
    run(1.5);
  }
  w().loadSceneNow(kMenuScene);
  w().step();
}

bool MenuFixture::logged(const std::string& text) const {
  const auto texts = ads.logTexts();
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace gallop::testing
