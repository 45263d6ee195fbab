// The race scene as the game runs it: building it, one frame of a level-20 race with six
// racers, and a whole level-20 race played by the autopilot, with the process's peak memory.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/game_session.h"
#include "app/headless_runner.h"
#include "menu/menu_manager.h"
#include "race/race_controller.h"

namespace gallop {
namespace {

std::unique_ptr<GameSession> openSession() {
  SessionOptions o;
  o.dataDir = GALLOP_DATA_DIR;
  o.console = false;
  std::string error;
  auto s = GameSession::open(o, error);
  if (!s) std::abort();
  s->begin();
  return s;
}

void chooseLevel(int level) {
  MenuManager::currentLevel = level;
  MenuManager::rank = 1;
  MenuManager::barriers = level;
}

double peakMemoryMB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      std::istringstream ss(line.substr(6));
      double kb = 0;
      ss >> kb;
      return kb / 1024.0;
    }
  }
  return 0.0;
}

void BM_BuildRaceScene(benchmark::State& state) {
  auto s = openSession();
  chooseLevel(20);
  s->world().loadSceneNow(kRaceScene);  // geometry cached as in a real second race
  for (auto _ : state) s->world().loadSceneNow(kRaceScene);
  state.counters["objects"] = static_cast<double>(s->world().objectCount());
}
BENCHMARK(BM_BuildRaceScene)->Unit(benchmark::kMillisecond);

void BM_Level20Frame(benchmark::State& state) {
  auto s = openSession();
  chooseLevel(20);
  auto runner = std::make_unique<HeadlessRunner>(*s, std::cout);
  // Racing frames only: past the intro, and a fresh race whenever one ends.
  auto startRace = [&] {
    s->world().loadSceneNow(kRaceScene);
    runner = std::make_unique<HeadlessRunner>(*s, std::cout);
    runner->setAutopilot(AutopilotMode::On);
    runner->until([] { return GController::gc && GController::gc->hud && GController::gc->hud->live(); }, 20.0);
  };
  startRace();
  for (auto _ : state) {
    if (runner->raceEnded()) {
      state.PauseTiming();
      startRace();
      state.ResumeTiming();
    }
    runner->frame();
  }
}
BENCHMARK(BM_Level20Frame)->Unit(benchmark::kMicrosecond);

void BM_WholeLevel20Race(benchmark::State& state) {
  double raceSeconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = openSession();
    chooseLevel(20);
    s->world().loadSceneNow(kRaceScene);
    HeadlessRunner runner(*s, std::cout);
    runner.setAutopilot(AutopilotMode::On);
    const double start = s->world().time().unscaledTime();
    state.ResumeTiming();
    runner.until([&] { return runner.raceEnded(); }, 900.0);
    state.PauseTiming();
    raceSeconds = s->world().time().unscaledTime() - start;
    s.reset();
    state.ResumeTiming();
  }
  state.counters["race_s"] = raceSeconds;
  state.counters["realtime_x"] =
      benchmark::Counter(raceSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = peakMemoryMB();
}
BENCHMARK(BM_WholeLevel20Race)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace gallop
