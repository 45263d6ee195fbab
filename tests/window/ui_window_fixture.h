#pragma once
// A hidden window running a real game session, for the interface's picture and pointer
// tests: frames advance at a fixed 1/60 s, pictures are read back from the drawn frame, and
// the player's mouse and fingers are SDL events on the queue the runner pumps.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "app/frame_driver.h"
#include "app/game_session.h"
#include "app/front/ad_overlay.h"
#include "app/desktop/window_runner.h"
#include "platform/ui.h"
#include "support/temp_dir.h"
#include "window/window_support.h"

namespace gallop::ui_test {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// A rect of the picture in whole pixels, rows from the top.
struct Pixels {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
};

// The widget at `path` under `under`; a missing one stops the test, reported as failed,
// rather than being read.
SceneObject& part(SceneObject* under, std::string_view path);

Rgb pixel(const Picture& p, int x, int y);
// Share of the pixels of `r` for which `pred` holds.
double share(const Picture& p, const Pixels& r, const std::function<bool(Rgb)>& pred);
// Share of the pixels of `r` that differ (by more than `tolerance` summed over r, g, b).
double changed(const Picture& a, const Picture& b, const Pixels& r, int tolerance = 24);
Rgb mean(const Picture& p, const Pixels& r);

// Colours of the interface: the cream lettering, the gold of values, titles and stars, the
// orange and green button faces.
bool cream(Rgb c);
bool gold(Rgb c);
bool orangeFace(Rgb c);
bool greenFace(Rgb c);

class UiWindowTest : public ::testing::Test {
 public:
  Pixels pixelsOf(const Rect& canvasRect) const;
  Pixels pixelsOf(const SceneObject& widget) const;

 protected:
  void TearDown() override;
  // Opens a `w`×`h` window and begins the game. A player session leaves full-screen ads and
  // the consent form to the player; otherwise they close and answer by themselves.
  void open(int w = 960, int h = 540, bool player = false, long long coins = -1);

  World& world() { return session_->world(); }
  void frames(int n);
  // Frames until `done` holds; false after `limit` frames.
  bool framesUntil(const std::function<bool()>& done, int limit = 3000);
  // While one lives, frames step the game as in a window but draw nothing; when it ends one
  // picture is drawn (no game time passes), which lays the interface out for the window as a
  // player would see it. Anything tapped or clicked meanwhile wants a `redraw()` first.
  class Skim {
   public:
    explicit Skim(UiWindowTest& test);
    ~Skim();
    Skim(const Skim&) = delete;
    Skim& operator=(const Skim&) = delete;

   private:
    UiWindowTest& test_;
    bool outer_;  // the outermost of nested ones
  };
  // Draws the world as it is now, no game time passing: lays the interface out.
  void redraw();
  // framesUntil with nothing drawn, for waits the test looks at none of (a scene loading, the
  // walk-up to a race, the stars counting in): the game steps as in a window, and pictures
  // taken after draw it as it is then.
  bool skimUntil(const std::function<bool()>& done, int limit = 3000);
  int script(const std::string& text);
  // A script run the same way, nothing drawn.
  int skimScript(const std::string& text);
  AdOverlayLayout overlay() const;
  // Frames until no full-screen ad or form covers the game, nothing drawn on the way.
  bool uncovered(int limit = 3000);
  // To the main menu, nothing drawn on the way.
  bool toMenu();
  // From the menu to a running race of `level` (the HUD up) by script, nothing drawn on the way.
  bool toRace(int level);
  // "Restart" from the results, and frames until the new race runs, its HUD up, nothing
  // drawn on the way.
  bool restart();
  // Rides the race to its end by autopilot in `mode`, the window's frame driver stepping the
  // game as headless runs do and nothing drawn on the way (pictures of the race itself are
  // other tests'); false when no result panel shows within `seconds` of game time.
  bool rideToTheEnd(AutopilotMode mode, double seconds = 400.0);

  // The picture as drawn now (no game time passes); saved under the artefacts as `name`.png.
  Picture shot(const std::string& name);
  Vec2 windowPoint(Vec2 canvasPoint) const;

  // A left click or a finger's tap at the middle of `widget` (or a canvas point), then a frame.
  void click(const SceneObject& widget);
  void click(Vec2 canvasPoint);
  void tap(const SceneObject& widget);
  void tap(Vec2 canvasPoint);
  void fingerDown(long long finger, Vec2 canvasPoint);
  void fingerMove(long long finger, Vec2 canvasPoint);
  void fingerUp(long long finger, Vec2 canvasPoint);
  void mouseDown(Vec2 canvasPoint);
  void mouseUp(Vec2 canvasPoint);
  // The mouse moving to a canvas point, its left button held or not.
  void mouseMove(Vec2 canvasPoint, bool held);
  // A key pressed and let go, then a frame.
  void key(SDL_Keycode sym);
  // Presses a control of the ad overlay (a close button, the consent choice) with the mouse.
  bool pressOverlay(AdOverlayLayout::Control control);

  test::TempDir dir_;
  test::WindowSession game_;
  WindowRunner* runner_ = nullptr;   // game_'s, while it is open
  GameSession* session_ = nullptr;
  int width_ = 0, height_ = 0;

 private:
  void pushFinger(Uint32 type, long long finger, Vec2 canvasPoint);
  void pushButton(Uint32 type, Vec2 canvasPoint);
};

}  // namespace gallop::ui_test
