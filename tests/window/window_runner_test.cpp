// The window runner in this process, on the offscreen driver: focus and the app pause, the
// picture at any window size, frame pacing, full screen, and pictures of the game's scenes.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "app/game_session.h"
#include "app/script.h"
#include "app/desktop/window_runner.h"
#include "content/player_settings.h"
#include "platform/world.h"
#include "window/window_support.h"
#include "window/x_server.h"

namespace gallop::test {
namespace {

class WindowRunnerTest : public ::testing::Test {
 protected:
  void open(WindowOptions options = {}) {
    if (options.width == 1280) {
      options.width = 480;
      options.height = 270;
    }
    options.quality = Quality::Low;  // software GL: shadows and multisampling cost many times the frame
    std::string error;
    ASSERT_TRUE(game_.open(options, testSession(11), error)) << error;
  }
  // Before the members of derived fixtures go (an X server the window is on).
  void TearDown() override { game_.close(); }
  World& world() { return game_.world(); }
  WindowRunner& runner() { return game_.runner(); }
  void frames(int n) { game_.frames(n); }
  void send(Uint8 windowEvent) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(runner().window());
    e.window.event = windowEvent;
    SDL_PushEvent(&e);
  }
  void key(SDL_Keycode sym, Uint32 type = SDL_KEYDOWN) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(runner().window());
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  }
  // Runs script lines on the window's frames.
  int script(const std::string& text) { return game_.script(text); }
  Image picture(const std::string& artifactName) {
    const Picture p = runner().capture();
    std::string error;
    EXPECT_TRUE(savePng(p, artifact(artifactName).string(), error)) << error;
    return Image{p.width, p.height, p.rgba};
  }
  // The 3D pass drew something; until then pictures hold only the clear colour.
  bool rendererDraws() { return runner().renderer().stats().drawCalls > 0; }

  WindowSession game_;
};

// Losing focus or being minimised is the app going to the background; coming back resumes.
// A pause the game made itself (a full-screen ad) is not undone by the window.
TEST_F(WindowRunnerTest, FocusAndMinimisingPauseAndResumeTheApp) {
  WindowOptions o;
  o.fixedStep = true;
  o.vsync = false;  // as fast as the frames go
  open(o);
  frames(3);
  struct Step {
    Uint8 event;
    bool paused;
  };
  const Step steps[] = {
      {SDL_WINDOWEVENT_FOCUS_LOST, true}, {SDL_WINDOWEVENT_FOCUS_GAINED, false}, {SDL_WINDOWEVENT_MINIMIZED, true},
      {SDL_WINDOWEVENT_FOCUS_LOST, true}, {SDL_WINDOWEVENT_RESTORED, true},      {SDL_WINDOWEVENT_FOCUS_GAINED, false},
  };
  for (const auto& s : steps) {
    send(s.event);
    frames(1);
    EXPECT_EQ(world().appPaused(), s.paused) << "after window event " << int(s.event);
  }

  world().setAppPaused(true, AppPauseCause::Covered);  // as a full-screen ad does
  send(SDL_WINDOWEVENT_FOCUS_LOST);
  frames(1);
  send(SDL_WINDOWEVENT_FOCUS_GAINED);
  frames(1);
  EXPECT_TRUE(world().appPaused()) << "the window resumed an app it had not paused";
}

// Windows on a real X server: the offscreen driver draws into a surface of the size the
// window was opened at, so what follows a resize is seen only on a desktop.
class WindowRunnerOnX : public WindowRunnerTest {
 protected:
  void SetUp() override {
    if (!x_.running()) GTEST_SKIP() << x_.why();
    driver_.emplace("SDL_VIDEODRIVER", "x11");
    display_.emplace("DISPLAY", x_.display());
  }
  XServer x_;
  std::optional<ScopedEnv> driver_;
  std::optional<ScopedEnv> display_;
};

// The picture is the window's drawable at every size, before and after a resize, and the
// view fills it: sky at the top, no undrawn border.
TEST_F(WindowRunnerOnX, ThePictureFollowsAResize) {
  WindowOptions o;
  o.fixedStep = true;
  o.vsync = false;  // as fast as the frames go
  open(o);
  frames(3);
  const Image wide = picture("resize-wide.png");
  EXPECT_EQ(wide.width, 480);
  EXPECT_EQ(wide.height, 270);
  SDL_SetWindowSize(runner().window(), 200, 320);
  for (int i = 0; i < 50; ++i) {
    frames(1);
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(runner().window(), &w, &h);
    if (w == 200 && h == 320) break;
    SDL_Delay(10);
  }
  frames(2);
  const Image tall = picture("resize-tall.png");
  EXPECT_EQ(tall.width, 200);
  EXPECT_EQ(tall.height, 320);
  EXPECT_TRUE(skyLike(wide.mean(0.0, 0.05)));
  EXPECT_TRUE(skyLike(tall.mean(0.0, 0.05)));
  const Rgb bottom = tall.mean(0.95, 1.0);
  EXPECT_GT(bottom.r + bottom.g + bottom.b, 60) << "the bottom was not drawn";
}

// Offscreen swaps come back at once whatever the swap interval: the limiter takes over at the
// display's rate. --max-fps sets it from the start; --no-vsync leaves frames unpaced.
TEST_F(WindowRunnerTest, TheLimiterStandsInWhenTheSwapIntervalIsIgnored) {
  struct Case {
    bool vsync;
    int maxFps;
    bool limiter;
    double fps;  // 0: the display's refresh rate
  };
  const Case cases[] = {{true, 0, true, 0.0}, {true, 25, true, 25.0}, {false, 0, false, 0.0}, {false, 200, true, 200.0}};
  for (const auto& c : cases) {
    TearDown();
    WindowOptions o;
    o.vsync = c.vsync;
    o.maxFps = c.maxFps;
    open(o);
    frames(12);
    EXPECT_EQ(runner().limiterOn(), c.limiter) << c.vsync << " " << c.maxFps;
    if (c.limiter) {
      EXPECT_NEAR(runner().limiterFps(), c.fps > 0 ? c.fps : runner().refreshRate(), 0.01);
    }
  }
}

TEST_F(WindowRunnerTest, F11TogglesDesktopFullScreen) {
  open();
  frames(1);
  ASSERT_EQ(SDL_GetWindowFlags(runner().window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0U);
  key(SDLK_F11);
  key(SDLK_F11, SDL_KEYUP);
  frames(1);
  EXPECT_EQ(SDL_GetWindowFlags(runner().window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
  key(SDLK_F11);
  frames(1);
  EXPECT_EQ(SDL_GetWindowFlags(runner().window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0U);

  // --fullscreen opens on the desktop's mode; F11 leaves it for a window.
  TearDown();
  WindowOptions o;
  o.fullscreen = true;
  open(o);
  frames(1);
  EXPECT_EQ(SDL_GetWindowFlags(runner().window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
  key(SDLK_F11);
  frames(1);
  EXPECT_EQ(SDL_GetWindowFlags(runner().window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0U);
}

// A player who never picked a quality starts on Low where the picture is drawn on the CPU,
// and the settings show what is in force; a stored pick stands, and so does the command line.
TEST_F(WindowRunnerTest, AQualityNeverPickedStartsLowOnASoftwareRasteriser) {
  struct Case {
    const char* what;
    bool fromSettings;  // no --quality on the command line
    std::optional<QualityPreset> picked;
    Quality onSoftware;
  };
  const Case cases[] = {
      {"nothing picked", true, std::nullopt, Quality::Low},
      {"high picked", true, QualityPreset::High, Quality::High},
      {"--quality high", false, std::nullopt, Quality::High},
  };
  for (const Case& c : cases) {
    game_.close();
    WindowOptions o;
    o.width = 480;
    o.height = 270;
    o.quality = Quality::High;  // as the command line's default
    o.qualityFromSettings = c.fromSettings;
    std::string error;
    ASSERT_TRUE(game_.open(o, testSession(11), error, [&](GameSession& session) {
      if (!c.picked) return;
      Preferences& prefs = *session.world().service<Preferences>();
      // Picked on the settings screen: away from the default and back again, both stored.
      prefs.change([](PlayerSettings& s) { s.quality = QualityPreset::Low; });
      prefs.change([&](PlayerSettings& s) { s.quality = *c.picked; });
    })) << error;
    frames(1);
    const bool software = runner().renderer().softwareRasterised();
    EXPECT_EQ(runner().renderer().quality(), software ? c.onSoftware : Quality::High) << c.what;
    // High on a software rasteriser draws the scene at three quarters of the window a side.
    const bool scaled = software && runner().renderer().quality() == Quality::High;
    EXPECT_EQ(runner().renderer().renderScale(), scaled ? 0.75F : 1.0F) << c.what;
    if (c.fromSettings) {
      EXPECT_EQ(playerSettings(world()).quality == QualityPreset::High, runner().renderer().quality() == Quality::High)
          << c.what << ": the settings show the quality in force";
    }
  }
}

// Closing the window ends a script at the next frame, as a clean end.
TEST_F(WindowRunnerTest, ClosingTheWindowEndsTheScriptCleanly) {
  WindowOptions o;
  o.fixedStep = true;
  o.vsync = false;  // as fast as the frames go
  open(o);
  send(SDL_WINDOWEVENT_CLOSE);
  EXPECT_EQ(script("wait 600\ndump\n"), 0);
  EXPECT_TRUE(runner().closed());
  EXPECT_LT(world().time().unscaledTime(), 1.0);
  EXPECT_EQ(game_.printed().find("STATE"), std::string::npos);
}

// Pictures of the game as a player sees it; each is kept under artifacts/.
TEST_F(WindowRunnerTest, PicturesOfTheSplashTheMenuAndARace) {
  WindowOptions o;
  o.fixedStep = true;
  o.vsync = false;  // as fast as the frames go
  o.width = 640;
  o.height = 360;
  o.quality = Quality::Low;
  std::string error;
  // Only a machine where no GL context can be made at all has no pictures to judge.
  if (!game_.open(o, testSession(11), error)) GTEST_SKIP() << "no GL 3.3 context can be made here: " << error;
  frames(30);
  const Image splash = picture("splash.png");
  ASSERT_EQ(script("until-scene menu 30\nframes 30\n"), 0);
  const Image menu = picture("menu.png");
  ASSERT_EQ(script("menu Start\nframes 3\nmenu SelectHorse\nframes 3\nlevel 1\nstart-level\nuntil-scene race 30\n"
                   "wait 1.5\n"),
            0);
  const Image start = picture("race-start.png");
  ASSERT_EQ(script("autopilot on\nwait 6\n"), 0);
  const Image racing = picture("race.png");
  ASSERT_EQ(script("wait 0.5\n"), 0);
  const Image later = picture("race-later.png");
  // A scene that draws nothing is the very fault these pictures are here to show.
  ASSERT_TRUE(rendererDraws()) << "the 3D pass drew nothing";

  for (const Image* img : {&splash, &menu, &start, &racing}) EXPECT_GT(img->colours(), 8) << "one flat colour";
  for (const Image* img : {&start, &racing}) {
    // Above the horizon, between the HUD's corner cards and below its progress bar: a light
    // sky of any time of day (a morning sky is warm rather than blue); the track below is darker.
    const auto lightSky = [](Rgb c) { return c.r + c.g + c.b > 420; };
    const Rgb top = img->mean(0.12, 0.22, 0.35, 0.65);
    EXPECT_TRUE(lightSky(top)) << "no sky at the top: " << top.r << " " << top.g << " " << top.b;
    EXPECT_FALSE(lightSky(img->mean(0.75, 1.0))) << "sky where the track should be";
  }
  // The horse runs: the lower middle of the picture changes between two moments.
  EXPECT_GT(changedShare(racing, later, 0.5, 1.0), 0.02);
}

}  // namespace
}  // namespace gallop::test
