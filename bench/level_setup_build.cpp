// Building the race scene's level content: all twenty level set-ups, as every race load
// does, plus the chosen level's opponents; and the first frame of a race with physics.
#include <benchmark/benchmark.h>

#include "content/levels.h"
#include "content/race_parts.h"
#include "platform/physics/physics.h"
#include "platform/world.h"

namespace gallop {
namespace {

const LevelSet& levelSet() {
  static const LevelSet set = [] {
    auto r = loadLevels(GALLOP_DATA_DIR "/levels.toml");
    return r.set ? *r.set : LevelSet{};
  }();
  return set;
}

void buildLevels(World& world, int chosen) {
  SceneObject& parent = world.createObject("levels");
  for (const LevelData& level : levelSet().levels) {
    buildLevelSetup(world, parent, level, LevelWiring{}).setActive(level.number == chosen);
  }
  SceneObject& opponents = world.createObject("oppHorsesSand");
  SceneObject& player = world.createObject("Player");
  if (const LevelData* level = levelSet().level(chosen))
    buildOpponents(world, opponents, *level, &player.transform());
}

// Level content of one race load; meshes are cached after the first iteration, as they are
// after the first race of a run.
void BM_BuildAllLevelSetups(benchmark::State& state) {
  if (levelSet().levels.empty()) {
    state.SkipWithError("data/levels.toml did not load");
    return;
  }
  const int chosen = static_cast<int>(state.range(0));
  std::size_t objects = 0;
  for (auto _ : state) {
    World world;
    world.build([&] { buildLevels(world, chosen); });
    objects = world.objectCount();
  }
  state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_BuildAllLevelSetups)->Arg(2)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// The frame in which the chosen level is first shown: its road, walls and props join the
// physics world (the triangle meshes get their search trees here, not while building).
void BM_FirstFrameOfALevel(benchmark::State& state) {
  if (levelSet().levels.empty()) {
    state.SkipWithError("data/levels.toml did not load");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    {
      World world;
      installPhysics(world);
      world.build([&] { buildLevels(world, static_cast<int>(state.range(0))); });
      state.ResumeTiming();
      world.step(1.0 / 30.0);  // long enough to hold a physics step
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstFrameOfALevel)->Arg(5)->Arg(18)->Unit(benchmark::kMillisecond);

// A frame of the chosen level racing: five opponents on their movers, the level's colliders
// in the physics world.
void BM_RaceFrame(benchmark::State& state) {
  if (levelSet().levels.empty()) {
    state.SkipWithError("data/levels.toml did not load");
    return;
  }
  World world;
  installPhysics(world);
  world.build([&] { buildLevels(world, static_cast<int>(state.range(0))); });
  world.stepFrames(60);
  for (auto _ : state) world.step();
}
BENCHMARK(BM_RaceFrame)->Arg(5)->Arg(18)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gallop
