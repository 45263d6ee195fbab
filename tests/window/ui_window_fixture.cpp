/*
 * Reads pixels out of pictures and drives a windowed game session for tests. The free helpers
 * measure regions of a picture by colour or by difference, all clipped through one pixel walk. The
 * fixture's `open` must come first, since it sets the runner and session pointers the other
 * methods use. Input goes from canvas coordinates through `windowPoint` into queued events, and a
 * later frame lets the game act on them. Waits share one undrawn flag on the runner, so nested
 * waits redraw once, at the end of the outermost.
 */
#include "ui_window_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "app/script.h"
#include "platform/object.h"
#include "platform/settings.h"
#include "platform/store.h"
#include "platform/world.h"
#include "race/progress.h"
#include "race/race_controller.h"

namespace gallop::ui_test {

// A null `under` and a path that finds nothing end the same way, in the exception, so the
// reference returned is always to a real object.
SceneObject& part(SceneObject* under, std::string_view path) {
  SceneObject* o = under ? under->findPath(path) : nullptr;
  if (!o) throw std::runtime_error("no widget at " + std::string(path));
  return *o;
}

Rgb pixel(const Picture& p, int x, int y) {
  // Four bytes a pixel, row after row: in a picture 320 wide, (5, 2) starts at byte (2 * 320 + 5)
  // * 4 = 2580. The point must lie inside the picture, as nothing here checks it.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4U;
  return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
}

namespace {
// Visits x0 up to but not including x1, and the same for y, clipped to the picture. An inverted or
// wholly outside rect visits nothing, which is why the callers handle a count of zero.
template <typename F>
void each(const Picture& p, const Pixels& r, F&& f) {
  for (int y = std::max(0, r.y0); y < std::min(p.height, r.y1); ++y) {
    for (int x = std::max(0, r.x0); x < std::min(p.width, r.x1); ++x) f(x, y);
  }
}
}  // namespace

double share(const Picture& p, const Pixels& r, const std::function<bool(Rgb)>& pred) {
  long long hit = 0, n = 0;
  each(p, r, [&](int x, int y) {
    hit += pred(pixel(p, x, y)) ? 1 : 0;
    ++n;
  });
  return n ? static_cast<double>(hit) / static_cast<double>(n) : 0.0;
}

double changed(const Picture& a, const Picture& b, const Pixels& r, int tolerance) {
  // Pictures of different sizes count as wholly changed. Past this point the clipping done against
  // `a` holds for `b` too.
  if (a.width != b.width || a.height != b.height) return 1.0;
  long long hit = 0, n = 0;
  each(a, r, [&](int x, int y) {
    const Rgb p = pixel(a, x, y);
    const Rgb q = pixel(b, x, y);
    // The sum must exceed the tolerance: at 24, differences of 8, 8 and 8 do not count, while 9, 8
    // and 8 do.
    hit += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > tolerance ? 1 : 0;
    ++n;
  });
  return n ? static_cast<double>(hit) / static_cast<double>(n) : 0.0;
}

Rgb mean(const Picture& p, const Pixels& r) {
  long long R = 0, G = 0, B = 0, n = 0;
  each(p, r, [&](int x, int y) {
    const Rgb c = pixel(p, x, y);
    R += c.r;
    G += c.g;
    B += c.b;
    ++n;
  });
  if (!n) return {};
  return {static_cast<int>(R / n), static_cast<int>(G / n), static_cast<int>(B / n)};
}

bool cream(Rgb c) { return c.r > 220 && c.g > 210 && c.b > 180; }
// Blue keeps this apart from `cream`, but it overlaps `orangeFace`: (210, 170, 80) passes both.
bool gold(Rgb c) { return c.r > 200 && c.g > 150 && c.g < 235 && c.b < 140; }
bool orangeFace(Rgb c) { return c.r > 200 && c.g > 80 && c.g < 200 && c.b < 90; }
bool greenFace(Rgb c) { return c.g > 120 && c.g > c.r + 40 && c.g > c.b + 40; }

void UiWindowTest::TearDown() {
  game_.close();
  runner_ = nullptr;
  session_ = nullptr;
}

// Negative `coins` leaves the stored amount alone, while 0 is written as a real amount. A failed
// open returns from here with `runner_` and `session_` still unset.
void UiWindowTest::open(int w, int h, bool player, long long coins) {
  SessionOptions options = player ? test::playerSession() : test::testSession();
  options.storePath = dir_ / "save.db";
  std::string error;
  // A player session leaves the ads to the player, and every ad fills and shows, so the
  // player meets each one the game asks for.
  ASSERT_TRUE(game_.open(test::testWindow(w, h), options, error, [&](GameSession& session) {
    if (player) test::everyAdFills(session);
    if (coins >= 0) session.world().store().setInt(progress::kGameCoins, static_cast<int>(coins));
  })) << error;
  runner_ = &game_.runner();
  session_ = &game_.session();
  SDL_GL_GetDrawableSize(runner_->window(), &width_, &height_);
}

void UiWindowTest::frames(int n) { game_.frames(n); }

bool UiWindowTest::framesUntil(const std::function<bool()>& done, int limit) { return game_.framesUntil(done, limit); }

int UiWindowTest::script(const std::string& text) { return game_.script(text); }

// `outer_` is read before the flag is raised, so only the first of nested ones sees drawing still
// on. In `toRace`, the ones inside `toMenu` and `uncovered` therefore end without a picture.
UiWindowTest::Skim::Skim(UiWindowTest& test) : test_(test), outer_(!test.runner_->undrawn()) {
  test_.runner_->setUndrawn(true);
}
UiWindowTest::Skim::~Skim() {
  if (!outer_) return;
  test_.runner_->setUndrawn(false);
  test_.redraw();
}

void UiWindowTest::redraw() { runner_->capture(); }

// The result is settled before `skim` ends, so `done` is not asked again after the closing redraw.
bool UiWindowTest::skimUntil(const std::function<bool()>& done, int limit) {
  Skim skim(*this);
  return framesUntil(done, limit);
}

int UiWindowTest::skimScript(const std::string& text) {
  Skim skim(*this);
  return script(text);
}

AdOverlayLayout UiWindowTest::overlay() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(runner_->window(), &w, &h);
  return layoutAdOverlay(session_->ads(), {static_cast<float>(w), static_cast<float>(h)});
}

bool UiWindowTest::uncovered(int limit) {
  Skim skim(*this);  // an ad's own pictures are the overlay tests'
  return framesUntil([&] { return overlay().cover == AdOverlayLayout::Cover::None; }, limit);
}

bool UiWindowTest::toMenu() {
  Skim skim(*this);
  // Each wait has its own limit of 3000 frames, 50 seconds of game time at 1/60 s.
  return framesUntil([&] { return runner_->driver().sceneReady("menu"); }) && uncovered();
}

bool UiWindowTest::toRace(int level) {
  Skim skim(*this);
  if (!toMenu()) return false;
  if (script("menu Start\nmenu SelectHorse\nlevel " + std::to_string(level) +
             "\nstart-level\nuntil-scene race 60\n") != 0) {
    return false;
  }
  return framesUntil([&] {
    GController* gc = GController::gc.get();
    return gc && gc->hud && gc->hud->live() && overlay().cover == AdOverlayLayout::Cover::None;
  });
}

bool UiWindowTest::restart() {
  // Taken before the script runs, so a load that happens during the script still counts as a
  // change.
  const auto loads = world().loadCount();
  Skim skim(*this);
  if (script("race Restart\n") != 0) return false;
  // Without this wait, the old race's HUD, if still live, could satisfy the next one at once.
  if (!framesUntil([&] { return world().loadCount() != loads; }, 2000)) return false;
  return framesUntil([&] {
    GController* g = GController::gc.get();
    return g && g->hud && g->hud->live() && overlay().cover == AdOverlayLayout::Cover::None;
  });
}

bool UiWindowTest::rideToTheEnd(AutopilotMode mode, double seconds) {
  FrameDriver& driver = runner_->driver();
  driver.setAutopilot(mode);
  // Steps the driver directly, at most seconds * 60 times: 24000 for the default 400.
  for (int i = 0; i < static_cast<int>(seconds * 60.0) && !driver.raceEnded(); ++i) driver.frame(1.0 / 60.0);
  driver.setAutopilot(AutopilotMode::Off);
  frames(1);  // the end drawn once, as the window would
  return driver.raceEnded();
}

Picture UiWindowTest::shot(const std::string& name) {
  Picture p = runner_->capture();
  const std::filesystem::path dir = std::filesystem::path(GALLOP_ARTIFACT_DIR) / "ui";
  std::filesystem::create_directories(dir);
  std::string error;
  // A failed save marks the test failed but does not stop it, and the picture is still returned.
  EXPECT_TRUE(savePng(p, (dir / (name + ".png")).string(), error)) << error;
  return p;
}

Vec2 UiWindowTest::windowPoint(Vec2 canvasPoint) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(runner_->window(), &w, &h);
  return canvasToWindow(canvasPoint, {static_cast<float>(w), static_cast<float>(h)});
}

Pixels UiWindowTest::pixelsOf(const Rect& r) const {
  // The drawable may have more pixels than the window has points.
  int w = 0, h = 0;
  SDL_GetWindowSize(runner_->window(), &w, &h);
  // A window 640 points wide with a drawable of 1280 pixels gives 2, and the width's ratio serves
  // both axes.
  const float k = w > 0 ? static_cast<float>(width_) / static_cast<float>(w) : 1.0F;
  // Canvas y grows upwards and picture rows grow downwards, so the rect's top edge, y + height,
  // becomes y0.
  const Vec2 a = windowPoint({r.x, r.y + r.height}) * k;
  const Vec2 b = windowPoint({r.x + r.width, r.y}) * k;
  return {static_cast<int>(a.x + 0.5F), static_cast<int>(a.y + 0.5F), static_cast<int>(b.x + 0.5F),
          static_cast<int>(b.y + 0.5F)};
}

Pixels UiWindowTest::pixelsOf(const SceneObject& widget) const {
  const auto* layout = widget.get<RectLayout>();
  EXPECT_TRUE(layout) << widget.name();
  // A widget without a layout fails the test and yields an empty rect, for which `share` gives 0.
  return layout ? pixelsOf(layout->screenRect()) : Pixels{};
}

void UiWindowTest::pushButton(Uint32 type, Vec2 canvasPoint) {
  test::push(test::mouseButtonEvent(runner_->window(), windowPoint(canvasPoint), type == SDL_MOUSEBUTTONDOWN));
}

void UiWindowTest::pushFinger(Uint32 type, long long finger, Vec2 canvasPoint) {
  int w = 0, h = 0;
  SDL_GetWindowSize(runner_->window(), &w, &h);
  // SDL finger positions are fractions of the window, hence the window's size passed along.
  test::push(test::fingerEvent(type, finger, windowPoint(canvasPoint), {static_cast<float>(w), static_cast<float>(h)}));
}

void UiWindowTest::mouseDown(Vec2 p) { pushButton(SDL_MOUSEBUTTONDOWN, p); }
void UiWindowTest::mouseUp(Vec2 p) { pushButton(SDL_MOUSEBUTTONUP, p); }
void UiWindowTest::mouseMove(Vec2 p, bool held) {
  test::push(test::mouseMotionEvent(runner_->window(), windowPoint(p), held));
}
void UiWindowTest::fingerDown(long long f, Vec2 p) { pushFinger(SDL_FINGERDOWN, f, p); }
void UiWindowTest::fingerMove(long long f, Vec2 p) { pushFinger(SDL_FINGERMOTION, f, p); }
void UiWindowTest::fingerUp(long long f, Vec2 p) { pushFinger(SDL_FINGERUP, f, p); }

// Press and release are both queued before the one frame runs.
void UiWindowTest::click(Vec2 p) {
  mouseDown(p);
  mouseUp(p);
  frames(1);
}

void UiWindowTest::tap(Vec2 p) {
  // The same finger id on both events ties the release to its touch.
  fingerDown(7, p);
  fingerUp(7, p);
  frames(1);
}

void UiWindowTest::click(const SceneObject& widget) {
  const auto* layout = widget.get<RectLayout>();
  ASSERT_TRUE(layout) << widget.name();
  click(layout->screenRect().center());
}

void UiWindowTest::tap(const SceneObject& widget) {
  const auto* layout = widget.get<RectLayout>();
  ASSERT_TRUE(layout) << widget.name();
  tap(layout->screenRect().center());
}

void UiWindowTest::key(SDL_Keycode sym) {
  for (const bool down : {true, false}) test::push(test::keyEvent(runner_->window(), sym, down));
  frames(1);
}

// Works from the overlay as laid out at this moment. A control absent from it gives false with no
// event sent and no frame run; true means only that the click was made.
bool UiWindowTest::pressOverlay(AdOverlayLayout::Control control) {
  const AdOverlayLayout l = overlay();
  const AdOverlayLayout::Target* t = l.find(control);
  if (!t) return false;
  click(t->rect.center());
  return true;
}

}  // namespace gallop::ui_test
