// Frames of a level-20 race with five opponents drawn in a window on this machine's GL (on a
// headless box: Mesa's software rasteriser with SDL_VIDEODRIVER=offscreen), for each quality
// preset and window size, with the race HUD drawn over it and without, beside a bare
// clear-and-present loop of the same window and the race's HUD over its sky alone. Each case
// reports the median and 99th-percentile frame time of 240 frames (after ten drawn to settle;
// the race's first drawn frame, first_ms, apart), the process's CPU time a frame (every
// thread: the software rasteriser's workers too) and the calling thread's, and for the 3D
// scene and the HUD apart: draw calls, and from the GL's own pipeline counters (where it has
// them) the pixels shaded a window pixel and the triangles into and out of clipping.
//
// The rasteriser's worker count is the benchmark's, not the machine's: LP_NUM_THREADS is set
// to 6 (GALLOP_BENCH_THREADS chooses another) before the first window opens, and printed
// with the load average in every case's label. Wall times depend on how busy the machine is;
// CPU times a frame much less so, and the pipeline counts not at all.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "app/desktop/window_runner.h"
#include "menu/menu_manager.h"
#include "platform/render.h"
#include "race/race_controller.h"

namespace gallop {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 240;
// Drawn before the timed frames, not timed with them: a race's first drawn frame uploads
// its textures and meshes and compiles what the GL compiles on first use (about 0.2 s on
// llvmpipe), and the next few settle. Counted among the 240 they made the 99th percentile a
// figure of the start, not of the race. The first one is reported on its own.
constexpr int kSettleFrames = 10;

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Milliseconds of CPU time used so far by `clock` (the process or this thread).
double cpuMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

constexpr const char* kThreads = "6";

void prepareEnvironment() {
  const char* threads = std::getenv("GALLOP_BENCH_THREADS");
  setenv("LP_NUM_THREADS", threads && *threads ? threads : kThreads, 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Let an interrupt or a timeout stop the run: SDL would turn it into a quit event.
  setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
}

std::unique_ptr<WindowRunner> openWindow(int width, int height, Quality quality, bool interface = true,
                                         float renderScale = 1.0F) {
  prepareEnvironment();
  WindowOptions o;
  o.width = width;
  o.height = height;
  o.vsync = false;
  o.fixedStep = true;
  o.quality = quality;
  o.renderScale = renderScale;
  o.hidden = true;
  o.drawInterface = interface;
  o.countPipeline = true;
  std::string error;
  auto w = WindowRunner::open(o, error);
  if (!w) std::cerr << "window_frame: " << error << "\n";
  return w;
}

struct Frames {
  std::vector<double> wall, processCpu, threadCpu;
  // Times one frame of `work`, waited for to the end of the GL work it queued.
  template <typename Work>
  void time(Work&& work) {
    const double p0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const double t0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    const auto start = Clock::now();
    work();
    glFinish();
    wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    processCpu.push_back(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - p0);
    threadCpu.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - t0);
  }
};

void report(benchmark::State& state, const Frames& frames, const std::string& load) {
  state.counters["median_ms"] = percentile(frames.wall, 0.5);
  state.counters["p99_ms"] = percentile(frames.wall, 0.99);
  state.counters["cpu_ms"] = percentile(frames.processCpu, 0.5);
  state.counters["main_cpu_ms"] = percentile(frames.threadCpu, 0.5);
  state.SetLabel("load " + load + " before, " + loadAverage() + " after, LP_NUM_THREADS=" +
                 (std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "unset"));
}

// One part's pipeline counts over the measured frames: the median of each.
struct PartCounts {
  std::vector<double> fragments, in, out;
  void add(const GlCounters::Figures& f) {
    fragments.push_back(static_cast<double>(f.fragments));
    in.push_back(static_cast<double>(f.trianglesIn));
    out.push_back(static_cast<double>(f.trianglesOut));
  }
  void report(benchmark::State& state, const std::string& part, double pixels) const {
    if (fragments.empty()) return;
    state.counters[part + "_frag_px"] = percentile(fragments, 0.5) / pixels;
    state.counters[part + "_tris_in"] = percentile(in, 0.5);
    state.counters[part + "_tris_clipped"] = percentile(out, 0.5);
  }
};

// Hides every mesh of the world: what is left to draw is the sky (and the interface).
void hideScene(const SceneObject& o) {
  for (const auto& c : o.components()) {
    if (auto* r = dynamic_cast<Renderer*>(c.get())) r->visible = false;
  }
  for (const auto& child : o.children()) hideScene(*child);
}

// `scene` false: the race goes on, but only the sky and the HUD are drawn.
void raceFrames(benchmark::State& state, int width, int height, Quality quality, bool interface, bool scene,
                float renderScale = 1.0F) {
  auto window = openWindow(width, height, quality, interface, renderScale);
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  SessionOptions so;
  so.dataDir = GALLOP_DATA_DIR;
  so.console = false;
  std::string error;
  auto session = GameSession::open(so, error);
  if (!session) {
    state.SkipWithError(error.c_str());
    return;
  }
  session->begin();
  std::ostringstream quiet;
  window->attach(*session, quiet);
  MenuManager::currentLevel = 20;
  MenuManager::rank = 1;
  MenuManager::barriers = 20;

  Frames frames;
  std::vector<double> renderer;
  std::vector<double> own;
  std::vector<double> sceneDraws, hudDraws, hudQuads;
  PartCounts sceneCounts, hudCounts;
  RenderStats sample;
  const std::string load = loadAverage();
  // The race's meshes hidden where the case draws its sky alone (again each frame: the race
  // makes objects as it goes, hoof effects among them).
  const auto hideSceneIfAsked = [&] {
    if (scene) return;
    for (const auto& root : session->world().roots()) hideScene(*root);
  };
  for (auto _ : state) {
    session->world().loadSceneNow(kRaceScene);
    window->driver().setAutopilot(AutopilotMode::On);
    // Past the intro: the race itself.
    for (int i = 0; i < 1200 && !(GController::gc && GController::gc->hud && GController::gc->hud->live()); ++i) {
      window->driver().frame(1.0 / 60.0);
    }
    hideSceneIfAsked();
    Frames settling;
    for (int i = 0; i < kSettleFrames && !window->closed(); ++i) settling.time([&] { window->frame(); });
    if (!settling.wall.empty()) state.counters["first_ms"] = settling.wall.front();
    for (int i = 0; i < kFrames && !window->closed(); ++i) {
      hideSceneIfAsked();
      frames.time([&] { window->frame(); });
      window->counters().collectAll();
      if (window->counters().available()) {
        sceneCounts.add(window->counters().latest(GlCounters::kScene));
        if (interface) hudCounts.add(window->counters().latest(GlCounters::kInterface));
      }
      sceneDraws.push_back(window->frameCounts().sceneDraws);
      hudDraws.push_back(static_cast<double>(window->frameCounts().interfaceDraws));
      hudQuads.push_back(static_cast<double>(window->frameCounts().interfaceQuads));
      renderer.push_back(window->renderer().stats().cpuMs);
      own.push_back(window->renderer().stats().sceneMs);
      if (i == kFrames / 2) {
        sample = window->renderer().stats();
        // A picture of the measured frame, to see what was drawn.
        if (const char* dir = std::getenv("GALLOP_ARTIFACT_DIR")) {
          std::string ignored;
          savePng(window->capture(), std::string(dir) + "/window_frame_" + std::to_string(width) + "x" +
                                         std::to_string(height) + (quality == Quality::High ? "_high" : "_low") +
                                         (interface ? "" : "_3d") + (scene ? "" : "_sky") +
                                         (renderScale < 1.0F ? "_scale" + std::to_string(std::lround(renderScale * 100)) : "") +
                                         ".png",
                  ignored);
        }
      }
    }
  }
  // Flat out: the same number of frames again, none waited for but the last, as a window with
  // vsync off runs them: the GL may draw one frame while the next is made.
  if (!window->closed()) {
    const auto start = Clock::now();
    int drawn = 0;
    for (; drawn < kFrames && !window->closed(); ++drawn) {
      hideSceneIfAsked();
      window->frame();
    }
    glFinish();
    if (drawn > 0) state.counters["flat_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / drawn;
  }
  report(state, frames, load);
  const double pixels = static_cast<double>(width) * height;
  sceneCounts.report(state, "3d", pixels);
  hudCounts.report(state, "hud", pixels);
  state.counters["3d_draws"] = percentile(sceneDraws, 0.5);
  if (interface) {
    state.counters["hud_draws"] = percentile(hudDraws, 0.5);
    state.counters["hud_quads"] = percentile(hudQuads, 0.5);
  }
  // In render(), the driver's work on this thread included (llvmpipe shades vertices here),
  // and of that the renderer's own: walking the scene, culling, sorting.
  state.counters["render_call_ms"] = percentile(renderer, 0.5);
  state.counters["renderer_own_ms"] = percentile(own, 0.5);
  // The renderer's own count of what it handed over, the shadow pass included.
  state.counters["3d_tris_sent"] = static_cast<double>(sample.triangles);
  state.counters["shadow_tris"] = static_cast<double>(sample.shadowTriangles);
  state.counters["render_scale"] = window->renderer().renderScale();
  state.counters["objects"] = sample.objects;
  state.counters["culled"] = sample.culled;
  window->detach();
}

void BM_RaceFrame(benchmark::State& state) {
  raceFrames(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
             state.range(2) != 0 ? Quality::High : Quality::Low, state.range(3) != 0, true,
             static_cast<float>(state.range(4)) / 100.0F);
}

// The same race with the HUD over the sky alone, none of the 3D scene's meshes drawn (the sky,
// the simulation and the present still are).
void BM_RaceInterfaceOverSky(benchmark::State& state) {
  raceFrames(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
             state.range(2) != 0 ? Quality::High : Quality::Low, true, false);
}

// The floor: the same window cleared and presented, nothing drawn.
void BM_ClearAndPresent(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  auto window = openWindow(width, height, Quality::Low);
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  Frames frames;
  const std::string load = loadAverage();
  Frames settling;
  for (auto _ : state) {
    for (int i = 0; i < kSettleFrames + kFrames; ++i) {
      (i < kSettleFrames ? settling : frames).time([&] {
        glViewport(0, 0, width, height);
        glClearColor(0.5F, 0.7F, 0.9F, 1.0F);
        clearFramebuffer(true);
        SDL_GL_SwapWindow(window->window());
      });
    }
  }
  report(state, frames, load);
}

}  // namespace

BENCHMARK(BM_ClearAndPresent)->Args({1280, 720})->Args({1920, 1080})->Iterations(1)->Unit(benchmark::kMillisecond);
// Arguments: width, height, quality (0 low, 1 high), interface (0: the 3D world alone, 1: the
// race HUD drawn over it, as a player sees it).
BENCHMARK(BM_RaceFrame)
    ->ArgNames({"w", "h", "high", "ui", "scale"})
    ->Args({1280, 720, 0, 1, 100})
    ->Args({1280, 720, 1, 1, 100})
    ->Args({1280, 720, 0, 0, 100})
    ->Args({1280, 720, 1, 0, 100})
    ->Args({1280, 720, 0, 1, 75})
    ->Args({1280, 720, 1, 1, 75})
    ->Args({1920, 1080, 0, 1, 100})
    ->Args({1920, 1080, 1, 1, 100})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceInterfaceOverSky)
    ->ArgNames({"w", "h", "high"})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace gallop
