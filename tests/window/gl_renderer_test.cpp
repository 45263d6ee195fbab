// The 3D renderer on small hand-built scenes, drawn by Mesa's software GL in an offscreen
// window: cameras and their viewports, materials and textures, the mesh cache, culling,
// lights, shadows, interpolation between physics steps, and the names the content uses.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "app/game_session.h"
#include "app/gl/gl_renderer.h"
#include "app/desktop/window_runner.h"
#include "content/game_scenes.h"
#include "content/meshes.h"
#include "content/sprites.h"
#include "content/textures.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "support/physics_fixture.h"
#include "window/window_support.h"

namespace gallop::test {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;

// An offscreen GL 3.3 context for the renderer under test.
class GlContext {
 public:
  GlContext() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error_ = SDL_GetError();
      return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ = SDL_CreateWindow("renderer test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_) context_ = SDL_GL_CreateContext(window_);
    if (!context_) error_ = SDL_GetError();
    keepWindowLibrariesLoaded();  // as the game's own windows do
  }
  ~GlContext() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;
  bool ok() const { return context_ != nullptr; }
  const std::string& error() const { return error_; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::string error_;
};

Image readBack(int width, int height) {
  Image img;
  img.width = width;
  img.height = height;
  img.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4U);
  std::vector<std::uint8_t> rows(img.rgba.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  const std::size_t row = static_cast<std::size_t>(width) * 4U;
  for (int y = 0; y < height; ++y) {
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                img.rgba.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
  }
  return img;
}

int brightness(Rgb c) { return c.r + c.g + c.b; }

class GlRendererTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gl_.ok()) << gl_.error(); }

  GlRenderer& renderer(Quality quality = Quality::Low) {
    if (!renderer_ || renderer_->quality() != quality) {
      renderer_ = std::make_unique<GlRenderer>(quality);
      std::string error;
      EXPECT_TRUE(renderer_->init(error)) << error;
    }
    return *renderer_;
  }
  // A camera at `position` looking at `target`; no fog, so colours read true.
  Camera& camera(World& w, Vec3 position, Vec3 target, const std::string& name = "Camera") {
    SceneObject& o = w.createObject(name);
    o.transform().setPosition(position);
    o.transform().setRotation(lookRotation(target - position, kUp));
    return o.add<Camera>();
  }
  Environment& environment(World& w) {
    Environment& env = w.createObject("Environment").add<Environment>();
    env.fog = false;
    return env;
  }
  SceneObject& sun(World& w, Vec3 euler = {50.0F, -30.0F, 0.0F}) {
    SceneObject& o = w.createObject("Sun");
    o.transform().setEulerAngles(euler);
    o.add<Light>();
    return o;
  }
  SceneObject& box(World& w, Vec3 position, Vec3 size, MaterialRef material, const std::string& name = "Box") {
    SceneObject& o = w.createObject(name);
    o.transform().setPosition(position);
    o.add<Renderer>(RendererKind::Mesh, std::make_shared<const Mesh>(boxMesh(size)), std::move(material));
    return o;
  }
  Image draw(World& w, Quality quality = Quality::Low, float interpolation = 1.0F, int width = kWidth,
             int height = kHeight) {
    renderer(quality).render(w, width, height, interpolation);
    return readBack(width, height);
  }

  GlContext gl_;
  std::unique_ptr<GlRenderer> renderer_;
};

// Every texture the materials of every scene name, every texture generator's output and
// every sprite the interface widgets name is there: none comes out as the fallback.
TEST_F(GlRendererTest, EveryTextureAndSpriteTheContentNamesResolves) {
  SessionOptions o;
  o.dataDir = GALLOP_DATA_DIR;
  o.console = false;
  std::string error;
  auto session = GameSession::open(o, error);
  ASSERT_TRUE(session) << error;
  World& w = session->world();
  std::set<std::string> textures;
  std::set<std::string> sprites;
  for (int scene : {kSplashScene, kMenuScene, kRaceScene}) {
    w.loadSceneNow(scene);
    for (Renderer* r : w.findObjectsOfType<Renderer>()) {
      for (const MaterialRef& m : r->materials) {
        if (m && !m->mainTexture.empty()) textures.insert(m->mainTexture);
      }
    }
    for (gallop::Image* img : w.findObjectsOfType<gallop::Image>()) {
      if (!img->sprite.empty()) sprites.insert(img->sprite);
    }
  }
  ASSERT_FALSE(textures.empty());
  for (const std::string& name : textureNames()) textures.insert(name);
  GlRenderer& r = renderer();
  for (const std::string& name : textures) EXPECT_TRUE(r.textureResolves(name, w)) << "texture " << name;
  for (const std::string& name : sprites) EXPECT_NE(findSprite(name), nullptr) << "sprite " << name;
  EXPECT_TRUE(std::none_of(w.log().captured().begin(), w.log().captured().end(),
                           [](const LogLine& l) { return l.text.find("is unknown") != std::string::npos; }));
}

// A material naming a texture nobody makes is drawn magenta, and says so once.
TEST_F(GlRendererTest, AnUnknownTextureIsMagentaAndLoggedOnce) {
  World w;
  environment(w).ambientIntensity = 1.0F;
  camera(w, {0.0F, 0.0F, -3.0F}, {0.0F, 0.0F, 0.0F});
  box(w, {0.0F, 0.0F, 0.0F}, Vec3{4.0F}, makeMaterial("odd", Color::white(), "no-such-texture"));
  Image img;
  for (int i = 0; i < 3; ++i) img = draw(w);
  int magenta = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const Rgb c = img.at(x, y);
      if (c.r > 2 * c.g + 40 && c.b > 2 * c.g + 40) ++magenta;
    }
  }
  EXPECT_GT(magenta, img.width * img.height / 3);
  const auto& lines = w.log().captured();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const LogLine& l) { return l.text.find("no-such-texture") != std::string::npos; }),
            1);
  EXPECT_FALSE(renderer().textureResolves("no-such-texture", w));
}

// Cameras draw in depth order into their viewports with their clear flags: the higher one
// draws over the lower one, only inside its own part of the window.
TEST_F(GlRendererTest, CamerasDrawInDepthOrderIntoTheirViewports) {
  struct Case {
    const char* name;
    float overlayDepth;
    CameraClearFlags overlayClear;
    bool rightHalfGreen;  // the overlay's solid colour shows on the right
    bool rightHalfRed;    // the box of the lower camera shows on the right
  };
  const Case cases[] = {
      {"overlay above, solid colour", 1.0F, CameraClearFlags::SolidColor, true, false},
      {"overlay above, depth only", 1.0F, CameraClearFlags::Depth, false, true},
      {"overlay below, solid colour", -1.0F, CameraClearFlags::SolidColor, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    environment(w).ambientIntensity = 1.0F;
    camera(w, {0.0F, 0.0F, -3.0F}, {0.0F, 0.0F, 0.0F}, "Main");
    box(w, {0.0F, 0.0F, 0.0F}, Vec3{4.0F}, makeMaterial("red", Color{1.0F, 0.0F, 0.0F, 1.0F}));
    // The overlay looks away from the box: it draws nothing but its clear.
    Camera& overlay = camera(w, {0.0F, 0.0F, -3.0F}, {0.0F, 0.0F, -10.0F}, "Overlay");
    overlay.depth = c.overlayDepth;
    overlay.clearFlags = c.overlayClear;
    overlay.clearColor = Color{0.0F, 1.0F, 0.0F, 1.0F};
    overlay.viewport = {0.5F, 0.0F, 0.5F, 1.0F};
    const Image img = draw(w);
    const Rgb left = img.at(kWidth / 4, kHeight / 2);
    const Rgb right = img.at(3 * kWidth / 4, kHeight / 2);
    EXPECT_GT(left.r, 2 * left.g + 40) << "the main camera's box on the left";
    EXPECT_EQ(right.g > 2 * right.r + 40, c.rightHalfGreen);
    EXPECT_EQ(right.r > 2 * right.g + 40, c.rightHalfRed);
  }
}

// Sky at the top and ground colour below at any window shape, and a square stays square.
TEST_F(GlRendererTest, TheViewFillsAnyShapeWithoutStretching) {
  for (auto [width, height] : {std::pair{96, 64}, std::pair{40, 64}, std::pair{96, 24}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    World w;
    environment(w);
    Camera& cam = camera(w, {0.0F, 0.0F, -5.0F}, {0.0F, 0.0F, 0.0F});
    cam.clearFlags = CameraClearFlags::Skybox;
    box(w, {0.0F, 0.0F, 0.0F}, {2.0F, 2.0F, 0.01F}, makeMaterial("black", Color::black()));
    const Image img = draw(w, Quality::Low, 1.0F, width, height);
    EXPECT_TRUE(skyLike(img.mean(0.0, 0.1)));
    EXPECT_FALSE(skyLike(img.mean(0.9, 1.0))) << "below the horizon is ground";
    int minX = width, maxX = -1, minY = height, maxY = -1;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (brightness(img.at(x, y)) < 60) {
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, y);
          maxY = std::max(maxY, y);
        }
      }
    }
    ASSERT_GE(maxX, minX) << "the square is not drawn";
    const int across = maxX - minX + 1;
    const int tall = maxY - minY + 1;
    EXPECT_NEAR(across, tall, 1.5) << "the square is stretched";
  }
}

// The sky's dome stops a little below the horizon, where its colour has become the ground's;
// the camera's clear gives that colour beneath it. Whichever way the camera looks, every
// pixel that no mesh covers still shows the sky or the ground colour, never the black (or
// a previous frame) under a clear that was skipped.
TEST_F(GlRendererTest, TheSkyFillsEveryPixelNoMeshCovers) {
  struct Case {
    const char* name;
    float pitch;  // degrees, up positive
    bool skyAtTop;
    bool groundAtBottom;
  };
  const Case cases[] = {
      {"level", 0.0F, true, true},
      {"up", 70.0F, true, false},
      {"down", -70.0F, false, true},
      {"straight down", -89.0F, false, true},
  };
  for (const Quality quality : {Quality::Low, Quality::High}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (quality == Quality::High ? ", high" : ", low"));
      World w;
      Environment& env = environment(w);
      env.sunSize = 0.01F;  // no disc to find
      const float p = glm::radians(c.pitch);
      Camera& cam = camera(w, {0.0F, 1.0F, 0.0F}, Vec3{0.0F, 1.0F, 0.0F} + Vec3{0.0F, std::sin(p), std::cos(p) + 1e-3F});
      cam.clearFlags = CameraClearFlags::Skybox;
      const Image img = draw(w, quality);
      const auto near = [](Rgb a, Color b) {
        return std::abs(a.r - b.r * 255.0F) <= 3.0F && std::abs(a.g - b.g * 255.0F) <= 3.0F &&
               std::abs(a.b - b.b * 255.0F) <= 3.0F;
      };
      int black = 0;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          if (brightness(img.at(x, y)) < 10) ++black;
        }
      }
      EXPECT_EQ(black, 0) << "pixels left uncleared";
      EXPECT_EQ(skyLike(img.at(kWidth / 2, 0)), c.skyAtTop);
      EXPECT_EQ(near(img.at(kWidth / 2, kHeight - 1), env.ground), c.groundAtBottom)
          << "the ground colour below the dome";
      // Across the dome's lowest ring the colours meet without a seam.
      if (c.pitch == 0.0F) {
        for (int y = kHeight / 2; y + 1 < kHeight; ++y) {
          const Rgb a = img.at(kWidth / 2, y);
          const Rgb b = img.at(kWidth / 2, y + 1);
          EXPECT_LE(std::abs(a.g - b.g) + std::abs(a.b - b.b), 30) << "a step between rows " << y << " and " << y + 1;
        }
      }
    }
  }
}

// A mesh's index ranges draw with their own material slots; a slot past the end uses the last.
TEST_F(GlRendererTest, SubMeshesDrawWithTheirMaterialSlots) {
  World w;
  environment(w).ambientIntensity = 1.0F;
  camera(w, {0.0F, 0.0F, -4.0F}, {0.0F, 0.0F, 0.0F});
  Mesh m = boxMesh({2.0F, 2.0F, 0.1F}, {-1.0F, 0.0F, 0.0F});
  const auto leftCount = static_cast<std::uint32_t>(m.indices.size());
  appendMesh(m, boxMesh({2.0F, 2.0F, 0.1F}, {1.0F, 0.0F, 0.0F}));
  m.subMeshes = {{0, leftCount, 0}, {leftCount, static_cast<std::uint32_t>(m.indices.size()) - leftCount, 7}};
  m.computeBounds();
  SceneObject& o = w.createObject("Two");
  auto& r = o.add<Renderer>(RendererKind::Mesh, std::make_shared<const Mesh>(m),
                            makeMaterial("red", Color{1.0F, 0.0F, 0.0F, 1.0F}));
  r.materials.push_back(makeMaterial("blue", Color{0.0F, 0.0F, 1.0F, 1.0F}));
  const Image img = draw(w);
  // Seen from -Z looking at +Z, world -X is on the left.
  const Rgb left = img.at(kWidth / 2 - 8, kHeight / 2);
  const Rgb right = img.at(kWidth / 2 + 8, kHeight / 2);
  EXPECT_GT(left.r, left.b + 60);
  EXPECT_GT(right.b, right.r + 60);
}

// Meshes are uploaded once and drawn from the GPU copy; a mesh changed in place and touched
// is drawn as it is now. Many copies of one mesh and material go in one draw; what lies
// behind the camera is not drawn at all.
TEST_F(GlRendererTest, MeshesAreCachedBatchedAndCulled) {
  World w;
  environment(w).ambientIntensity = 1.0F;
  camera(w, {0.0F, 0.0F, -10.0F}, {0.0F, 0.0F, 0.0F});
  auto shared = std::make_shared<Mesh>(boxMesh(Vec3{0.6F}));
  const MaterialRef white = makeMaterial("white");
  for (int i = 0; i < 30; ++i) {
    SceneObject& o = w.createObject("Tree");
    o.transform().setPosition({static_cast<float>(i % 6) - 2.5F, static_cast<float>(i / 6) - 2.0F, 0.0F});
    o.add<Renderer>(RendererKind::Mesh, MeshRef(shared), white);
  }
  box(w, {0.0F, 0.0F, -20.0F}, Vec3{1.0F}, white, "Behind");
  draw(w);
  const RenderStats first = renderer().stats();
  EXPECT_EQ(first.objects, 31);
  EXPECT_EQ(first.culled, 1) << "the box behind the camera";
  EXPECT_LE(first.drawCalls, 4) << "thirty copies of one mesh and material are one batch (and the sky)";

  // Squash the shared mesh flat in place: without a touch the copy stays, with one it follows.
  const Image before = draw(w);
  for (Vec3& p : shared->positions) p.y *= 0.1F;
  const Image stale = draw(w);
  EXPECT_LT(changedShare(before, stale, 0.0, 1.0), 0.001) << "drawn from the uploaded copy";
  shared->touch();
  const Image fresh = draw(w);
  EXPECT_GT(changedShare(before, fresh, 0.0, 1.0), 0.05) << "the touched mesh is drawn as it is now";
}

// Copies of one mesh in different colours are still one draw, each copy in its own colour,
// opaque or see-through.
TEST_F(GlRendererTest, CopiesInDifferentColoursShareADrawAndKeepTheirColours) {
  World w;
  environment(w).ambientIntensity = 1.0F;
  camera(w, {0.0F, 0.0F, -6.0F}, {0.0F, 0.0F, 0.0F});
  auto shared = std::make_shared<const Mesh>(boxMesh(Vec3{1.5F}));
  const Color colours[] = {{1.0F, 0.0F, 0.0F, 1.0F}, {0.0F, 1.0F, 0.0F, 1.0F}, {0.0F, 0.0F, 1.0F, 1.0F}};
  for (int i = 0; i < 3; ++i) {
    SceneObject& o = w.createObject("Copy");
    o.transform().setPosition({2.0F * static_cast<float>(i - 1), 0.0F, 0.0F});
    o.add<Renderer>(RendererKind::Mesh, MeshRef(shared), makeMaterial("coat", colours[i]));
  }
  const Image img = draw(w);
  EXPECT_LE(renderer().stats().drawCalls, 3) << "one draw for the copies (and the sky and the sun)";
  // Red, green and blue from left to right.
  const Rgb left = img.at(kWidth / 2 - kWidth / 5, kHeight / 2);
  const Rgb middle = img.at(kWidth / 2, kHeight / 2);
  const Rgb right = img.at(kWidth / 2 + kWidth / 5, kHeight / 2);
  EXPECT_GT(left.r, 2 * (left.g + left.b) + 40);
  EXPECT_GT(middle.g, 2 * (middle.r + middle.b) + 40);
  EXPECT_GT(right.b, 2 * (right.r + right.g) + 40);
}

// The scene's light switches the sun: with its object hidden only the ambient light is left.
// A moving texture offset moves the texture on the surface.
TEST_F(GlRendererTest, LightsSwitchAndTextureOffsetsScroll) {
  World w;
  environment(w);
  camera(w, {0.0F, 3.0F, -3.0F}, {0.0F, 0.0F, 0.0F});
  SceneObject& light = sun(w, {60.0F, 0.0F, 0.0F});
  SceneObject& ground = box(w, {0.0F, -0.5F, 0.0F}, {20.0F, 1.0F, 20.0F}, makeMaterial("floor", Color::white(), "checker"));
  const Image lit = draw(w);
  light.setActive(false);
  const Image dark = draw(w);
  EXPECT_GT(brightness(lit.mean(0.4, 1.0)), brightness(dark.mean(0.4, 1.0)) + 60);
  light.setActive(true);

  auto own = ground.get<Renderer>()->ownMaterial();
  const Image still = draw(w);
  own->setMainTextureOffset({0.37F, 0.21F});
  const Image moved = draw(w);
  EXPECT_GT(changedShare(still, moved, 0.4, 1.0), 0.2) << "the checker moved";
}

// Bodies are drawn between their last two physics poses by the interpolation fraction.
TEST_F(GlRendererTest, BodiesAreDrawnBetweenTheirLastTwoSteps) {
  PhysicsFixture f;
  World& w = f.world();
  environment(w).ambientIntensity = 1.0F;
  camera(w, {0.0F, 2.0F, -8.0F}, {0.0F, 2.0F, 0.0F});
  SceneObject& body = f.body("Mover", {-2.0F, 2.0F, 0.0F}, Vec3{1.0F}, false);
  body.add<Renderer>(RendererKind::Mesh, std::make_shared<const Mesh>(boxMesh(Vec3{1.0F})),
                     makeMaterial("black", Color::black()));
  f.frame();
  body.get<RigidBody>()->setVelocity({100.0F, 0.0F, 0.0F});  // 2 m a step
  f.frame();
  ASSERT_TRUE(body.get<RigidBody>()->atStepPose());
  auto centreX = [](const Image& img) {
    long long sum = 0, n = 0;
    for (int y = 0; y < img.height; ++y) {
      for (int x = 0; x < img.width; ++x) {
        if (brightness(img.at(x, y)) < 60) {
          sum += x;
          ++n;
        }
      }
    }
    return n ? static_cast<double>(sum) / static_cast<double>(n) : -1.0;
  };
  const double atPrevious = centreX(draw(w, Quality::Low, 0.0F));
  const double halfway = centreX(draw(w, Quality::Low, 0.5F));
  const double atCurrent = centreX(draw(w, Quality::Low, 1.0F));
  ASSERT_GE(atPrevious, 0.0);
  ASSERT_GE(atCurrent, 0.0);
  EXPECT_GT(atCurrent - atPrevious, 8.0) << "the step moved it across the picture";
  EXPECT_NEAR(halfway, (atPrevious + atCurrent) / 2.0, 2.0);
}

// High quality: the sun casts a shadow under a box; low quality has none.
TEST_F(GlRendererTest, HighQualityHasShadowsAndSmoothEdges) {
  World w;
  environment(w);
  camera(w, {0.0F, 6.0F, -6.0F}, {0.0F, 0.0F, 0.0F});
  sun(w, {80.0F, 0.0F, 0.0F});
  box(w, {0.0F, -0.5F, 0.0F}, {20.0F, 1.0F, 20.0F}, makeMaterial("floor"), "Ground");
  box(w, {0.0F, 2.0F, 0.0F}, {1.5F, 0.2F, 1.5F}, makeMaterial("slab", Color{0.2F, 0.2F, 0.8F, 1.0F}), "Slab");
  auto shadowContrast = [&](const Image& img) {
    // Under the slab (the sun is nearly overhead, a little behind) against open ground.
    const Rgb open = img.at(8, kHeight - 6);
    int darkest = 255 * 3;
    for (int y = kHeight / 2; y < kHeight; ++y) {
      for (int x = kWidth / 3; x < 2 * kWidth / 3; ++x) {
        const Rgb c = img.at(x, y);
        if (std::abs(c.r - c.b) < 30) darkest = std::min(darkest, brightness(c));
      }
    }
    return brightness(open) - darkest;
  };
  const Image low = draw(w, Quality::Low);
  const Image high = draw(w, Quality::High);
  std::string error;
  savePng(Picture{low.width, low.height, low.rgba}, artifact("renderer-shadow-low.png").string(), error);
  savePng(Picture{high.width, high.height, high.rgba}, artifact("renderer-shadow-high.png").string(), error);
  EXPECT_GT(shadowContrast(high), 90) << "a shadow in high quality";
  EXPECT_LT(shadowContrast(low), 40) << "no shadow in low quality";
}

// High quality smooths the stair steps of slanted edges: a black bar tilted across a white
// view has grey pixels along its sides in high quality, none in low.
TEST_F(GlRendererTest, HighQualitySmoothsSlantedEdges) {
  World w;
  environment(w);
  Camera& cam = camera(w, {0.0F, 0.0F, -6.0F}, {0.0F, 0.0F, 0.0F});
  cam.clearFlags = CameraClearFlags::SolidColor;
  cam.clearColor = Color{1.0F, 1.0F, 1.0F, 1.0F};
  SceneObject& bar = box(w, {0.0F, 0.0F, 0.0F}, {0.6F, 8.0F, 0.6F}, makeMaterial("bar", Color{0.0F, 0.0F, 0.0F, 1.0F}));
  bar.transform().setEulerAngles({0.0F, 0.0F, 27.0F});
  auto greys = [](const Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y) {
      for (int x = 0; x < img.width; ++x) {
        const int b = brightness(img.at(x, y));
        if (b > 3 * 40 && b < 3 * 215) ++n;
      }
    }
    return n;
  };
  const Image low = draw(w, Quality::Low);
  const Image high = draw(w, Quality::High);
  std::string error;
  savePng(Picture{high.width, high.height, high.rgba}, artifact("renderer-edges-high.png").string(), error);
  // The bar crosses the whole view: two sides of about 70 pixels each.
  EXPECT_LT(greys(low), 5) << "low quality draws hard edges";
  EXPECT_GT(greys(high), 60) << "high quality blends the edges";
}

// Closed meshes drop their back faces, an instance mirrored by its scale (an odd number of
// negative axes) included: the picture, shadows and all, is the one drawn from both sides,
// while a mirrored box whose faces were taken the wrong way round would show its inside.
TEST_F(GlRendererTest, MirroredCopiesOfClosedMeshesStillShowTheirOutside) {
  World w;
  environment(w);
  camera(w, {0.0F, 5.0F, -5.0F}, {0.0F, 0.0F, 0.0F});
  sun(w, {60.0F, 20.0F, 0.0F});
  box(w, {0.0F, -0.5F, 0.0F}, {20.0F, 1.0F, 20.0F}, makeMaterial("floor"), "Ground");
  const MaterialRef blue = makeMaterial("blue", Color{0.2F, 0.3F, 0.9F, 1.0F});
  const Vec3 scales[] = {{1.0F, 1.0F, 1.0F}, {-1.0F, 1.0F, 1.0F}, {-1.0F, -1.0F, 1.0F}, {1.0F, 1.0F, -1.0F}};
  for (int i = 0; i < 4; ++i) {
    SceneObject& o = box(w, {-2.4F + 1.6F * static_cast<float>(i), 0.9F, 0.0F}, {1.0F, 1.6F, 0.8F}, blue, "Copy");
    o.transform().setLocalScale(scales[i]);
    o.transform().setEulerAngles({0.0F, 30.0F, 0.0F});
  }
  for (const Quality q : {Quality::Low, Quality::High}) {
    GlRenderer& r = renderer(q);
    r.setOneSided(true);
    const Image front = draw(w, q);
    EXPECT_GT(r.stats().oneSidedTriangles, 0) << "the boxes drop their back faces";
    r.setOneSided(false);
    const Image both = draw(w, q);
    r.setOneSided(true);
    std::string error;
    savePng(Picture{front.width, front.height, front.rgba},
            artifact(q == Quality::High ? "renderer-mirrored-high.png" : "renderer-mirrored-low.png").string(), error);
    EXPECT_LT(changedShare(front, both, 0.0, 1.0), 0.002) << (q == Quality::High ? "high" : "low");
    // Every copy is there, in its own blue.
    for (int i = 0; i < 4; ++i) {
      const double left = 0.5 + (-2.4 + 1.6 * i) / 9.0 - 0.02;
      const Rgb c = front.mean(0.35, 0.45, left, left + 0.04);
      EXPECT_GT(c.b, c.r + 40) << "copy " << i;
    }
  }
}

}  // namespace
}  // namespace gallop::test
