// Loading the race scene: building every object of the twenty level set-ups, the racers,
// the HUD and its panels (target: 20 ms), and the same with the first frame's start steps.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/game_scenes.h"
#include "menu/menu_manager.h"
#include "platform/physics/physics.h"
#include "platform/world.h"

namespace gallop {
namespace {

std::shared_ptr<const GameContent> loadContent() {
  auto content = std::make_shared<GameContent>();
  auto settings = loadSettings(std::filesystem::path(GALLOP_DATA_DIR) / "settings.toml");
  if (settings.settings) content->settings = *settings.settings;
  auto levels = loadLevels(std::filesystem::path(GALLOP_DATA_DIR) / "levels.toml");
  if (levels.set) content->levels = std::move(*levels.set);
  return content;
}

struct RaceWorld {
  World world;
  explicit RaceWorld(int level) {
    MenuManager::currentLevel = level;
    auto content = loadContent();
    world.provide(std::make_unique<Settings>(content->settings));
    installPhysics(world);
    installGameScenes(world, content);
    world.loadSceneNow(kRaceScene);  // level geometry is measured once per process
  }
};

void BM_RaceSceneBuild(benchmark::State& state) {
  RaceWorld r(static_cast<int>(state.range(0)));
  for (auto _ : state) r.world.loadSceneNow(kRaceScene);
  state.counters["objects"] = static_cast<double>(r.world.objectCount());
}
BENCHMARK(BM_RaceSceneBuild)->Arg(1)->Arg(11)->Unit(benchmark::kMillisecond);

void BM_RaceSceneBuildAndStart(benchmark::State& state) {
  RaceWorld r(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    r.world.loadSceneNow(kRaceScene);
    r.world.step(1.0 / 60.0);
  }
  state.counters["objects"] = static_cast<double>(r.world.objectCount());
}
BENCHMARK(BM_RaceSceneBuildAndStart)->Arg(1)->Arg(11)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gallop
