#pragma once
// The game in a window: the SDL window and its OpenGL 3.3 core context, the event pump
// (window events, F11; the rest goes to the shared front-end frame), focus → app pause and
// resume, the blocking frame loop's pacing, screenshots, scripts. Each window frame runs the
// shared front-end frame (app/front/front_frame.h), then presents.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_driver.h"
#include "app/script_executor.h"
#include "app/front/front_frame.h"
#include "app/gl/gl_renderer.h"

namespace gallop {

class GameSession;
class UiDraw;

struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
  int maxFps = 0;          // 0: the display's refresh rate, only when vsync is not honoured
  bool fixedStep = false;  // fixed 1/60 s frames instead of measured time
  Quality quality = Quality::High;
  float renderScale = 0.0F;        // the 3D scene's share of the window a side; 0: the renderer picks
  bool devKeys = false;            // bind the developer keys (K)
  long long frames = 0;            // stop after this many frames; 0 runs until closed
  std::string screenshot;          // with `frames`: the last frame is saved here as PNG
  bool hidden = false;             // tests: no window on the desktop
  // The player's stored choices of quality and fullscreen take the place of these two at
  // attach (the command line did not give them). Later changes on the options screen apply
  // whatever these say.
  bool qualityFromSettings = false;
  bool fullscreenFromSettings = false;
  bool drawInterface = true;       // benchmarks: false draws the 3D world alone
  bool replay = false;             // plays a replay: the player's input and focus leave the game alone
  bool stats = false;              // the frame figures drawn over the picture (--stats)
  bool countPipeline = false;      // benchmarks: the GL's own counts of each frame, without the overlay
};

// An RGBA picture, rows from the top.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};
bool savePng(const Picture& picture, const std::string& file, std::string& error);

// Keeps the system libraries a window has loaded (GL driver, EGL, X clients) loaded for the
// life of the process; open() calls it, and so must code that opens its own GL window.
void keepWindowLibrariesLoaded();

class WindowRunner {
 public:
  // Opens the window, the GL context and the drawing parts. Without a display or without
  // OpenGL 3.3 it returns nullptr with `error` naming the cause; nothing else is touched.
  static std::unique_ptr<WindowRunner> open(const WindowOptions& options, std::string& error);
  ~WindowRunner();
  WindowRunner(const WindowRunner&) = delete;
  WindowRunner& operator=(const WindowRunner&) = delete;

  // Runs `session` in this window from now on: its audio goes to the mixer.
  void attach(GameSession& session, std::ostream& out);
  // Lets go of the session before it closes.
  void detach();

  // One window frame: events, input, the driver's frame, drawing, presenting, pacing.
  void frame();
  // While on, frames step the game but neither draw nor wait: for a caller that looks at
  // none of them (a test waiting through a scene). The next frame drawn shows the world as
  // it is then.
  void setUndrawn(bool on) { undrawn_ = on; }
  bool undrawn() const { return undrawn_; }
  ScriptExecutor& executor() { return *executor_; }
  FrameDriver& driver() { return front_->driver(); }
  UiDraw& ui() { return front_->ui(); }
  // Draws the world as it is now (no game time passes) and reads the picture back.
  Picture capture();
  // The window was closed, or the frame count reached: the run ends.
  bool closed() const { return closed_; }
  SDL_Window* window() const { return window_; }
  const GlRenderer& renderer() const { return front_->renderer(); }
  GlRenderer& renderer() { return front_->renderer(); }
  // The figures of the frames drawn: see FrontFrame.
  GlCounters& counters() { return front_->counters(); }
  const FrameCounts& frameCounts() const { return front_->frameCounts(); }
  const StatsOverlay& statsOverlay() const { return front_->statsOverlay(); }
  // Frame pacing as measured: vsync honoured (false until frames show otherwise) and the
  // limiter's rate in frames a second (0: off).
  bool limiterOn() const { return limiterPeriod_.count() > 0; }
  double limiterFps() const;
  double refreshRate() const { return refreshHz_; }
  long long framesDrawn() const { return framesDrawn_; }
  const std::string& screenshotError() const { return screenshotError_; }

 private:
  explicit WindowRunner(const WindowOptions& options);
  void pumpEvents();
  void handleWindowEvent(const SDL_WindowEvent& e);
  void pace(std::chrono::steady_clock::time_point workStart);
  void setFullscreen(bool on);
  Picture readBack(int width, int height);

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<FrontFrame> front_;
  std::chrono::steady_clock::time_point lastStart_{};
  std::unique_ptr<ScriptExecutor> executor_;
  GameSession* session_ = nullptr;

  bool closed_ = false;
  bool focused_ = true;
  bool minimized_ = false;
  bool undrawn_ = false;
  bool fullscreen_ = false;

  // Pacing: the swap interval we asked for is not always honoured (Xvfb, offscreen), so
  // frames that come back quicker than the display refreshes turn the limiter on.
  double refreshHz_ = 60.0;
  bool vsyncSet_ = false;
  int quickSwaps_ = 0;
  std::chrono::steady_clock::duration lastSwap_{};  // how long the last buffer swap took
  std::chrono::steady_clock::duration limiterPeriod_{0};
  std::chrono::steady_clock::time_point nextDeadline_{};
  std::chrono::steady_clock::time_point lastFrame_{};
  bool firstFrame_ = true;
  long long framesDrawn_ = 0;
  std::string screenshotError_;
};

}  // namespace gallop
