#pragma once
// A world with the scene list splash, menu, race (the first and last as placeholders), the
// real ad service over simulated networks, and the game's menu scene (content/menu_scene)
// with a garage of any size.
#include <memory>
#include <string>
#include <vector>

#include "menu/level_select.h"
#include "menu/menu_manager.h"
#include "menu/move_around.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "support/ads_fixture.h"

namespace gallop::testing {

inline constexpr int kMenuScene = 1;
inline constexpr int kRaceScene = 2;

// Page addresses the fixture's settings carry.
inline constexpr const char* kStorePage = "https://store.example/gallop";
inline constexpr const char* kDeveloperPage = "https://store.example/dev/gallop-team";
inline constexpr const char* kPrivacyPage = "https://gallop.example/privacy";

// What a test needs to see of one build of the menu scene, beside MenuManager's own fields.
struct MenuSceneRefs {
  MenuManager* menu = nullptr;
  LevelDetails* details = nullptr;
  MoveAround* carousel = nullptr;
  Renderer* horseSkin = nullptr;   // the garage horse's skinned mesh
  std::vector<MaterialRef> skins;  // horse i wears skins[i]
  Button* startButton = nullptr;   // the details panel's start button

  SceneObject* levelButton(int level) const;  // level 1 … 20
  SceneObject* lockIcon(int level) const;
  SceneObject* marker(int level) const;
  bool levelOpen(int level) const;  // interactable
};

// Builds the game's menu scene into `world` (call from a scene builder) with a garage of
// `horses` (the game's four, cut down or filled up with spare ones) and returns what it made.
MenuSceneRefs buildMenuFixtureScene(World& world, int horses = 4);

// Puts the level selection state, the lap counters, the race flags and the carousel counter
// back to their values at launch (class-level values outlive a test).
void resetMenuStatics();

class MenuFixture {
 public:
  explicit MenuFixture(int horses = 4);
  ~MenuFixture();
  MenuFixture(const MenuFixture&) = delete;
  MenuFixture& operator=(const MenuFixture&) = delete;

  World& w() { return ads.w(); }
  Store& store() { return w().store(); }
  // Loads the menu scene and runs its first frame, so its start sequence has run. The
  // first call starts the app on the splash and lets the ad placements fill.
  void openMenu();
  // The latest build of the menu scene.
  MenuSceneRefs& scene() { return scene_; }
  MenuManager& menu() { return *scene_.menu; }
  // Steps frames until `seconds` of game time have passed.
  void run(double seconds) { w().runFor(seconds); }
  bool logged(const std::string& text) const;

  AdsFixture ads;

 private:
  MenuSceneRefs scene_;
};

}  // namespace gallop::testing
