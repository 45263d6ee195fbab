#pragma once
// Running gallop in a window for the tests: the game in a hidden window of this process (a
// WindowSession), or the program as a child process (the offscreen video driver comes from
// the test's environment), its pictures, and what to look for in them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <SDL.h>
#include <stb/stb_image.h>

#include "app/game_session.h"
#include "app/script.h"
#include "app/desktop/window_runner.h"
#include "horse/horse_controller.h"
#include "race/race_controller.h"
#include "content/game_scenes.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace gallop::test {

// A hidden window of `width`×`height` at fixed 1/60 s frames without vsync, drawn in the low
// preset: on software GL shadows and multisampling cost many times the frame.
inline WindowOptions testWindow(int width, int height) {
  WindowOptions o;
  o.width = width;
  o.height = height;
  o.hidden = true;
  o.quality = Quality::Low;
  o.fixedStep = true;
  o.vsync = false;
  return o;
}

// A game session of the shipped data, quiet on the console.
inline SessionOptions testSession(std::uint64_t seed = 1) {
  SessionOptions s;
  s.dataDir = GALLOP_DATA_DIR;
  s.seed = seed;
  s.console = false;
  // These sessions are drawn: the figures move as in a window.
  s.watched = true;
  return s;
}

// As when someone plays: nothing answers the consent form or closes a full-screen ad by
// itself, and every ad fills and shows, so each case meets the ad it asks for.
inline SessionOptions playerSession(std::uint64_t seed = 1) {
  SessionOptions s = testSession(seed);
  s.headless = false;
  s.automated = false;
  return s;
}
inline void everyAdFills(GameSession& session) {
  for (SimAdsSettings* sim : {&session.ads().network->settings(), &session.ads().secondNetwork->settings()}) {
    for (SimFormatSettings* f : {&sim->banner, &sim->rectBanner, &sim->interstitial, &sim->rewarded, &sim->appOpen}) {
      f->fill = 1.0;
      f->showFailure = 0.0;
    }
    for (SimPlacementSettings* p : {&sim->secondInterstitial, &sim->secondRewarded}) {
      p->fill = 1.0;
      p->showFailure = 0.0;
    }
  }
}

// The horse the player rides in the loaded race, or nullptr.
inline HorseController* playerHorseIn(World& world) {
  for (HorseController* h : world.findObjectsOfType<HorseController>(false)) {
    if (h->PlayerControlled) return h;
  }
  return nullptr;
}
// The race is on: the player's horse is there and time runs at the race's pace.
inline bool raceRunning(World& world) {
  return world.activeSceneName() == "race" && playerHorseIn(world) &&
         world.time().timeScale() == GController::kRaceScale;
}
// How far `horse` turned (radians, + to its right) while `play` ran.
inline double turnWhile(const HorseController& horse, const std::function<void()>& play) {
  const Vec3 before = horse.transform().forward();
  const Vec3 right = horse.transform().right();
  play();
  const Vec3 after = horse.transform().forward();
  return std::atan2(glm::dot(after, right), glm::dot(after, before));
}

// The SDL events a keyboard, a gamepad, the mouse and fingers send, as the runner pumps them
// (push them) or a device layer takes them (hand them over). The mouse is at a point of the
// window; a finger at a point of a window of `windowSize`.
inline SDL_Event keyEvent(SDL_Window* window, SDL_Keycode sym, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = window ? SDL_GetWindowID(window) : 0;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}
inline SDL_Event padButtonEvent(SDL_JoystickID pad, int button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = pad;
  e.cbutton.button = static_cast<Uint8>(button);
  e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}
inline SDL_Event padAxisEvent(SDL_JoystickID pad, int axis, int value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = pad;
  e.caxis.axis = static_cast<Uint8>(axis);
  e.caxis.value = static_cast<Sint16>(value);
  return e;
}
inline SDL_Event mouseButtonEvent(SDL_Window* window, Vec2 windowPoint, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = window ? SDL_GetWindowID(window) : 0;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = static_cast<int>(windowPoint.x);
  e.button.y = static_cast<int>(windowPoint.y);
  return e;
}
// The mouse moving to `windowPoint`, with the left button held or not.
inline SDL_Event mouseMotionEvent(SDL_Window* window, Vec2 windowPoint, bool held) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = window ? SDL_GetWindowID(window) : 0;
  e.motion.state = held ? SDL_BUTTON_LMASK : 0;
  e.motion.x = static_cast<int>(windowPoint.x);
  e.motion.y = static_cast<int>(windowPoint.y);
  return e;
}
// `type` is SDL_FINGERDOWN, SDL_FINGERMOTION or SDL_FINGERUP.
inline SDL_Event fingerEvent(Uint32 type, SDL_FingerID finger, Vec2 windowPoint, Vec2 windowSize) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = windowPoint.x / windowSize.x;
  e.tfinger.y = windowPoint.y / windowSize.y;
  e.tfinger.pressure = 1.0F;
  return e;
}
inline SDL_Event windowEvent(SDL_Window* window, Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window ? SDL_GetWindowID(window) : 0;
  e.window.event = event;
  return e;
}
inline void push(SDL_Event e) { SDL_PushEvent(&e); }

// The game running in a window of this process, as the program runs it: open() makes the
// window and the session, attaches them and begins the game (the splash).
class WindowSession {
 public:
  WindowSession() = default;
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;
  ~WindowSession() { close(); }

  // False with `error` set when the window or the session cannot be opened. `prepare` runs on
  // the session before the game begins (e.g. everyAdFills).
  bool open(const WindowOptions& window, const SessionOptions& session, std::string& error,
            const std::function<void(GameSession&)>& prepare = {}) {
    close();
    runner_ = WindowRunner::open(window, error);
    if (!runner_) return false;
    session_ = GameSession::open(session, error);
    if (!session_) {
      runner_.reset();
      return false;
    }
    if (prepare) prepare(*session_);
    runner_->attach(*session_, out_);
    session_->begin();
    return true;
  }
  void close() {
    if (runner_) runner_->detach();
    session_.reset();
    runner_.reset();
  }

  bool isOpen() const { return runner_ && session_; }
  WindowRunner& runner() { return *runner_; }
  GameSession& session() { return *session_; }
  World& world() { return session_->world(); }
  // What the runner printed (script dumps, notices).
  std::string printed() const { return out_.str(); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) runner_->frame();
  }
  // Frames until `done` holds; false after `limit` frames.
  bool framesUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      runner_->frame();
    }
    return done();
  }
  // Runs an automation script on the window's frames; its exit status.
  int script(const std::string& text) {
    const ScriptParse parsed = parseScript(text);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    return runner_->executor().runScript(parsed.commands);
  }

 private:
  std::unique_ptr<WindowRunner> runner_;
  std::unique_ptr<GameSession> session_;
  std::ostringstream out_;
};

// A pixel of a window, counted from its top left.
struct WindowPoint {
  int x = 0;
  int y = 0;
};

// Where the menu's widget `name` lies in a `width`×`height` window, from the menu's own
// layout: its corners, top left and bottom right, in window pixels; all 0 when the menu has no
// such widget.
struct WindowRect {
  WindowPoint topLeft, bottomRight;
  WindowPoint centre() const { return {(topLeft.x + bottomRight.x) / 2, (topLeft.y + bottomRight.y) / 2}; }
};
inline WindowRect menuWidgetIn(const std::string& name, int width, int height) {
  std::string error;
  auto session = GameSession::open(testSession(), error);
  if (!session) return {};
  World& world = session->world();
  world.loadSceneNow(kMenuScene);
  world.step(1.0 / 60.0);
  const Vec2 window{static_cast<float>(width), static_cast<float>(height)};
  setCanvasWindow(world, window);
  SceneObject* o = world.find(name);
  RectLayout* layout = o ? o->get<RectLayout>() : nullptr;
  if (!layout) return {};
  const Rect r = layout->screenRect();
  const Vec2 a = canvasToWindow({r.x, r.y + r.height}, window);
  const Vec2 b = canvasToWindow({r.x + r.width, r.y}, window);
  return {{static_cast<int>(a.x), static_cast<int>(a.y)}, {static_cast<int>(b.x), static_cast<int>(b.y)}};
}

// Where the centre of the menu's button `name` lies in a `width`×`height` window.
inline WindowPoint menuButtonIn(const std::string& name, int width, int height) {
  return menuWidgetIn(name, width, height).centre();
}

struct ProgramRun {
  int status = -1;
  std::string out;  // standard output and error
};

// Runs `command` through the shell; `script` goes to its standard input.
inline ProgramRun runShell(const std::string& command, const std::string& script = "") {
  const auto dir = std::filesystem::temp_directory_path() / ("gallop-window-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto scriptFile = dir / "stdin.txt";
  std::ofstream(scriptFile) << script;
  ProgramRun r;
  FILE* p = ::popen((command + " < " + scriptFile.string() + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) r.out += buf.data();
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Window runs draw in the low preset unless a test asks otherwise: on software GL shadows and
// 4x multisampling cost many times the frame, and no test here depends on them.
inline ProgramRun runGallop(const std::string& args, const std::string& script = "", const std::string& env = "") {
  const bool window = args.find("--headless") == std::string::npos && args.find("--quality") == std::string::npos;
  return runShell(env + " " + GALLOP_BINARY + (window ? " --quality low " : " ") + args, script);
}

inline std::filesystem::path artifact(const std::string& name) {
  const std::filesystem::path dir = GALLOP_ARTIFACT_DIR;
  std::filesystem::create_directories(dir);
  return dir / name;
}

struct Rgb {
  int r = 0, g = 0, b = 0;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows from the top

  Rgb at(int x, int y) const {
    const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4U;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  // The mean colour of a band of rows (and, if given, of columns), as fractions of the size.
  Rgb mean(double top, double bottom, double left = 0.0, double right = 1.0) const {
    long long r = 0, g = 0, b = 0, n = 0;
    for (int y = static_cast<int>(top * height); y < static_cast<int>(bottom * height); ++y) {
      for (int x = static_cast<int>(left * width); x < static_cast<int>(right * width); x += 4) {
        const Rgb c = at(x, y);
        r += c.r;
        g += c.g;
        b += c.b;
        ++n;
      }
    }
    if (n == 0) return {};
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
  }
  // How many distinct colours (to 4 bits a channel) the picture holds.
  int colours() const {
    std::vector<bool> seen(4096, false);
    int n = 0;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
      const int key = (rgba[i] >> 4) << 8 | (rgba[i + 1] >> 4) << 4 | (rgba[i + 2] >> 4);
      if (!seen[static_cast<std::size_t>(key)]) {
        seen[static_cast<std::size_t>(key)] = true;
        ++n;
      }
    }
    return n;
  }
};

inline Image loadPng(const std::filesystem::path& file) {
  Image img;
  int channels = 0;
  unsigned char* data = stbi_load(file.string().c_str(), &img.width, &img.height, &channels, 4);
  if (!data) return {};
  img.rgba.assign(data, data + static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 4U);
  stbi_image_free(data);
  return img;
}

// A daytime sky: clearly more blue than red, and light.
inline bool skyLike(Rgb c) { return c.b > c.r + 20 && c.b > 120; }

// Share of the pixels in a band of rows that differ between two pictures of one size.
inline double changedShare(const Image& a, const Image& b, double top, double bottom) {
  if (a.width != b.width || a.height != b.height || a.width == 0) return 0.0;
  long long changed = 0, n = 0;
  for (int y = static_cast<int>(top * a.height); y < static_cast<int>(bottom * a.height); ++y) {
    for (int x = 0; x < a.width; ++x) {
      const Rgb p = a.at(x, y);
      const Rgb q = b.at(x, y);
      if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30) ++changed;
      ++n;
    }
  }
  return n ? static_cast<double>(changed) / static_cast<double>(n) : 0.0;
}

}  // namespace gallop::test
