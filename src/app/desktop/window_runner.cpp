#include "app/desktop/window_runner.h"

#include <dlfcn.h>
#include "app/gl/gl_api.h"
#include <link.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <thread>

#include "app/game_session.h"

namespace gallop {

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMaxDelta = 0.1;
constexpr double kFixedFrame = 1.0 / 60.0;
// A frame that comes back in under half the refresh period was not held by the swap.
constexpr double kQuickSwapShare = 0.5;
constexpr int kQuickSwapsForLimiter = 3;
constexpr int kSwapsBeforeJudging = 5;  // the driver may queue the first few without waiting

// Runs keepWindowLibrariesLoaded() however open() returns.
struct KeepLibrariesOnReturn {
  ~KeepLibrariesOnReturn() { keepWindowLibrariesLoaded(); }
};

Clock::duration periodOf(double fps) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
}

}  // namespace

// The system libraries a window loads on demand (the GL driver and EGL, the X client
// libraries SDL opens) stay loaded for the life of the process: a window opened again later
// finds them in place, and what they keep in their globals is not taken for a leak by the
// sanitizer builds' leak check once they would have been unloaded.
void keepWindowLibrariesLoaded() {
#ifndef __EMSCRIPTEN__  // nothing is loaded at run time there
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        if (info->dlpi_name && info->dlpi_name[0] == '/') static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  for (const auto& name : names) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

bool savePng(const Picture& picture, const std::string& file, std::string& error) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgba.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4U) {
    error = "no picture to save";
    return false;
  }
  if (stbi_write_png(file.c_str(), picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4) == 0) {
    error = file + ": cannot be written";
    return false;
  }
  return true;
}

WindowRunner::WindowRunner(const WindowOptions& options) : options_(options) {}

std::unique_ptr<WindowRunner> WindowRunner::open(const WindowOptions& options, std::string& error) {
  // SDL falls back to its offscreen driver when there is no display: the game would run
  // unseen, playing into the player's save. Those drivers are for tests and benchmarks, which
  // ask for them by name.
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    error = "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); set DISPLAY";
    return nullptr;
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("no display to open a window on (") + SDL_GetError() + ")";
    return nullptr;
  }
  if (const char* driver = SDL_GetCurrentVideoDriver();
      driver && !set("SDL_VIDEODRIVER") &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    SDL_Quit();
    error =
        "no display to open a window on (only SDL's " + std::string(driver) + " driver started); set DISPLAY";
    return nullptr;
  }
  // Controllers and sensors are welcome but not needed.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_InitSubSystem(SDL_INIT_SENSOR);
  std::unique_ptr<WindowRunner> r(new WindowRunner(options));
  const KeepLibrariesOnReturn keep;  // before `r` closes SDL on a failure

  requestGlContext();
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  r->fullscreen_ = options.fullscreen;
  r->window_ = SDL_CreateWindow("Gallop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(options.width, 1),
                                std::max(options.height, 1), flags);
  if (!r->window_) {
    error = std::string("cannot open a window (") + SDL_GetError() + ")";
    return nullptr;
  }
  r->context_ = SDL_GL_CreateContext(r->window_);
  if (!r->context_) {
    error = std::string("OpenGL 3.3 is not available (") + SDL_GetError() + ")";
    return nullptr;
  }
  if (glVersion() < 33) {
    error = "OpenGL 3.3 is not available (the driver offers " + std::to_string(glVersion() / 10) + "." +
            std::to_string(glVersion() % 10) + ")";
    return nullptr;
  }
  if (options.vsync) r->vsyncSet_ = SDL_GL_SetSwapInterval(1) == 0;
  else SDL_GL_SetSwapInterval(0);
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(r->window_);
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0) {
    r->refreshHz_ = mode.refresh_rate;
  }
  if (options.maxFps > 0) {
    r->limiterPeriod_ = periodOf(options.maxFps);
  } else if (options.vsync && !r->vsyncSet_) {
    r->limiterPeriod_ = periodOf(r->refreshHz_);
  }

  FrontOptions front;
  front.quality = options.quality;
  front.renderScale = options.renderScale;
  front.devKeys = options.devKeys;
  front.qualityFromSettings = options.qualityFromSettings;
  front.fullscreenFromSettings = options.fullscreenFromSettings;
  front.drawInterface = options.drawInterface;
  front.replay = options.replay;
  front.stats = options.stats;
  front.countPipeline = options.countPipeline;
  r->front_ = FrontFrame::create(front, error);
  if (!r->front_) return nullptr;
  r->front_->setFullscreenHandler([w = r.get()](bool on) { w->setFullscreen(on); });
  return r;
}

WindowRunner::~WindowRunner() {
  detach();
  // GL objects go while their context is current.
  front_.reset();
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void WindowRunner::attach(GameSession& session, std::ostream& out) {
  detach();
  session_ = &session;
  front_->attach(session);
  // A desktop window has a keyboard: prompts name its keys until another device is used.
  session.world().input().setHasKeyboard(true);
  session.world().input().setLastDevice(InputDevice::Keyboard);
  executor_ = std::make_unique<ScriptExecutor>(front_->driver(), out, [this] { frame(); });
  executor_->setScreenshot([this](const std::string& file, std::string& err) { return savePng(capture(), file, err); });
}

void WindowRunner::detach() {
  if (!session_) return;
  executor_.reset();
  front_->detach();
  session_ = nullptr;
}

double WindowRunner::limiterFps() const {
  return limiterOn() ? 1.0 / std::chrono::duration<double>(limiterPeriod_).count() : 0.0;
}

void WindowRunner::handleWindowEvent(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST: focused_ = false; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: minimized_ = true; break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED: minimized_ = false; break;
    case SDL_WINDOWEVENT_CLOSE: closed_ = true; break;
    default: return;
  }
  front_->setBackground(!focused_ || minimized_);
}

void WindowRunner::pumpEvents() {
  int winW = 0;
  int winH = 0;
  SDL_GetWindowSize(window_, &winW, &winH);
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    if (e.type == SDL_QUIT) {
      closed_ = true;
      continue;
    }
    if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) SDL_GetWindowSize(window_, &winW, &winH);
      handleWindowEvent(e.window);
      continue;
    }
    if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.keysym.sym == SDLK_F11) {
      if (e.type == SDL_KEYDOWN && e.key.repeat == 0) {
        front_->chooseFullscreen(!fullscreen_);
        setFullscreen(!fullscreen_);
      }
      continue;
    }
    front_->handleEvent(e, winW, winH);
  }
}

Picture WindowRunner::readBack(int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4U);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
  // GL's rows start at the bottom; pictures start at the top.
  const std::size_t row = static_cast<std::size_t>(width) * 4U;
  for (int y = 0; y < height / 2; ++y) {
    std::swap_ranges(p.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                     p.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                     p.rgba.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
  }
  // The window has no use for alpha; a picture of it is opaque.
  for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
  return p;
}

Picture WindowRunner::capture() {
  if (!session_) return {};
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w <= 0 || h <= 0) return {};
  front_->draw(w, h);
  return readBack(w, h);
}

void WindowRunner::frame() {
  const auto start = Clock::now();
  pumpEvents();
  if (closed_ || !session_) {
    if (executor_) executor_->requestStop();
    return;
  }
  double delta = kFixedFrame;
  if (!options_.fixedStep && !firstFrame_) {
    delta = std::min(std::chrono::duration<double>(start - lastFrame_).count(), kMaxDelta);
  }
  firstFrame_ = false;
  lastFrame_ = start;

  front_->step(delta);

  const bool last = options_.frames > 0 && framesDrawn_ + 1 >= options_.frames;
  if ((!minimized_ && !undrawn_) || last) {
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w > 0 && h > 0) {
      front_->draw(w, h);
      if (last && !options_.screenshot.empty()) {
        if (!savePng(readBack(w, h), options_.screenshot, screenshotError_) && screenshotError_.empty()) {
          screenshotError_ = options_.screenshot + ": cannot be written";
        }
      }
      const auto swapStart = Clock::now();
      SDL_GL_SwapWindow(window_);
      lastSwap_ = Clock::now() - swapStart;
    }
  }
  const double workMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  front_->frameTimed(framesDrawn_ > 0 ? std::chrono::duration<double, std::milli>(start - lastStart_).count() : workMs,
                     workMs);
  lastStart_ = start;
  ++framesDrawn_;
  if (last) {
    closed_ = true;
    executor_->requestStop();
  }
  pace(start);
}

void WindowRunner::setFullscreen(bool on) {
  if (on == fullscreen_) return;
  fullscreen_ = on;
  SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void WindowRunner::pace(Clock::time_point workStart) {
  if (undrawn_) return;
  const auto now = Clock::now();
  if (minimized_) {
    // Nothing is drawn; a few frames a second keep the services' callbacks coming.
    std::this_thread::sleep_until(workStart + periodOf(30.0));
    return;
  }
  if (vsyncSet_ && options_.maxFps <= 0 && limiterPeriod_.count() == 0 && framesDrawn_ > kSwapsBeforeJudging) {
    // Judged by the swap alone: a swap that waits for the display takes most of a refresh
    // whatever the frame cost, while an ignored interval returns at once even after a slow frame.
    const double took = std::chrono::duration<double>(lastSwap_).count();
    quickSwaps_ = took < kQuickSwapShare / refreshHz_ ? quickSwaps_ + 1 : 0;
    if (quickSwaps_ >= kQuickSwapsForLimiter) {
      limiterPeriod_ = periodOf(refreshHz_);
      nextDeadline_ = workStart;
    }
  }
  if (limiterPeriod_.count() == 0) return;
  if (nextDeadline_ == Clock::time_point{} || now - nextDeadline_ > limiterPeriod_) nextDeadline_ = workStart;
  nextDeadline_ += limiterPeriod_;
  std::this_thread::sleep_until(nextDeadline_);
}

}  // namespace gallop
