// The simulation frame of a level-20 race with six racers, headless: the same program built
// natively and for WebAssembly (node), so bench/web_sim.sh can set the two side by side.
// Prints one line: the median over blocks of frames of the time a frame, in microseconds.
//
//   sim_frames [BLOCKS] [FRAMES-A-BLOCK] [DATA] [SETTLING-BLOCKS]
//
// The settling blocks run first, untimed: a WebAssembly engine starts a program on a quick
// compiler and compiles what runs hot again, optimised, as it goes; on one core that takes
// thousands of frames, and timed with them it measures the engine's start, not the game.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "app/headless_runner.h"
#include "menu/menu_manager.h"
#include "race/race_controller.h"

namespace gallop {
namespace {

int run(int blocks, int framesPerBlock, const std::string& dataDir, int settling) {
  SessionOptions o;
  o.dataDir = dataDir;
  o.headless = true;
  o.console = false;
  std::string error;
  auto s = GameSession::open(o, error);
  if (!s) {
    std::cerr << "sim_frames: " << error << "\n";
    return 1;
  }
  s->begin();
  MenuManager::currentLevel = 20;
  MenuManager::rank = 1;
  MenuManager::barriers = 20;
  std::ostringstream quiet;
  std::unique_ptr<HeadlessRunner> runner;
  // Racing frames only: past the intro, and a fresh race whenever one ends.
  auto startRace = [&] {
    s->world().loadSceneNow(kRaceScene);
    runner = std::make_unique<HeadlessRunner>(*s, quiet);
    runner->setAutopilot(AutopilotMode::On);
    runner->until([] { return GController::gc && GController::gc->hud && GController::gc->hud->live(); }, 20.0);
  };
  startRace();
  for (int f = 0; f < settling * framesPerBlock; ++f) {
    if (runner->raceEnded()) startRace();
    runner->frame();
  }
  std::vector<double> perFrame;
  using Clock = std::chrono::steady_clock;
  for (int b = 0; b < blocks; ++b) {
    double spent = 0.0;
    for (int f = 0; f < framesPerBlock; ++f) {
      if (runner->raceEnded()) startRace();
      const auto t = Clock::now();
      runner->frame();
      spent += std::chrono::duration<double, std::micro>(Clock::now() - t).count();
    }
    perFrame.push_back(spent / framesPerBlock);
  }
  std::sort(perFrame.begin(), perFrame.end());
  std::printf("%.1f\n", perFrame[perFrame.size() / 2]);
  return 0;
}

}  // namespace
}  // namespace gallop

int main(int argc, char** argv) {
  const int blocks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  const std::string data = argc > 3 ? argv[3] : GALLOP_DATA_DIR;
  const int settling = argc > 4 ? std::max(0, std::atoi(argv[4])) : 0;
  return gallop::run(blocks, frames, data, settling);
}
