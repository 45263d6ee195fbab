#pragma once
// Running gallop in a window for the tests: the game in a hidden window of this process (a
// WindowSession), or the program as a child process (the offscreen video driver comes from
// the test's environment), its pictures, and what to look for in them.
#include <gtest/gtest.h>

#include <array>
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

#include <stb/stb_image.h>

#include "app/game_session.h"
#include "app/script.h"
#include "app/window/window_runner.h"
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

// Where the centre of the menu's button `name` lies in a `width`×`height` window, from the
// menu's own layout; (0, 0) when the menu has no such button.
inline WindowPoint menuButtonIn(const std::string& name, int width, int height) {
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
  const Vec2 at = canvasToWindow(layout->screenRect().center(), window);
  return {static_cast<int>(at.x), static_cast<int>(at.y)};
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
