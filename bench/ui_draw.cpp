// The interface's drawing: main-thread CPU time of one UiDraw::draw (the widget traversal,
// the sprite and glyph batch and its GL calls) on the level list and on the race HUD, in a
// hidden 1280×720 window. The GPU's own work is waited for outside the figure (glFinish).
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "app/game_session.h"
#include "app/script.h"
#include "app/front/ui_draw.h"
#include "app/desktop/window_runner.h"
#include "menu/menu_manager.h"
#include "platform/world.h"
#include "race/race_controller.h"

namespace gallop {
namespace {

struct Game {
  std::unique_ptr<WindowRunner> runner;
  std::unique_ptr<GameSession> session;
  std::unique_ptr<UiDraw> ui;
  std::ostringstream out;
  int width = 0, height = 0;
  std::string error;

  Game() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    WindowOptions w;
    w.hidden = true;
    w.fixedStep = true;
    w.vsync = false;
    runner = WindowRunner::open(w, error);
    if (!runner) return;
    SessionOptions s;
    s.dataDir = GALLOP_DATA_DIR;
    s.console = false;
    session = GameSession::open(s, error);
    if (!session) return;
    runner->attach(*session, out);
    session->begin();
    ui = std::make_unique<UiDraw>();
    if (!ui->init(error)) ui.reset();
    SDL_GL_GetDrawableSize(runner->window(), &width, &height);
  }
  ~Game() {
    ui.reset();
    if (runner) runner->detach();
    session.reset();
    runner.reset();
  }
  bool ready() const { return runner && session && ui; }
  bool script(const std::string& text) {
    const ScriptParse p = parseScript(text);
    return p.ok() && runner->executor().runScript(p.commands) == 0;
  }
};

Game& game() {
  static Game g;
  return g;
}

void drawLoop(benchmark::State& state, Game& g) {
  World& world = g.session->world();
  glFinish();  // the frames drawn to get here are done before timing starts
  for (auto _ : state) {
    g.ui->draw(world, g.width, g.height);
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
}

void BM_UiDrawLevelList(benchmark::State& state) {
  Game& g = game();
  if (!g.ready() || !g.script("until-scene menu 60\nwait 4\nmenu Start\nmenu SelectHorse\nframes 10\n")) {
    state.SkipWithError(("no window or no level list: " + g.error).c_str());
    return;
  }
  drawLoop(state, g);
}
BENCHMARK(BM_UiDrawLevelList)->Unit(benchmark::kMicrosecond)->Iterations(400);

void BM_UiDrawRaceHud(benchmark::State& state) {
  Game& g = game();
  if (!g.ready() || !g.script("level 2\nstart-level\nuntil-scene race 60\nwait 10\n") || !GController::gc.get() ||
      !GController::gc.get()->hud->live()) {
    state.SkipWithError("the race HUD did not come up");
    return;
  }
  drawLoop(state, g);
}
BENCHMARK(BM_UiDrawRaceHud)->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace
}  // namespace gallop
