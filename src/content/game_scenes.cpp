#include "content/game_scenes.h"

#include "ads/ads_manager.h"
#include "content/menu_scene.h"
#include "content/race_scene.h"
#include "platform/ads/ads_environment.h"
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

Text& label(SceneObject& parent, const std::string& name, const std::string& text) {
  auto& o = parent.createChild(name);
  auto& t = o.add<Text>();
  t.text = text;
  return t;
}

void buildSplash(World& w) {
  buildAdService(w);
  auto& splash = w.createObject("Splash");
  splash.add<SplashScreen>();
  splash.add<Image>();
  label(splash, "Title", "Gallop");
  label(splash, "Subtitle", "Loading...");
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
