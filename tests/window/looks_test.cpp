// The game's looks as a player sees them: the race from the follow camera and from the
// rider's own eyes. Pictures are read back from a hidden window and kept under the build's
// artefacts (ui/looks_*.png).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/frame_driver.h"
#include "app/gl/gl_renderer.h"
#include "app/desktop/window_runner.h"
#include "content/horse_rig.h"
#include "content/race_parts.h"
#include "content/scenery.h"
#include "content/track_props.h"
#include "horse/horse_gait.h"
#include "menu/menu_manager.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/render.h"
#include "platform/store.h"
#include "platform/world.h"
#include "race/progress.h"
#include "race/race_controller.h"
#include "track/camera_view.h"
#include "ui_window_fixture.h"

namespace gallop::ui_test {
namespace {

class Looks : public UiWindowTest {
 protected:
  void TearDown() override {
    RaceCameraView::preferred = CameraView::Follow;
    UiWindowTest::TearDown();
  }
  // A running race of `level` with every level open.
  bool race(int level) {
    open(960, 540);
    world().store().setInt(progress::kLevels, 19);
    return toRace(level);
  }
  GController& gc() { return *GController::gc.get(); }
  // The mean colour of a part of the picture given in shares of its width and height.
  Rgb meanOf(const Picture& p, double x0, double y0, double x1, double y1) const {
    return mean(p, Pixels{static_cast<int>(x0 * width_), static_cast<int>(y0 * height_), static_cast<int>(x1 * width_),
                          static_cast<int>(y1 * height_)});
  }
};

int luminance(Rgb c) { return (c.r * 3 + c.g * 6 + c.b) / 10; }

// Where two pictures differ: the rows and columns of the pixels that changed, and how many.
struct Extent {
  int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
  int pixels = 0;
  int height() const { return bottom - top + 1; }
};
Extent difference(const Picture& a, const Picture& b, int w, int h) {
  Extent e;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb p = pixel(a, x, y), q = pixel(b, x, y);
      if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) <= 24) continue;
      e.top = std::min(e.top, y);
      e.bottom = std::max(e.bottom, y);
      e.left = std::min(e.left, x);
      e.right = std::max(e.right, x);
      ++e.pixels;
    }
  }
  return e;
}

// The mean colour of `with` where it differs from `without`.
Rgb meanWhereChanged(const Picture& with, const Picture& without, int w, int h) {
  long long r = 0, g = 0, b = 0, n = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb p = pixel(with, x, y), q = pixel(without, x, y);
      if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) <= 24) continue;
      r += p.r;
      g += p.g;
      b += p.b;
      ++n;
    }
  }
  if (n == 0) return {};
  return Rgb{static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

// Shows only the given renderers while it lives; every renderer's own visibility comes back.
class OnlyShown {
 public:
  explicit OnlyShown(World& world) {
    for (Renderer* r : world.findObjectsOfType<Renderer>()) {
      saved_.emplace_back(r, r->visible);
      r->visible = false;
    }
  }
  ~OnlyShown() {
    for (auto& [r, visible] : saved_) r->visible = visible;
  }
  OnlyShown(const OnlyShown&) = delete;
  OnlyShown& operator=(const OnlyShown&) = delete;
  static void show(const std::vector<Renderer*>& rs, bool on) {
    for (Renderer* r : rs) r->visible = on;
  }

 private:
  std::vector<std::pair<Renderer*, bool>> saved_;
};

// The garage shows each of the four horses in its own coat: the coat's colour is reddish
// brown for the chestnut, near black for the midnight, golden for the palomino and a neutral
// grey for the dapple grey, and no two pictures are alike.
TEST_F(Looks, TheGarageShowsEachCoatInItsOwnColour) {
  open(800, 450);
  ASSERT_TRUE(toMenu());
  ASSERT_EQ(script("menu Start\nframes 30\n"), 0);
  std::vector<Picture> coats;
  std::vector<Rgb> barrel;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      ASSERT_EQ(script("menu Next\nframes 20\n"), 0);
    }
    coats.push_back(shot("looks_coat_" + std::to_string(i)));
    // The coat as drawn: the parts the coat dresses, seen alone, against nothing.
    HorseCoat* coat = world().findObjectOfType<HorseCoat>();
    ASSERT_NE(coat, nullptr);
    std::vector<Renderer*> parts = coat->coat;
    parts.push_back(coat->source);
    OnlyShown only(world());
    const Picture without = shot("looks_coat_" + std::to_string(i) + "_empty");
    OnlyShown::show(parts, true);
    barrel.push_back(meanWhereChanged(shot("looks_coat_" + std::to_string(i) + "_alone"), without, width_, height_));
  }
  const Rgb chestnut = barrel[0], midnight = barrel[1], palomino = barrel[2], grey = barrel[3];
  EXPECT_GT(chestnut.r, chestnut.b + 30) << "chestnut";
  EXPECT_LT(std::max({midnight.r, midnight.g, midnight.b}), 85) << "midnight";
  EXPECT_GT(palomino.r, palomino.b + 40) << "palomino";
  EXPECT_GT(luminance(palomino), luminance(chestnut) + 35) << "palomino against chestnut";
  EXPECT_LT(std::abs(grey.r - grey.b), 25) << "grey";
  EXPECT_GT(luminance(grey), luminance(midnight) + 50) << "grey against midnight";
  const Pixels horse{width_ * 3 / 10, height_ * 3 / 10, width_ * 7 / 10, height_ * 11 / 20};
  for (int a = 0; a < 4; ++a) {
    for (int b = a + 1; b < 4; ++b) EXPECT_GT(changed(coats[a], coats[b], horse), 0.1) << a << " and " << b;
  }
}

// A horse in each gait: a show horse is led along in front of a camera at the pace of each
// gait in turn, and each picture of it differs from the others where the horse stands.
TEST_F(Looks, AHorseInEachGaitStandsDifferently) {
  open(640, 360);
  ASSERT_TRUE(toMenu());
  for (UiCanvas* c : world().findObjectsOfType<UiCanvas>(false)) c->object().setActive(false);
  SceneObject& stage = world().createObject("GaitStage");
  stage.transform().setPosition({0.0F, -200.0F, 0.0F});
  SceneObject& horse = stage.createChild("Horse");
  HorseLook look = raceAssets().playerLook;
  look.coat = raceAssets().horseSkins.front();  // the chestnut
  const HorseRigParts rig = buildShowHorse(horse, look, true);
  ASSERT_NE(rig.gait, nullptr);
  SceneObject& eye = horse.createChild("Camera");
  Camera& cam = eye.add<Camera>();
  cam.depth = 50.0F;
  cam.clearFlags = CameraClearFlags::SolidColor;
  cam.clearColor = Color::fromHex("#203040");
  eye.transform().setLocalPosition({4.5F, 1.3F, 0.0F});
  eye.transform().lookAt(horse.transform().position() + Vec3{0.0F, 1.1F, 0.0F});

  struct Pace {
    const char* name;
    float metres;  // a second
    Gait gait;
  };
  const std::array<Pace, 6> paces{Pace{"idle", 0.0F, Gait::Idle},     Pace{"walk", 1.5F, Gait::Walk},
                                  Pace{"trot", 3.9F, Gait::Trot},     Pace{"canter", 6.9F, Gait::Canter},
                                  Pace{"gallop", 11.1F, Gait::Gallop}, Pace{"sprint", 18.0F, Gait::Sprint}};
  std::vector<Picture> pictures;
  const Pixels where{width_ / 4, height_ / 6, width_ * 3 / 4, height_ * 5 / 6};
  for (const Pace& pace : paces) {
    SCOPED_TRACE(pace.name);
    for (int i = 0; i < 90; ++i) {
      horse.transform().translate(kForward * (pace.metres / 60.0F), Space::World);
      frames(1);
      eye.transform().lookAt(horse.transform().position() + Vec3{0.0F, 1.1F, 0.0F});
    }
    EXPECT_EQ(rig.gait->shape().gait, pace.gait);
    pictures.push_back(shot(std::string("looks_gait_") + pace.name));
    // The horse is there: the coat's colour fills part of the middle.
    EXPECT_GT(share(pictures.back(), where, [](Rgb c) { return c.r > c.b + 25 && c.r > 60; }), 0.03);
  }
  for (std::size_t a = 0; a < pictures.size(); ++a) {
    for (std::size_t b = a + 1; b < pictures.size(); ++b) {
      EXPECT_GT(changed(pictures[a], pictures[b], where), 0.01) << paces[a].name << " and " << paces[b].name;
    }
  }
}



// V switches the race between the follow camera and the rider's eyes: from the saddle the
// horse's neck and head fill the bottom middle of the picture, the track runs on ahead, and
// none of the rider's own head is in the way. V again brings the follow camera back.
TEST_F(Looks, TheRiderViewLooksOutBetweenTheEarsAndSwitchesBack) {
  ASSERT_TRUE(race(3));
  RaceCameraView* views = gc().mainCam->get<RaceCameraView>();
  ASSERT_NE(views, nullptr);
  ASSERT_EQ(views->view(), CameraView::Follow);
  frames(90);
  const Picture follow = shot("looks_follow");
  key(SDLK_v);
  EXPECT_EQ(views->view(), CameraView::FirstPerson);
  frames(30);
  const Picture rider = shot("looks_first_person");
  const Pixels bottomMiddle{width_ * 2 / 5, height_ * 3 / 4, width_ * 3 / 5, height_};
  EXPECT_GT(changed(follow, rider, bottomMiddle), 0.5);
  key(SDLK_v);
  EXPECT_EQ(views->view(), CameraView::Follow);
  EXPECT_EQ(RaceCameraView::preferred, CameraView::Follow);
}

// A jump over a hurdle, seen from beside the track with the eye at the height of the top rail
// and looking level, so the rail's top lies on the picture's middle row. As the horse's root
// passes over the hurdle, all of the horse is drawn higher in the picture than any of the
// hurdle, posts included, and its legs are folded: the figure is far shorter than at the
// gallop seen from as far away. Each figure is the difference between pictures with and
// without it, everything else hidden.
TEST_F(Looks, AJumpOverAHurdleClearsTheTopRailWithTheLegsTucked) {
  ASSERT_TRUE(race(6));
  SceneObject& player = *gc().horseAndrider;
  HorseGait* gait = player.getInChildren<HorseGait>();
  ASSERT_NE(gait, nullptr);
  std::vector<Renderer*> horse;
  const SceneObject* rider = player.findChild("Rider");
  for (Renderer* r : player.getAllInChildren<Renderer>(true)) {
    if (!rider || !r->object().isDescendantOf(*rider)) horse.push_back(r);
  }
  const std::vector<HurdleDebris*> hurdles = world().findObjectsOfType<HurdleDebris>(false);
  ASSERT_FALSE(hurdles.empty());

  SceneObject& eye = world().createObject("JumpCamera");
  Camera& cam = eye.add<Camera>();
  cam.depth = 50.0F;
  cam.fieldOfView = 50.0F;
  cam.clearFlags = CameraClearFlags::SolidColor;
  cam.clearColor = Color::fromHex("#203040");
  // The figure's picture: with and without it, nothing else drawn.
  auto figure = [&](const std::vector<Renderer*>& parts, const std::string& name) {
    OnlyShown only(world());
    const Picture without = shot(name + "_empty");
    OnlyShown::show(parts, true);
    const Picture with = shot(name);
    return difference(with, without, width_, height_);
  };
  // The eye `away` to the side of `at`, looking level at it.
  auto lookFrom = [&](Vec3 at, Vec3 right, float away) {
    eye.transform().setPosition(at + right * away);
    eye.transform().lookAt(at, kUp);
  };

  FrameDriver& driver = runner_->driver();
  driver.setAutopilot(AutopilotMode::On);
  // Galloping between hurdles: the reference, from as far to the side, the eye at the height
  // a rail top would have.
  auto nearestHurdle = [&](Vec3 at) {
    HurdleDebris* best = nullptr;
    float along = 1e9F;
    for (HurdleDebris* h : hurdles) {
      const float d = glm::dot(at - h->transform().position(), h->transform().forward());
      if (std::abs(d) < std::abs(along)) {
        along = d;
        best = h;
      }
    }
    return std::pair{best, along};
  };
  auto railTop = [](const HurdleDebris& h) {
    float top = 0.0F;
    for (const auto& piece : h.pieces) {
      if (!piece.post) top = std::max(top, piece.transform->position().y + piece.half.y);
    }
    return top;
  };
  const float hurdleTop = railTop(*hurdles.front()) - hurdles.front()->transform().position().y;
  float halfWidth = 0.0F;
  for (const auto& piece : hurdles.front()->pieces) {
    if (piece.post) halfWidth = std::max(halfWidth, std::abs(piece.transform->localPosition().x));
  }
  constexpr float kBeyond = 4.0F;  // the eye this far beyond the hurdle's end
  Extent galloping;
  float gallopAway = 0.0F;
  for (int i = 0; i < 60 * 30 && galloping.pixels == 0; ++i) {
    driver.frame(1.0 / 60.0);
    const Vec3 at = player.transform().position();
    if (gait->action() != HorseAction::Move || gait->shape().gait != Gait::Gallop) continue;
    if (std::abs(nearestHurdle(at).second) < 15.0F) continue;
    // As far to the side as the eye will be at a hurdle: beyond its end.
    const Vec3 right = player.transform().right();
    gallopAway = glm::dot(nearestHurdle(at).first->transform().position() - at, right) + halfWidth + kBeyond;
    lookFrom(at + kUp * hurdleTop, right, gallopAway);
    galloping = figure(horse, "looks_jump_gallop");
  }
  ASSERT_GT(galloping.pixels, 0) << "no gallop away from the hurdles";

  // On to the frame in which the horse's root passes over a hurdle in a jump.
  float lastAlong = 0.0F;
  HurdleDebris* lastNearest = nullptr;
  HurdleDebris* over = nullptr;
  for (int i = 0; i < 60 * 60 && !over; ++i) {
    driver.frame(1.0 / 60.0);
    const auto [nearest, along] = nearestHurdle(player.transform().position());
    if (nearest == lastNearest && lastAlong < 0.0F && along >= 0.0F && gait->action() == HorseAction::Jump) {
      over = nearest;
    }
    lastNearest = nearest;
    lastAlong = along;
  }
  driver.setAutopilot(AutopilotMode::Off);
  ASSERT_NE(over, nullptr) << "no jump over a hurdle";
  EXPECT_FALSE(over->knocked());
  // The hurdle's posts and rails (not the "+1" that shows once it is cleared).
  const SceneObject* pieces = over->object().findChild("Pieces");
  ASSERT_NE(pieces, nullptr);
  const std::vector<Renderer*> hurdle = pieces->getAllInChildren<Renderer>(true);
  // Beyond the hurdle's end, as far from the horse as for the gallop.
  const Vec3 right = over->transform().right();
  const Vec3 at = player.transform().position();
  const Vec3 middle = over->transform().position();
  const float flightAway = glm::dot(middle - at, right) + halfWidth + kBeyond;
  lookFrom(Vec3{at.x, railTop(*over), at.z}, right, flightAway);
  const Extent flying = figure(horse, "looks_jump_horse");
  const Extent bar = figure(hurdle, "looks_jump_hurdle");
  {
    OnlyShown only(world());
    OnlyShown::show(horse, true);
    OnlyShown::show(hurdle, true);
    shot("looks_jump");
  }
  ASSERT_GT(flying.pixels, 0);
  ASSERT_GT(bar.pixels, 0);
  // The rail's top on the middle row, the posts' tops a little above it.
  EXPECT_LE(bar.top, height_ / 2 + 2);
  EXPECT_GT(bar.top, height_ / 2 - height_ / 8);
  // The horse spans the hurdle, wholly above it.
  EXPECT_LT(flying.left, bar.left);
  EXPECT_GT(flying.right, bar.right);
  EXPECT_LT(flying.bottom, bar.top) << "hooves at row " << flying.bottom << ", hurdle from row " << bar.top;
  // Legs folded under the body: much shorter than the galloping horse (heights brought to
  // one distance).
  const float tucked = static_cast<float>(flying.height()) * flightAway;
  const float extended = static_cast<float>(galloping.height()) * gallopAway;
  EXPECT_LT(tucked, extended * 0.85F) << flying.height() << " rows against " << galloping.height();
  EXPECT_GT(tucked, extended * 0.4F);
}

// Two levels at different times of day: the noon sky is a clear blue, the evening's warm at
// the horizon and darker above, and the evening light on the track is dimmer. The sky is
// read looking up with every mesh hidden (clouds, hills and all), the track as raced.
TEST_F(Looks, TimesOfDayGiveTheirOwnSkyAndLight) {
  ASSERT_EQ(levelLook(2).name, "noon");
  ASSERT_EQ(levelLook(3).name, "evening");
  struct Sky {
    Rgb top, horizon, track;
  };
  auto skyOf = [&](int level, const std::string& name) {
    EXPECT_TRUE(race(level));
    frames(30);
    Sky sky;
    const Picture raced = shot(name);
    sky.track = meanOf(raced, 0.32, 0.86, 0.68, 0.95);
    // Looking up the track and 30 degrees above the level: the horizon along the bottom edge.
    SceneObject& eye = world().createObject("SkyCamera");
    Camera& cam = eye.add<Camera>();
    cam.depth = 50.0F;
    cam.fieldOfView = 60.0F;
    const Transform& horse = gc().horseAndrider->transform();
    eye.transform().setPosition(horse.position() + kUp * 2.0F);
    eye.transform().setRotation(horse.rotation() * angleAxis(-30.0F, kRight));
    OnlyShown only(world());
    const Picture bare = shot(name + "_sky");
    sky.top = meanOf(bare, 0.35, 0.15, 0.65, 0.25);
    sky.horizon = meanOf(bare, 0.35, 0.9, 0.65, 0.97);
    return sky;
  };
  const Sky noon = skyOf(2, "looks_noon");
  const Sky evening = skyOf(3, "looks_evening");
  auto text = [](Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); };
  SCOPED_TRACE("noon " + text(noon.top) + " / " + text(noon.horizon) + " / " + text(noon.track) + ", evening " +
               text(evening.top) + " / " + text(evening.horizon) + " / " + text(evening.track));
  EXPECT_GT(noon.top.b, noon.top.r + 60) << "a blue noon sky";
  EXPECT_GT(noon.horizon.b, noon.horizon.r) << "a cool noon horizon";
  EXPECT_GT(evening.horizon.r, evening.horizon.b + 60) << "a warm evening horizon";
  EXPECT_LT(luminance(evening.top), luminance(noon.top) - 25) << "the evening sky darker above";
  EXPECT_LT(luminance(evening.track), luminance(noon.track) - 20) << "dimmer evening light on the track";
}

// Far pieces drawn at coarser levels of detail look as the full meshes do: the same race
// frame drawn both ways differs in a few scattered pixels of far rails, where a crack in the
// ground, a missing fence or a vanished hill would change thousands.
TEST_F(Looks, FarPiecesAtCoarserLevelsLookAsTheFullMeshes) {
  open(1280, 720);
  world().store().setInt(progress::kLevels, 19);
  ASSERT_TRUE(toRace(20));
  FrameDriver& driver = runner_->driver();
  driver.setAutopilot(AutopilotMode::On);
  for (int i = 0; i < 120; ++i) driver.frame(1.0 / 60.0);
  GlRenderer& renderer = runner_->renderer();
  const Picture coarse = shot("looks_levels_of_detail");
  const long long coarseTriangles = renderer.stats().triangles;
  renderer.setLevelsOfDetail(false);
  const Picture full = shot("looks_full_detail");
  const long long fullTriangles = renderer.stats().triangles;
  renderer.setLevelsOfDetail(true);
  EXPECT_LT(coarseTriangles, fullTriangles) << "far pieces are drawn coarser";
  const Extent e = difference(coarse, full, width_, height_);
  SCOPED_TRACE(std::to_string(e.pixels) + " pixels differ, " + std::to_string(fullTriangles - coarseTriangles) +
               " triangles fewer");
  EXPECT_LT(e.pixels, width_ * height_ / 1000);
}

// The 3D scene drawn at half the window's pixels a side is stretched over the whole window
// (every part of the picture keeps its colour), and the interface over it keeps every pixel:
// the jump button's face is the same at both scales, while the scene itself is softer.
TEST_F(Looks, AScaledSceneFillsTheWindowAndTheInterfaceKeepsItsPixels) {
  ASSERT_TRUE(race(20));
  FrameDriver& driver = runner_->driver();
  driver.setAutopilot(AutopilotMode::On);
  for (int i = 0; i < 120; ++i) driver.frame(1.0 / 60.0);
  GlRenderer& renderer = runner_->renderer();
  EXPECT_EQ(renderer.renderScale(), 1.0F) << "Low draws every pixel unless told otherwise";
  const Picture full = shot("looks_scale_full");
  renderer.setRenderScale(0.5F);
  EXPECT_EQ(renderer.renderScale(), 0.5F);
  const Picture half = shot("looks_scale_half");
  renderer.setRenderScale(0.1F);
  EXPECT_EQ(renderer.renderScale(), 0.5F) << "held to the smallest scale";
  renderer.setRenderScale(1.0F);
  ASSERT_EQ(half.width, full.width);
  ASSERT_EQ(half.height, full.height);

  for (int gy = 0; gy < 4; ++gy) {
    for (int gx = 0; gx < 4; ++gx) {
      const double x0 = gx / 4.0, y0 = gy / 4.0;
      const Rgb a = meanOf(full, x0, y0, x0 + 0.25, y0 + 0.25);
      const Rgb b = meanOf(half, x0, y0, x0 + 0.25, y0 + 0.25);
      EXPECT_LT(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 24)
          << "part " << gx << "," << gy << " of the picture changed colour";
    }
  }
  const Pixels jump = pixelsOf(part(GController::gc->hud, "JumpButton"));
  const int cx = (jump.x0 + jump.x1) / 2, cy = (jump.y0 + jump.y1) / 2;
  const int r = jump.width() / 5;
  int faceChanged = 0;
  for (int y = cy - r; y < cy + r; ++y) {
    for (int x = cx - r; x < cx + r; ++x) {
      const Rgb p = pixel(full, x, y), q = pixel(half, x, y);
      if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24) ++faceChanged;
    }
  }
  // The face is nearly opaque: a blurred arrow would change its whole outline.
  EXPECT_LE(faceChanged, 4 * r * r / 100) << "the interface was drawn at the scene's scale";
  const Extent scene = difference(full, half, width_, height_);
  EXPECT_GT(scene.pixels, width_ * height_ / 200) << "the scene was not drawn at half its pixels";
}

}  // namespace
}  // namespace gallop::ui_test

namespace gallop::ui_test {
namespace {

// The menu's horse stands whole in the room between the buttons and the tip cards, at a
// laptop's, a tall phone's and a 4:3 window's shape: drawn alone, it is plainly there, and
// hardly any of it lies under a button or the cards.
class MenuHorseShapes : public Looks, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(MenuHorseShapes, TheMenuHorseStandsClearOfTheButtonsAndTheCards) {
  const auto [w, h] = GetParam();
  open(w, h);
  ASSERT_TRUE(toMenu());
  frames(30);
  MenuManager& m = *MenuManager::mManager.get();
  std::vector<Pixels> widgets;
  std::vector<SceneObject*> stack{m.MainmenuPanel};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (!o->live()) continue;
    if (o->get<Button>() || o->name() == "Carousel") widgets.push_back(pixelsOf(*o));
    for (const auto& c : o->children()) stack.push_back(c.get());
  }
  ASSERT_GE(widgets.size(), 5U);

  std::vector<UiCanvas*> canvases = world().findObjectsOfType<UiCanvas>(false);
  for (UiCanvas* c : canvases) c->object().setActive(false);
  std::vector<Renderer*> horse;
  std::vector<SceneObject*> parts{m.playerHorse};
  while (!parts.empty()) {
    SceneObject* o = parts.back();
    parts.pop_back();
    if (Renderer* r = o->get<Renderer>()) horse.push_back(r);
    for (const auto& c : o->children()) parts.push_back(c.get());
  }
  Picture alone, without;
  {
    OnlyShown only(world());
    without = shot("looks_menu_horse_empty_" + std::to_string(w));
    OnlyShown::show(horse, true);
    alone = shot("looks_menu_horse_alone_" + std::to_string(w));
  }
  for (UiCanvas* c : canvases) c->object().setActive(true);
  frames(2);
  shot("looks_menu_horse_" + std::to_string(w));

  int drawn = 0, covered = 0;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const Rgb p = pixel(alone, x, y), q = pixel(without, x, y);
      if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) <= 24) continue;
      ++drawn;
      for (const Pixels& r : widgets) {
        if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) {
          ++covered;
          break;
        }
      }
    }
  }
  EXPECT_GT(drawn, width_ * height_ / 200) << "the horse is too small or not there";
  EXPECT_LT(covered, drawn / 25) << covered << " of the horse's " << drawn << " pixels lie under the menu";
}

INSTANTIATE_TEST_SUITE_P(Shapes, MenuHorseShapes,
                         ::testing::Values(std::pair{960, 540}, std::pair{1170, 540}, std::pair{720, 540}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace gallop::ui_test
