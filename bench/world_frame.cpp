// One frame of a world with 5,000 live objects each carrying a frame-step component, and
// loading a scene of 5,000 objects.
#include <benchmark/benchmark.h>

#include "platform/world.h"

namespace gallop {
namespace {

constexpr int kObjects = 5000;

struct Spinner : Component {
  float angle = 0.0F;
  void update() override { angle += static_cast<float>(time().deltaTime()) * 90.0F; }
};

void buildScene(World& w) {
  for (int i = 0; i < kObjects; ++i) {
    auto& o = w.createObject("obj");
    o.transform().setPosition({static_cast<float>(i), 0.0F, 0.0F});
    o.add<Spinner>();
  }
}

void BM_Frame5000(benchmark::State& state) {
  World world;
  world.setScenes({{"bench", buildScene}});
  world.loadSceneNow(0);
  world.step();
  for (auto _ : state) world.step();
  state.counters["objects"] = static_cast<double>(world.objectCount());
}
BENCHMARK(BM_Frame5000)->Unit(benchmark::kMicrosecond);

void BM_LoadScene5000(benchmark::State& state) {
  World world;
  world.setScenes({{"bench", buildScene}});
  for (auto _ : state) world.loadSceneNow(0);
  state.counters["objects"] = static_cast<double>(world.objectCount());
}
BENCHMARK(BM_LoadScene5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gallop
