#include "content/game_scenes.h"

#include "ads/ads_manager.h"
#include "content/menu_scene.h"
#include "content/race_scene.h"
#include "platform/ads/ads_environment.h"
#include "content/ui_builder.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/fades.h"

namespace gallop {

namespace {

// The ad service's object, wired from the settings as the scene editor would hold it. It
// keeps itself across scene loads.
void buildAdService(World& w) {
  const AdsEnvironment* env = w.service<AdsEnvironment>();
  auto& obj = w.createObject("AdsManager");
  auto& ads = obj.add<AdsManager>();
  if (env) configureAdsManager(ads, env->settings);
}

// The splash: the game's name on a warm backdrop while the menu gets ready.
void buildSplash(World& w) {
  using namespace ui_style;
  using namespace text_style;
  buildAdService(w);
  auto& splash = w.createObject("Splash");
  splash.add<SplashScreen>();
  splash.add<UiCanvas>();
  splash.add<RectLayout>().stretch();
  // The sky shows through; a meadow runs along the bottom.
  splash.add<Image>().color = Color::clear();
  SceneObject& meadow = UiBuilder::widget(splash, "Meadow", kBottom, {0, 0}, {kCanvasWidth, 0});
  meadow.get<RectLayout>()->anchorMin = {0.0F, 0.0F};
  meadow.get<RectLayout>()->anchorMax = {1.0F, 0.22F};
  meadow.get<RectLayout>()->sizeDelta = {0.0F, 0.0F};
  Image& grass = meadow.add<Image>();
  grass.sprite = "backdrop_meadow";
  grass.color = Color::fromHex("#5fae4a");
  UiBuilder::image(splash, "Horseshoe", "horseshoe", kCenter, {0, 230}, {200, 200}, kGold);
  UiBuilder::label(splash, "Title", "Gallop", kCenter, {0, 20}, {1000, 220}, kTitle.sized(190));
  UiBuilder::label(splash, "Subtitle", "Loading...", kCenter, {0, -160}, {800, 80}, kBody);
}

}  // namespace

const char* sceneName(int index) {
  switch (index) {
    case kSplashScene:
      return "splash";
    case kMenuScene:
      return "menu";
    case kRaceScene:
      return "race";
    default:
      return "";
  }
}

void installGameScenes(World& world, std::shared_ptr<const GameContent> content) {
  world.setScenes({
      {sceneName(kSplashScene), [content](World& w) { buildSplash(w); }},
      {sceneName(kMenuScene), [content](World& w) { buildMenuScene(w, *content); }},
      {sceneName(kRaceScene), [content](World& w) { buildRaceScene(w, *content); }},
  });
}

}  // namespace gallop
