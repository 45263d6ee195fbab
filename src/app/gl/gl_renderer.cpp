#include "app/gl/gl_renderer.h"

#include "app/gl/gl_api.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "app/gl/gl_check.h"
#include "app/gl/gl_meshes.h"
#include "app/gl/gl_shaders.h"
#include "app/gl/gl_textures.h"
#include "app/geometry/mesh_lod.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/world.h"
#include "track/camera_follow.h"

namespace gallop {
namespace {

using Clock = std::chrono::steady_clock;

// The shadow map has about twice the window's larger side in texels, within these.
constexpr int kShadowMinSize = 512;
constexpr int kShadowMaxSize = 2048;
// On a software rasteriser every texel of the map is cleared and filled on the CPU, 4 M of
// them at 2048². Its four-tap filter keeps a smaller map's edges soft.
constexpr int kShadowMaxSizeSoftware = 1024;
// The 3D scene's share of the window's pixels a side at High where the CPU draws it (unless
// told otherwise): a little softer, about half the pixels to fill, and the edge smoothing
// stretches the picture in the pass it makes anyway. At Low the stretch would be a pass of
// its own costing about what it saves.
constexpr float kSoftwareRenderScale = 0.75F;
constexpr float kMinRenderScale = 0.5F;
constexpr float kShadowDistance = 60.0F;  // metres of the view that cast and receive shadows
constexpr float kShadowReach = 120.0F;    // casters this far towards the sun still count
constexpr int kMsaaSamples = 4;
// A software rasteriser starts filling pixels only when it is handed the triangles queued so
// far: handing them over every so many lets its workers fill while this thread queues the rest.
constexpr long long kFlushTriangles = 4000;
// Ground: pieces wider than this many metres whose surface faces up (road, verge, rolling
// hills). They cast no shadow: at the sun's heights the ground hardly shades itself, and it
// would fill the whole shadow map.
constexpr float kGroundWidth = 20.0F;
// Anything smaller on screen than this many pixels across is not worth its vertices.
constexpr float kMinScreenPixels = 1.0F;
// A far piece is drawn at the coarsest level whose merging cell spans at most this many
// pixels at its nearest point.
constexpr float kLevelPixels = 1.5F;
// Degrees below the horizon where the sky's colour has reached the ground colour (the sky
// shader blends into it over the first sixth of the way down: asin(1/6) is 9.6°).
constexpr float kDomeLowest = -10.0F;

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

struct Plane {
  Vec3 n;
  float d;
};

// The six planes of a view-projection's clip volume, facing in.
struct Frustum {
  Plane planes[6];

  explicit Frustum(const Mat4& m) {
    const glm::mat4 t = glm::transpose(m);
    const Vec4 rows[4] = {t[0], t[1], t[2], t[3]};
    const Vec4 p[6] = {rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1],
                       rows[3] - rows[1], rows[3] + rows[2], rows[3] - rows[2]};
    for (int i = 0; i < 6; ++i) {
      const float len = glm::length(Vec3(p[i]));
      planes[i] = {Vec3(p[i]) / len, p[i].w / len};
    }
  }
  bool overlaps(const Vec3& lo, const Vec3& hi) const {
    for (const Plane& pl : planes) {
      const Vec3 v{pl.n.x >= 0.0F ? hi.x : lo.x, pl.n.y >= 0.0F ? hi.y : lo.y, pl.n.z >= 0.0F ? hi.z : lo.z};
      if (glm::dot(pl.n, v) + pl.d < 0.0F) return false;
    }
    return true;
  }
};

// One renderer of this frame with its drawn pose.
struct Drawn {
  const Renderer* renderer;
  const GlMesh* mesh;
  const GlChunk* chunk;
  Mat4 model;
  Vec3 lo;
  Vec3 hi;
  bool mirrored;  // the model matrix turns the mesh inside out (an odd number of negative scales)
  float scale;    // the model matrix's largest stretch, which levels of detail are chosen by
};

struct ViewCamera {
  const Camera* camera;
  Vec3 position;
  Quat rotation;
  std::size_t order;
};

// A draw's material state, the part of the sort key that changes shading. The colour goes
// with each instance, so copies of one mesh in different colours (the horses' coats and
// silks) are still one draw.
struct Shade {
  GLuint texture = 0;
  Vec2 offset{0.0F};
  bool operator==(const Shade& o) const { return texture == o.texture && offset == o.offset; }
};

// Which faces a draw keeps: both, or the front faces of a closed mesh, whose winding as the
// rasteriser sees it depends on whether its instances are mirrored.
enum class Sides : std::uint8_t { Both, Front, FrontMirrored };

Sides sidesOf(const GlChunk& chunk, bool mirrored) {
  if (!chunk.oneSided) return Sides::Both;
  return mirrored ? Sides::FrontMirrored : Sides::Front;
}

struct Item {
  const GlMesh* mesh;
  const SubMesh* range;
  Shade shade;
  Color color;
  std::uint32_t drawn;  // index into the frame's drawn list
  float distance;       // to the camera: translucent far to near, opaque near to far
  Sides sides;
};

bool sameBatch(const Item& a, const Item& b) {
  return a.mesh == b.mesh && a.range == b.range && a.shade == b.shade && a.sides == b.sides;
}

// Adds the time of a block of the renderer's own work (no GL calls) to `total`.
class OwnTime {
 public:
  explicit OwnTime(double& total) : total_(total), start_(Clock::now()) {}
  ~OwnTime() { stop(); }
  void stop() {
    if (stopped_) return;
    stopped_ = true;
    total_ += std::chrono::duration<double>(Clock::now() - start_).count();
  }
  OwnTime(const OwnTime&) = delete;
  OwnTime& operator=(const OwnTime&) = delete;

 private:
  double& total_;
  Clock::time_point start_;
  bool stopped_ = false;
};

// Whether the camera draws over the whole window and fills every pixel of it: a clear colour
// or the sky.
bool coversAndClears(const Camera& c) {
  const ViewportRect& r = c.viewport;
  const bool whole = r.x <= 0.0F && r.y <= 0.0F && r.x + r.width >= 1.0F && r.y + r.height >= 1.0F;
  return whole && (c.clearFlags == CameraClearFlags::Skybox || c.clearFlags == CameraClearFlags::SolidColor);
}

// Whether the framebuffer `fbo`, its attachments just made, can be drawn into; if not, one log
// line says what the picture goes without from now on.
bool targetComplete(GLuint fbo, Log* log, const char* without) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  checkGl();
  if (!complete && log) log->error(std::string(without) + " is not available: drawn without it");
  return complete;
}

// Whether the context draws on the CPU (Mesa's llvmpipe, softpipe or swrast; a browser's
// SwiftShader).
bool softwareRasteriser() {
  const std::string name = glDeviceName();
  return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
         name.find("swrast") != std::string::npos || name.find("SwiftShader") != std::string::npos;
}

bool batchOrder(const Item& a, const Item& b) {
  if (a.shade.texture != b.shade.texture) return a.shade.texture < b.shade.texture;
  if (a.mesh != b.mesh) return a.mesh < b.mesh;
  if (a.range != b.range) return a.range < b.range;
  if (a.shade.offset.x != b.shade.offset.x) return a.shade.offset.x < b.shade.offset.x;
  if (a.shade.offset.y != b.shade.offset.y) return a.shade.offset.y < b.shade.offset.y;
  if (a.sides != b.sides) return a.sides < b.sides;
  return a.drawn < b.drawn;
}

}  // namespace

void clearFramebuffer(bool color) {
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearDepthValue(1.0F);
  glClearStencil(0);
  glClear((color ? GL_COLOR_BUFFER_BIT : 0U) | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

struct GlRenderer::State {
  GlProgram scene;
  GlProgram depth;
  GlProgram sky;
  GlProgram sunDisc;
  GLuint domeVao = 0;
  GLuint domeVertices = 0;
  GLuint domeIndices = 0;
  GLsizei domeIndexCount = 0;
  GlTextures textures;
  GlMeshes meshes;
  GLuint emptyVao = 0;

  // High quality: multisampled target, resolved into the window.
  GLuint msaaFbo = 0;
  GLuint msaaColor = 0;
  GLuint msaaDepth = 0;
  int msaaWidth = 0;
  int msaaHeight = 0;
  int samples = 0;

  // High quality on a software rasteriser, where multisampling costs the frame three times
  // over: the scene is drawn into a picture whose edges a full-window pass smooths.
  GlProgram smooth;
  GlProgram smoothScaled;
  GLint smoothTexel = -1;
  GLint smoothScaledTexel = -1;
  bool smoothing = false;
  bool ensureSmoothTarget(int width, int height);
  void drawSmoothed(int width, int height) const;

  // The offscreen picture the 3D scene is drawn into when its edges are smoothed after or
  // it is drawn at fewer pixels than the window's (the render scale) and stretched over it.
  GLuint pictureFbo = 0;
  GLuint pictureColor = 0;
  GLuint pictureDepth = 0;
  int pictureWidth = 0;
  int pictureHeight = 0;
  bool pictureRefused = false;  // the context cannot draw into one: the window is drawn straight
  bool ensurePicture(int width, int height);
  void stretchPicture(int width, int height) const;
  float renderScale = 1.0F;

  bool software = false;        // drawn by a software rasteriser
  long long unflushed = 0;      // triangles queued since its workers were last handed some
  void queued(long long triangles);

  GLuint shadowFbo = 0;
  GLuint shadowMap = 0;
  int shadowSize = 0;
  // A small window gets a smaller map: the same sharpness on screen for far fewer texels.
  void fitShadowMap(int width, int height) {
    int wanted = kShadowMinSize;
    const int most = software ? kShadowMaxSizeSoftware : kShadowMaxSize;
    while (wanted < 2 * std::max(width, height) && wanted < most) wanted *= 2;
    if (wanted == shadowSize || shadowMap == 0) return;
    shadowSize = wanted;
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    checkGl();
  }

  // Uniform locations.
  struct {
    GLint viewProj, camera, viewForward, uvOffset, lightViewProj, normalBias, base, sunDir, sunColor,
        ambientSky, ambientGround, fogColor, fog, shadow, shadowTexel;
  } u{};
  GLint depthLightViewProj = -1;
  struct {
    GLint viewProj, top, horizon, ground;
  } su{};
  struct {
    GLint viewProj, sunDir, extent, sunColor, disc;
  } sd{};

  long long frame = 0;
  Log* log = nullptr;
  float interpolation = 1.0F;

  // This frame's scene.
  std::vector<Drawn> drawn;
  std::vector<ViewCamera> cameras;
  const Environment* environment = nullptr;
  const Light* sun = nullptr;
  Vec3 sunTravel{0.0F, -1.0F, 0.0F};
  // The sun as the sky shows it.
  Vec3 skySunTravel{0.0F, -1.0F, 0.0F};
  Color skySunColor;
  std::vector<Item> opaque;
  std::vector<Item> translucent;
  std::vector<GlInstance> instances;
  double sceneSeconds = 0.0;  // this frame's own work: walking, culling, sorting

  RenderStats* stats = nullptr;
  bool shadows = false;
  bool oneSided = true;
  bool levels = true;  // far pieces at coarser levels of detail

  // `moved`: the parent's drawn matrix when an ancestor is drawn between its steps; null when
  // every ancestor is drawn where its transform is, and the kept world matrix holds.
  void walk(const SceneObject& o, const Mat4* moved);
  // False when it left `world` as it was.
  bool betweenSteps(const SceneObject& o, const Vec3& previous, const Quat& previousRotation, Mat4& world) const;
  void buildDome();
  void uploadInstances();
  struct Batch {
    const GlMesh* mesh;
    const SubMesh* range;
    Shade shade;
    std::size_t first;  // in the frame's instance list
    GLsizei count;
    float nearest;
    Sides sides;
  };
  struct Plan {
    ViewCamera cam{};
    int x = 0, y = 0, width = 0, height = 0;
    float aspect = 1.0F;
    float pixelsPerRadian = 0.0F;  // of the camera's view, which the shadow pass picks levels by too
    Mat4 viewProj{1.0F};
    Mat4 lightViewProj{1.0F};
    float texelWorld = 0.0F;
    bool castShadows = false;
    std::vector<Batch> shadow, opaque, translucent;
  };
  std::vector<Plan> plans;
  // Instance matrices go to one of a few buffers in turn, so a frame never writes a buffer
  // the previous one may still be reading.
  static constexpr int kRing = 3;
  GLuint instanceBuffers[kRing] = {0, 0, 0};
  std::size_t instanceCapacities[kRing] = {0, 0, 0};
  int ring = 0;

  void prepareBatches(std::vector<Item>& items, bool sortByState, bool depthOnly, std::vector<Batch>& out);
  // `viewProj` is the pass's: whether it mirrors decides which winding faces the camera.
  void drawBatches(const std::vector<Batch>& list, bool depthOnly, const Mat4& viewProj);
  bool planCamera(const ViewCamera& cam, int width, int height, Plan& plan);
  void planShadow(Plan& plan);
  void drawShadow(const Plan& plan);
  bool ensureMsaa(int width, int height);
  void drawCamera(const Plan& plan, GLuint target);
  void drawSkyOnly(const Camera& camera, int width, int height, GLuint target);
  void drawSky(const Camera& c, const Quat& rotation, float aspect);
  // `levelPixelsPerRadian` is the camera's, for the shadow pass too: its casters are picked at
  // the level the camera sees them.
  void collect(const Frustum& frustum, const Vec3& eye, float pixelsPerRadian, float levelPixelsPerRadian, bool forShadow);
};

GlRenderer::GlRenderer(Quality quality) : quality_(quality), state_(std::make_unique<State>()) {}

GlRenderer::~GlRenderer() {
  State& s = *state_;
  glDeleteBuffers(State::kRing, s.instanceBuffers);
  if (s.emptyVao != 0) glDeleteVertexArrays(1, &s.emptyVao);
  if (s.domeVao != 0) glDeleteVertexArrays(1, &s.domeVao);
  if (s.domeVertices != 0) glDeleteBuffers(1, &s.domeVertices);
  if (s.domeIndices != 0) glDeleteBuffers(1, &s.domeIndices);
  if (s.msaaFbo != 0) glDeleteFramebuffers(1, &s.msaaFbo);
  if (s.msaaColor != 0) glDeleteRenderbuffers(1, &s.msaaColor);
  if (s.msaaDepth != 0) glDeleteRenderbuffers(1, &s.msaaDepth);
  if (s.shadowFbo != 0) glDeleteFramebuffers(1, &s.shadowFbo);
  if (s.shadowMap != 0) glDeleteTextures(1, &s.shadowMap);
  if (s.pictureFbo != 0) glDeleteFramebuffers(1, &s.pictureFbo);
  if (s.pictureColor != 0) glDeleteTextures(1, &s.pictureColor);
  if (s.pictureDepth != 0) glDeleteRenderbuffers(1, &s.pictureDepth);
}

bool GlRenderer::init(std::string& error) {
  State& s = *state_;
  s.shadows = quality_ == Quality::High;
  s.software = softwareRasteriser();
  if (!s.scene.build("scene", sceneVertexShader(s.shadows), sceneFragmentShader(s.shadows), error)) return false;
  if (!s.depth.build("shadow", depthVertexShader(), depthFragmentShader(), error)) return false;
  if (!s.sky.build("sky", skyVertexShader(), skyFragmentShader(), error)) return false;
  if (!s.sunDisc.build("sun", sunVertexShader(), sunFragmentShader(), error)) return false;

  const GLuint p = s.scene.id();
  s.u = {glGetUniformLocation(p, "uViewProj"),     glGetUniformLocation(p, "uCamera"),
         glGetUniformLocation(p, "uViewForward"),
         glGetUniformLocation(p, "uUvOffset"),     glGetUniformLocation(p, "uLightViewProj"),
         glGetUniformLocation(p, "uNormalBias"),   glGetUniformLocation(p, "uBase"),
         glGetUniformLocation(p, "uSunDir"),
         glGetUniformLocation(p, "uSunColor"),     glGetUniformLocation(p, "uAmbientSky"),
         glGetUniformLocation(p, "uAmbientGround"), glGetUniformLocation(p, "uFogColor"),
         glGetUniformLocation(p, "uFog"),          glGetUniformLocation(p, "uShadow"),
         glGetUniformLocation(p, "uShadowTexel")};
  glUseProgram(p);
  glUniform1i(s.u.base, kUnitBase);
  if (s.u.shadow >= 0) glUniform1i(s.u.shadow, kUnitShadow);
  s.depthLightViewProj = s.depth.uniform("uLightViewProj");
  const GLuint k = s.sky.id();
  s.su = {glGetUniformLocation(k, "uViewProj"), glGetUniformLocation(k, "uTop"), glGetUniformLocation(k, "uHorizon"),
          glGetUniformLocation(k, "uGround")};
  const GLuint d = s.sunDisc.id();
  s.sd = {glGetUniformLocation(d, "uViewProj"), glGetUniformLocation(d, "uSunDir"), glGetUniformLocation(d, "uExtent"),
          glGetUniformLocation(d, "uSunColor"), glGetUniformLocation(d, "uDisc")};
  glUseProgram(0);

  glGenBuffers(State::kRing, s.instanceBuffers);
  glGenVertexArrays(1, &s.emptyVao);
  s.buildDome();

  float anisotropy = 1.0F;
  // A software rasteriser's anisotropic filtering takes many lookups a pixel where the ground
  // is seen at a grazing angle: a frame of the race takes seconds. There High blends mipmap
  // levels without it.
  if (quality_ == Quality::High && !softwareRasteriser() && glHasExtension("GL_EXT_texture_filter_anisotropic")) {
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    anisotropy = std::min(anisotropy, 4.0F);
  }
  s.textures.init(anisotropy, quality_ == Quality::High);

  if (s.shadows) {
    glGenTextures(1, &s.shadowMap);
    glBindTexture(GL_TEXTURE_2D, s.shadowMap);
    s.shadowSize = softwareRasteriser() ? kShadowMaxSizeSoftware : kShadowMaxSize;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, s.shadowSize, s.shadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &s.shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, s.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, s.shadowMap, 0);
    glDrawNoColour();
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
      error = "the shadow map cannot be drawn into";
      return false;
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    s.samples = std::min(kMsaaSamples, static_cast<int>(maxSamples));
    if (s.software) {
      // One program for a picture of the window's size, one for a smaller one stretched.
      for (const bool scaled : {false, true}) {
        GlProgram& program = scaled ? s.smoothScaled : s.smooth;
        if (!program.build(scaled ? "smooth, stretched" : "smooth", smoothVertexShader(), smoothFragmentShader(scaled), error)) {
          return false;
        }
        glUseProgram(program.id());
        glUniform1i(program.uniform("uPicture"), kUnitBase);
        (scaled ? s.smoothScaledTexel : s.smoothTexel) = program.uniform("uTexel");
      }
      glUseProgram(0);
      s.smoothing = true;
      s.samples = 0;
    }
  }
  checkGl();
  return true;
}

// Moves `world`, the matrix of `o` at its latest step pose, back towards its pose of the step
// before, by what is left of the interpolation.
bool GlRenderer::State::betweenSteps(const SceneObject& o, const Vec3& previous, const Quat& previousRotation,
                                     Mat4& world) const {
  if (interpolation >= 1.0F) return false;
  const Vec3 cur{world[3]};
  const Quat curRot = o.transform().rotation();
  const Vec3 at = lerp(previous, cur, interpolation);
  const Quat turn = slerp(previousRotation, curRot, interpolation) * glm::inverse(curRot);
  world = glm::translate(Mat4{1.0F}, at) * glm::mat4_cast(turn) * glm::translate(Mat4{1.0F}, -cur) * world;
  return true;
}

// Depth first over live objects, carrying world matrices down. Bodies and follow cameras
// are drawn between their last two physics poses, and their children with them.
void GlRenderer::State::walk(const SceneObject& o, const Mat4* moved) {
  if (!o.activeSelf()) return;
  Mat4 world = moved ? *moved * o.transform().localMatrix() : o.transform().localToWorld();
  bool between = moved != nullptr;
  const Renderer* renderer = nullptr;
  for (const auto& c : o.components()) {
    Component* comp = c.get();
    if (auto* r = dynamic_cast<const Renderer*>(comp)) {
      if (!renderer) renderer = r;
      continue;
    }
    if (auto* b = dynamic_cast<const RigidBody*>(comp)) {
      if (b->enabled() && b->atStepPose()) between |= betweenSteps(o, b->previousPosition(), b->previousRotation(), world);
      continue;
    }
    if (auto* f = dynamic_cast<const CameraSmoothFollow*>(comp)) {
      if (f->enabled() && f->atStepPose()) between |= betweenSteps(o, f->previousPosition(), f->previousRotation(), world);
      continue;
    }
    if (auto* cam = dynamic_cast<const Camera*>(comp)) {
      if (cam->enabled()) cameras.push_back({cam, Vec3{0.0F}, identityRotation(), cameras.size()});
      continue;
    }
    if (auto* light = dynamic_cast<const Light*>(comp)) {
      if (!sun && light->enabled() && light->kind == LightKind::Directional) sun = light;
      continue;
    }
    if (auto* env = dynamic_cast<const Environment*>(comp)) {
      if (!environment && env->enabled()) environment = env;
    }
  }
  // Camera and light poses come from the (interpolated) world matrix.
  for (ViewCamera& vc : cameras) {
    if (&vc.camera->object() == &o) {
      vc.position = Vec3{world[3]};
      const glm::mat3 basis{glm::normalize(Vec3{world[0]}), glm::normalize(Vec3{world[1]}),
                            glm::normalize(Vec3{world[2]})};
      vc.rotation = glm::quat_cast(basis);
    }
  }
  if (sun && &sun->object() == &o) {
    const Vec3 f = glm::normalize(Vec3{world[2]});
    sunTravel = f;
  }
  if (renderer) {
    for (const auto& c : o.components()) {
      auto* r = dynamic_cast<const Renderer*>(c.get());
      if (!r || !r->enabled() || !r->visible || !r->mesh) continue;
      const GlMesh* mesh = meshes.get(r->mesh, instanceBuffers[0], frame);
      if (!mesh) continue;
      const bool mirrored = glm::determinant(glm::mat3(world)) < 0.0F;
      const float scale = std::max({glm::length(Vec3{world[0]}), glm::length(Vec3{world[1]}), glm::length(Vec3{world[2]})});
      for (const GlChunk& chunk : mesh->chunks) {
        // World box of the piece's box: centre moved, extents through the absolute matrix.
        const Vec3 c0 = Vec3{world * Vec4{chunk.bounds.center(), 1.0F}};
        const Vec3 e = chunk.bounds.extents();
        const Vec3 we{std::abs(world[0][0]) * e.x + std::abs(world[1][0]) * e.y + std::abs(world[2][0]) * e.z,
                      std::abs(world[0][1]) * e.x + std::abs(world[1][1]) * e.y + std::abs(world[2][1]) * e.z,
                      std::abs(world[0][2]) * e.x + std::abs(world[1][2]) * e.y + std::abs(world[2][2]) * e.z};
        drawn.push_back({r, mesh, &chunk, world, c0 - we, c0 + we, mirrored, scale});
      }
    }
  }
  for (const auto& child : o.children()) walk(*child, between ? &world : nullptr);
}

// Rings of directions, close together near the horizon where the colours change fastest.
void GlRenderer::State::buildDome() {
  constexpr int kSegments = 32;
  // Below its lowest ring the sky is the ground colour alone, which the camera's clear gives
  // for nothing: the dome stops there, so the pixels the ground covers are not shaded twice.
  const float rings[] = {kDomeLowest, -6.0F, -2.0F, 0.0F, 1.5F, 4.0F, 8.0F, 14.0F,
                         22.0F,       32.0F, 45.0F, 60.0F, 75.0F, 90.0F};
  const int ringCount = static_cast<int>(std::size(rings));
  std::vector<Vec3> points;
  for (int r = 0; r < ringCount; ++r) {
    const float el = glm::radians(rings[r]);
    for (int a = 0; a <= kSegments; ++a) {
      const float az = glm::two_pi<float>() * static_cast<float>(a) / kSegments;
      points.emplace_back(std::cos(el) * std::sin(az), std::sin(el), std::cos(el) * std::cos(az));
    }
  }
  std::vector<std::uint32_t> indices;
  for (int r = 0; r + 1 < ringCount; ++r) {
    for (int a = 0; a < kSegments; ++a) {
      const auto i0 = static_cast<std::uint32_t>(r * (kSegments + 1) + a);
      const auto i1 = i0 + 1;
      const auto j0 = i0 + kSegments + 1;
      const auto j1 = j0 + 1;
      indices.insert(indices.end(), {i0, j0, i1, i1, j0, j1});
    }
  }
  domeIndexCount = static_cast<GLsizei>(indices.size());
  glGenVertexArrays(1, &domeVao);
  glGenBuffers(1, &domeVertices);
  glGenBuffers(1, &domeIndices);
  glBindVertexArray(domeVao);
  glBindBuffer(GL_ARRAY_BUFFER, domeVertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points.size() * sizeof(Vec3)), points.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(kAttrPosition);
  glVertexAttribPointer(kAttrPosition, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, domeIndices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  checkGl();
}

// The sky dome and the sun for a camera turned `rotation`, behind whatever is drawn already.
void GlRenderer::State::drawSky(const Camera& c, const Quat& rotation, float aspect) {
  static const Environment defaults;
  const Environment& env = environment ? *environment : defaults;
  const Mat4 viewProj = c.projection(aspect) * glm::mat4_cast(glm::inverse(rotation));
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glUseProgram(sky.id());
  glUniformMatrix4fv(su.viewProj, 1, GL_FALSE, &viewProj[0][0]);
  glUniform3f(su.top, env.skyTop.r, env.skyTop.g, env.skyTop.b);
  glUniform3f(su.horizon, env.skyHorizon.r, env.skyHorizon.g, env.skyHorizon.b);
  glUniform3f(su.ground, env.ground.r, env.ground.g, env.ground.b);
  glBindVertexArray(domeVao);
  glDrawElements(GL_TRIANGLES, domeIndexCount, GL_UNSIGNED_INT, nullptr);
  ++stats->drawCalls;
  stats->triangles += domeIndexCount / 3;

  // The disc and its glow, blended over the dome where the view is open.
  const Vec3 towards = -skySunTravel;
  const Vec4 clip = viewProj * Vec4{towards, 1.0F};
  if (clip.w > 0.0F) {
    const float disc = std::tan(glm::radians(std::max(env.sunSize, 0.01F)) * 0.5F);
    const float extent = std::max(disc * 8.0F, 0.2F);
    glUseProgram(sunDisc.id());
    glUniformMatrix4fv(sd.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniform3f(sd.sunDir, towards.x, towards.y, towards.z);
    glUniform1f(sd.extent, extent);
    glUniform3f(sd.sunColor, skySunColor.r, skySunColor.g, skySunColor.b);
    glUniform1f(sd.disc, disc / extent);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_BLEND);
    ++stats->drawCalls;
    stats->triangles += 2;
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  checkGl();
}

void GlRenderer::State::drawSkyOnly(const Camera& camera, int width, int height, GLuint target) {
  static const Environment defaults;
  const Environment& env = environment ? *environment : defaults;
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(env.ground.r, env.ground.g, env.ground.b, 1.0F);
  clearFramebuffer(true);
  drawSky(camera, identityRotation(), static_cast<float>(width) / static_cast<float>(height));
}

void GlRenderer::State::uploadInstances() {
  ring = (ring + 1) % kRing;
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffers[ring]);
  std::size_t& capacity = instanceCapacities[ring];
  const std::size_t count = std::max<std::size_t>(instances.size(), 1);
  if (count > capacity) {
    capacity = std::max(count, capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity * sizeof(GlInstance)), nullptr, GL_STREAM_DRAW);
  }
  if (!instances.empty()) {
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instances.size() * sizeof(GlInstance)), instances.data());
  }
  checkGl();
}

// Visible draws of this frame's renderers into `opaque` and `translucent` (or, for the
// shadow pass, casters into `opaque`).
void GlRenderer::State::collect(const Frustum& frustum, const Vec3& eye, float pixelsPerRadian,
                                float levelPixelsPerRadian, bool forShadow) {
  OwnTime own(sceneSeconds);
  opaque.clear();
  translucent.clear();
  const bool fogCull = !forShadow && environment && environment->fog && environment->fogEnd > environment->fogStart;
  const float fogEnd = environment ? environment->fogEnd : 0.0F;
  const Material fallback{"default", Color{0.8F, 0.8F, 0.8F, 1.0F}};
  for (std::uint32_t i = 0; i < drawn.size(); ++i) {
    const Drawn& d = drawn[i];
    if (!frustum.overlaps(d.lo, d.hi)) {
      if (!forShadow) ++stats->culled;
      continue;
    }
    if (forShadow && d.chunk->facesUp && std::max(d.hi.x - d.lo.x, d.hi.z - d.lo.z) > kGroundWidth) continue;
    const Vec3 centre = (d.lo + d.hi) * 0.5F;
    const float radius = glm::length(d.hi - d.lo) * 0.5F;
    const float distance = glm::length(centre - eye);
    // Opaque pieces go near to far by the middle of their depth: a long road piece starting
    // under the camera is drawn after the horses on it, the ground under the road after the
    // road, the hills around everything last.
    const float nearest = glm::length(glm::clamp(eye, d.lo, d.hi) - eye);
    const float farthest = glm::length(glm::max(glm::abs(d.lo - eye), glm::abs(d.hi - eye)));
    const float middle = (nearest + farthest) * 0.5F;
    if (!forShadow) {
      // Fully in the fog: it would be drawn the colour of the horizon behind it.
      if (fogCull && distance - radius > fogEnd) {
        ++stats->culled;
        continue;
      }
      if (distance > radius && radius / distance * pixelsPerRadian < kMinScreenPixels) {
        ++stats->culled;
        continue;
      }
    }
    const auto& materials = d.renderer->materials;
    {
      std::size_t level = 0;
      if (levels && !d.chunk->levels.empty()) {
        level = chooseLevel(d.chunk->levelCells, d.scale, nearest, levelPixelsPerRadian, kLevelPixels);
      }
      const SubMesh& range = d.chunk->rangeAt(level);
      const Material* m = &fallback;
      if (!materials.empty()) {
        const std::size_t slot = std::min<std::size_t>(static_cast<std::size_t>(range.materialSlot), materials.size() - 1);
        if (materials[slot]) m = materials[slot].get();
      }
      const GlTexture& tex = textures.get(m->mainTexture, *log);
      const bool see = m->color.a < 0.999F || tex.translucent;
      if (forShadow) {
        if (!see) opaque.push_back({d.mesh, &range, Shade{}, Color{}, i, 0.0F, sidesOf(*d.chunk, d.mirrored)});
        continue;
      }
      // What shows through shows its far side too.
      Item item{d.mesh, &range, Shade{tex.id, m->mainTextureOffset()}, m->color, i, see ? distance : middle,
                see ? Sides::Both : sidesOf(*d.chunk, d.mirrored)};
      (see ? translucent : opaque).push_back(item);
    }
  }
}

// Draws `items` in batches of one mesh range and one material, with every instance's matrix
// in one buffer.
// Sorts `items` into batches of one mesh range and one material, appending their model
// matrices to the frame's instance list.
void GlRenderer::State::prepareBatches(std::vector<Item>& items, bool sortByState, bool depthOnly,
                                       std::vector<Batch>& out) {
  out.clear();
  if (items.empty()) return;
  OwnTime own(sceneSeconds);
  if (sortByState) {
    std::sort(items.begin(), items.end(), batchOrder);
  } else {
    // Far to near, so what lies behind shows through.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.distance > b.distance; });
  }
  const std::size_t base = instances.size();
  for (const Item& it : items) {
    instances.push_back({drawn[it.drawn].model, {it.color.r, it.color.g, it.color.b, it.color.a}});
  }
  for (std::size_t start = 0; start < items.size();) {
    std::size_t end = start + 1;
    float nearest = items[start].distance;
    if (sortByState) {
      while (end < items.size() && sameBatch(items[start], items[end])) {
        nearest = std::min(nearest, items[end].distance);
        ++end;
      }
    }
    const Item& it = items[start];
    out.push_back({it.mesh, it.range, it.shade, base + start, static_cast<GLsizei>(end - start), nearest, it.sides});
    start = end;
  }
  // Opaque batches near to far: what is in front hides what is behind before it is shaded.
  if (sortByState && !depthOnly) {
    std::sort(out.begin(), out.end(), [](const Batch& a, const Batch& b) { return a.nearest < b.nearest; });
  }
}

void GlRenderer::State::drawBatches(const std::vector<Batch>& list, bool depthOnly, const Mat4& viewProj) {
  if (list.empty()) return;
  // Our meshes wind their outside faces counter-clockwise in the world's own (right-handed)
  // terms. A pass whose matrix keeps that handedness (negative determinant: GL's clip space
  // is left-handed) shows them counter-clockwise on screen; one that mirrors the world (our
  // cameras look along +Z) shows them clockwise, and a mirrored instance turns them again.
  const bool passMirrors = glm::determinant(viewProj) > 0.0F;
  glCullFace(GL_BACK);
  glDisable(GL_CULL_FACE);
  Sides culling = Sides::Both;
  GLuint boundVao = 0;
  GLuint boundTexture = 0;
  Shade lastShade{};
  bool haveShade = false;
  for (const Batch& batch : list) {
    if (batch.mesh->vao != boundVao) {
      boundVao = batch.mesh->vao;
      glBindVertexArray(boundVao);
    }
    pointInstances(instanceBuffers[ring], batch.first);
    const Sides sides = oneSided ? batch.sides : Sides::Both;
    if (sides != culling) {
      if (sides == Sides::Both) {
        glDisable(GL_CULL_FACE);
      } else {
        if (culling == Sides::Both) glEnable(GL_CULL_FACE);
        glFrontFace(passMirrors != (sides == Sides::FrontMirrored) ? GL_CW : GL_CCW);
      }
      culling = sides;
    }
    if (!depthOnly) {
      if (batch.shade.texture != boundTexture) {
        boundTexture = batch.shade.texture;
        glBindTexture(GL_TEXTURE_2D, boundTexture);
      }
      if (!haveShade || batch.shade.offset != lastShade.offset) {
        glUniform2f(u.uvOffset, batch.shade.offset.x, batch.shade.offset.y);
      }
      lastShade = batch.shade;
      haveShade = true;
    }
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(batch.range->indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(batch.range->firstIndex) * 4U),  // NOLINT
                            batch.count);
    ++stats->drawCalls;
    const long long tris = static_cast<long long>(batch.range->indexCount / 3) * batch.count;
    stats->triangles += tris;
    queued(tris);
    if (sides != Sides::Both) stats->oneSidedTriangles += tris;
    if (depthOnly) {
      ++stats->shadowDrawCalls;
      stats->shadowTriangles += tris;
    }
  }
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
  checkGl();
}

void GlRenderer::State::queued(long long triangles) {
  if (!software) return;
  unflushed += triangles;
  if (unflushed < kFlushTriangles) return;
  glFlush();
  unflushed = 0;
}

bool GlRenderer::State::ensureSmoothTarget(int width, int height) {
  if (!smoothing) return false;
  if (ensurePicture(width, height)) return true;
  // Drawn straight into the window from now on, edges as they come.
  smoothing = false;
  return false;
}

bool GlRenderer::State::ensurePicture(int width, int height) {
  if (pictureRefused) return false;
  if (pictureFbo != 0 && pictureWidth == width && pictureHeight == height) return true;
  if (pictureFbo == 0) {
    glGenFramebuffers(1, &pictureFbo);
    glGenTextures(1, &pictureColor);
    glGenRenderbuffers(1, &pictureDepth);
  }
  glBindTexture(GL_TEXTURE_2D, pictureColor);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, pictureDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, pictureFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pictureColor, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, pictureDepth);
  if (!targetComplete(pictureFbo, log, "the offscreen picture")) {
    pictureRefused = true;
    return false;
  }
  pictureWidth = width;
  pictureHeight = height;
  return true;
}

// The picture stretched over the whole window, filtered.
void GlRenderer::State::stretchPicture(int width, int height) const {
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, pictureFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, pictureWidth, pictureHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  checkGl();
}

// The picture's edges smoothed into the whole window (stretched over it when it is smaller).
void GlRenderer::State::drawSmoothed(int width, int height) const {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  const bool scaled = pictureWidth != width || pictureHeight != height;
  glUseProgram(scaled ? smoothScaled.id() : smooth.id());
  glUniform2f(scaled ? smoothScaledTexel : smoothTexel, 1.0F / static_cast<float>(pictureWidth),
              1.0F / static_cast<float>(pictureHeight));
  glActiveTexture(GL_TEXTURE0 + kUnitBase);
  glBindTexture(GL_TEXTURE_2D, pictureColor);
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  checkGl();
}

bool GlRenderer::State::ensureMsaa(int width, int height) {
  if (samples <= 1) return false;
  if (msaaFbo != 0 && msaaWidth == width && msaaHeight == height) return true;
  if (msaaFbo == 0) {
    glGenFramebuffers(1, &msaaFbo);
    glGenRenderbuffers(1, &msaaColor);
    glGenRenderbuffers(1, &msaaDepth);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, kGlEs ? GL_RGB8 : GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
  if (!targetComplete(msaaFbo, log, "multisampled drawing")) {
    // Drawn without multisampling from now on rather than not at all.
    samples = 0;
    return false;
  }
  msaaWidth = width;
  msaaHeight = height;
  return true;
}

// Plans the sun's depth over the near part of the camera's view. The covered sphere has a
// fixed size and its centre moves in whole shadow texels, so shadow edges stay put while the
// camera moves and turns.
void GlRenderer::State::planShadow(Plan& plan) {
  const ViewCamera& cam = plan.cam;
  const Camera& c = *cam.camera;
  const float nearZ = c.nearClip;
  const float farZ = std::min(kShadowDistance, c.farClip);
  const float tanV = std::tan(glm::radians(c.fieldOfView) * 0.5F);
  const float tanH = tanV * plan.aspect;
  const float midZ = (nearZ + farZ) * 0.5F;
  const Vec3 corner{farZ * tanH, farZ * tanV, farZ - midZ};
  const float radius = std::ceil(glm::length(corner));
  const Vec3 centre = cam.position + (cam.rotation * kForward) * midZ;

  const Vec3 up = std::abs(sunTravel.y) > 0.99F ? kForward : kUp;
  const Mat4 lightView = glm::lookAt(Vec3{0.0F}, sunTravel, up);
  Vec3 lc = Vec3{lightView * Vec4{centre, 1.0F}};
  plan.texelWorld = 2.0F * radius / static_cast<float>(shadowSize);
  lc.x = std::floor(lc.x / plan.texelWorld) * plan.texelWorld;
  lc.y = std::floor(lc.y / plan.texelWorld) * plan.texelWorld;
  const Mat4 proj =
      glm::ortho(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, -lc.z - radius - kShadowReach, -lc.z + radius);
  plan.lightViewProj = proj * lightView;
  collect(Frustum(plan.lightViewProj), cam.position, 0.0F, plan.pixelsPerRadian, true);
  prepareBatches(opaque, true, true, plan.shadow);
}

void GlRenderer::State::drawShadow(const Plan& plan) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, shadowSize, shadowSize);
  glDisable(GL_SCISSOR_TEST);
  clearFramebuffer(false);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5F, 3.0F);
  glUseProgram(depth.id());
  glUniformMatrix4fv(depthLightViewProj, 1, GL_FALSE, &plan.lightViewProj[0][0]);
  drawBatches(plan.shadow, true, plan.lightViewProj);
  glDisable(GL_POLYGON_OFFSET_FILL);
  checkGl();
}

// What a camera draws this frame, worked out before anything is drawn so every instance
// matrix of the frame goes to the GPU in one upload.
bool GlRenderer::State::planCamera(const ViewCamera& cam, int width, int height, Plan& plan) {
  const Camera& c = *cam.camera;
  const ViewportRect& r = c.viewport;
  const int x0 = static_cast<int>(std::lround(std::clamp(r.x, 0.0F, 1.0F) * static_cast<float>(width)));
  const int y0 = static_cast<int>(std::lround(std::clamp(r.y, 0.0F, 1.0F) * static_cast<float>(height)));
  const int x1 = static_cast<int>(std::lround(std::clamp(r.x + r.width, 0.0F, 1.0F) * static_cast<float>(width)));
  const int y1 = static_cast<int>(std::lround(std::clamp(r.y + r.height, 0.0F, 1.0F) * static_cast<float>(height)));
  plan.cam = cam;
  plan.x = x0;
  plan.y = y0;
  plan.width = x1 - x0;
  plan.height = y1 - y0;
  if (plan.width <= 0 || plan.height <= 0) return false;
  plan.aspect = static_cast<float>(plan.width) / static_cast<float>(plan.height);
  plan.castShadows = shadows && sun && sun->castsShadows && c.clearFlags != CameraClearFlags::Nothing;
  plan.lightViewProj = Mat4{1.0F};
  plan.texelWorld = 0.0F;
  plan.shadow.clear();
  plan.pixelsPerRadian = static_cast<float>(plan.height) / (2.0F * std::tan(glm::radians(c.fieldOfView) * 0.5F));
  if (plan.castShadows) planShadow(plan);

  const Mat4 view = glm::inverse(glm::translate(Mat4{1.0F}, cam.position) * glm::mat4_cast(cam.rotation));
  plan.viewProj = c.projection(plan.aspect) * view;
  collect(Frustum(plan.viewProj), cam.position, plan.pixelsPerRadian, plan.pixelsPerRadian, false);
  prepareBatches(opaque, true, false, plan.opaque);
  prepareBatches(translucent, false, false, plan.translucent);
  return true;
}

void GlRenderer::State::drawCamera(const Plan& plan, GLuint target) {
  const ViewCamera& cam = plan.cam;
  const Camera& c = *cam.camera;
  static const Environment defaults;
  const Environment& env = environment ? *environment : defaults;
  const bool sunShines = sun != nullptr;

  if (plan.castShadows) drawShadow(plan);

  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(plan.x, plan.y, plan.width, plan.height);
  glScissor(plan.x, plan.y, plan.width, plan.height);
  glEnable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  switch (c.clearFlags) {
    case CameraClearFlags::Skybox:
      // The dome drawn after the scene fills what the scene leaves above its lowest ring; the
      // ground colour under it is the clear's.
      glClearColor(env.ground.r, env.ground.g, env.ground.b, 1.0F);
      clearFramebuffer(true);
      break;
    case CameraClearFlags::SolidColor:
      glClearColor(c.clearColor.r, c.clearColor.g, c.clearColor.b, 1.0F);
      clearFramebuffer(true);
      break;
    case CameraClearFlags::Depth: clearFramebuffer(false); break;
    case CameraClearFlags::Nothing: break;
  }
  glDepthMask(GL_TRUE);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Each batch says whether it draws both sides.
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(scene.id());
  glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &plan.viewProj[0][0]);
  glUniform3f(u.camera, cam.position.x, cam.position.y, cam.position.z);
  const Vec3 forward = cam.rotation * kForward;
  glUniform3f(u.viewForward, forward.x, forward.y, forward.z);
  const Vec3 toSun = -sunTravel;
  glUniform3f(u.sunDir, toSun.x, toSun.y, toSun.z);
  const Vec3 sunLight = sunShines ? rgb(sun->color) * sun->intensity : Vec3{0.0F};
  glUniform3f(u.sunColor, sunLight.x, sunLight.y, sunLight.z);
  const Vec3 ambSky = rgb(env.ambientSky) * env.ambientIntensity;
  const Vec3 ambGround = rgb(env.ambientGround) * env.ambientIntensity;
  glUniform3f(u.ambientSky, ambSky.x, ambSky.y, ambSky.z);
  glUniform3f(u.ambientGround, ambGround.x, ambGround.y, ambGround.z);
  glUniform3f(u.fogColor, env.skyHorizon.r, env.skyHorizon.g, env.skyHorizon.b);
  const bool fog = env.fog && env.fogEnd > env.fogStart;
  glUniform2f(u.fog, fog ? env.fogStart : 0.0F, fog ? 1.0F / (env.fogEnd - env.fogStart) : 0.0F);
  if (shadows) {
    glUniformMatrix4fv(u.lightViewProj, 1, GL_FALSE, &plan.lightViewProj[0][0]);
    glUniform1f(u.normalBias, plan.texelWorld * 1.5F);
    // Without a shadow this frame every lookup lands outside the map and reads lit.
    if (!plan.castShadows) {
      const Mat4 away = glm::translate(Mat4{1.0F}, Vec3{10.0F, 10.0F, 0.0F}) * glm::scale(Mat4{1.0F}, Vec3{0.0F});
      glUniformMatrix4fv(u.lightViewProj, 1, GL_FALSE, &away[0][0]);
    }
    glUniform2f(u.shadowTexel, 1.0F / static_cast<float>(shadowSize), 1.0F / static_cast<float>(shadowSize));
    glActiveTexture(GL_TEXTURE0 + kUnitShadow);
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    glActiveTexture(GL_TEXTURE0 + kUnitBase);
  }
  drawBatches(plan.opaque, false, plan.viewProj);

  // The sky after the opaque scene: only the pixels nothing covers pay for it.
  if (c.clearFlags == CameraClearFlags::Skybox) {
    drawSky(c, cam.rotation, plan.aspect);
    glUseProgram(scene.id());
  }

  if (!plan.translucent.empty()) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawBatches(plan.translucent, false, plan.viewProj);
    glDisable(GL_BLEND);
  }
  glDepthMask(GL_TRUE);
  checkGl();
}

void GlRenderer::render(World& world, int width, int height, float interpolation) {
  const auto start = Clock::now();
  State& s = *state_;
  stats_ = RenderStats{};
  s.stats = &stats_;
  s.log = &world.log();
  setGlErrorLog(s.log);
  ++s.frame;
  s.interpolation = std::clamp(interpolation, 0.0F, 1.0F);
  if (width <= 0 || height <= 0) return;

  s.sceneSeconds = 0.0;
  OwnTime walking(s.sceneSeconds);
  s.drawn.clear();
  s.cameras.clear();
  s.environment = nullptr;
  s.sun = nullptr;
  s.sunTravel = Vec3{0.0F, -1.0F, 0.0F};
  for (const auto& root : world.roots()) s.walk(*root, nullptr);
  {
    static const Environment defaults;
    const Environment& env = s.environment ? *s.environment : defaults;
    const bool fromLight = env.sunFromLight && s.sun;
    const Vec3 dir = fromLight ? s.sunTravel : env.sunDirection;
    s.skySunTravel = glm::length(dir) > 1e-6F ? glm::normalize(dir) : Vec3{0.0F, -1.0F, 0.0F};
    s.skySunColor = fromLight ? s.sun->color : env.sunColor;
  }
  if (s.frame % 120 == 0) s.meshes.collect(s.frame);
  std::stable_sort(s.cameras.begin(), s.cameras.end(), [](const ViewCamera& a, const ViewCamera& b) {
    return a.camera->depth < b.camera->depth;
  });
  walking.stop();
  stats_.objects = static_cast<int>(s.drawn.size());
  stats_.cameras = static_cast<int>(s.cameras.size());

  // The 3D scene's own size: the window's, or fewer pixels stretched over it.
  int sceneW = width;
  int sceneH = height;
  if (s.renderScale < 1.0F) {
    sceneW = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * s.renderScale)));
    sceneH = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * s.renderScale)));
  }
  // Without a picture to stretch, the scene is drawn at the window's size after all.
  if ((sceneW != width || sceneH != height) && !s.ensurePicture(sceneW, sceneH)) {
    sceneW = width;
    sceneH = height;
  }
  const bool stretch = sceneW != width || sceneH != height;
  GLuint target = 0;
  if (quality_ == Quality::High && s.ensureSmoothTarget(sceneW, sceneH)) {
    target = s.pictureFbo;
  } else if (quality_ == Quality::High && s.ensureMsaa(sceneW, sceneH)) {
    target = s.msaaFbo;
  } else if (stretch) {
    target = s.pictureFbo;
  }
  s.unflushed = 0;
  if (s.shadows) s.fitShadowMap(sceneW, sceneH);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, sceneW, sceneH);
  glDisable(GL_SCISSOR_TEST);
  // What no camera covers is black. A first camera over the whole window that clears it
  // leaves nothing uncovered: clearing twice would cost a software rasteriser a screen's fill.
  // Without a camera the sky below clears it itself.
  if (!s.cameras.empty() && !coversAndClears(*s.cameras.front().camera)) {
    glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
    clearFramebuffer(true);
  }
  glActiveTexture(GL_TEXTURE0 + kUnitBase);
  if (s.cameras.empty()) {
    // A scene without a camera (the splash) stands in front of the scene's sky, seen level.
    static Camera* const horizon = [] {
      static Camera standIn;
      standIn.clearFlags = CameraClearFlags::Skybox;
      return &standIn;
    }();
    s.drawSkyOnly(*horizon, sceneW, sceneH, target);
  }
  s.instances.clear();
  s.plans.resize(std::max(s.plans.size(), s.cameras.size()));
  std::size_t planned = 0;
  for (const ViewCamera& cam : s.cameras) {
    if (s.planCamera(cam, sceneW, sceneH, s.plans[planned])) ++planned;
  }
  s.uploadInstances();
  for (std::size_t i = 0; i < planned; ++i) s.drawCamera(s.plans[i], target);

  if (target == 0) {
    // Drawn straight into the window.
  } else if (target == s.pictureFbo && s.smoothing) {
    s.drawSmoothed(width, height);
  } else if (target == s.msaaFbo) {
    // Resolved at its own size: into the window, or into the picture that is then stretched.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, stretch ? s.pictureFbo : 0);
    glBlitFramebuffer(0, 0, sceneW, sceneH, 0, 0, sceneW, sceneH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (stretch) s.stretchPicture(width, height);
  } else {
    s.stretchPicture(width, height);
  }
  // What the interface drawing finds: the window's framebuffer, no depth test, no blending.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glUseProgram(0);
  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE0 + kUnitShadow);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  // The workers fill the rest of the scene while the interface is put together.
  if (s.software) glFlush();
  checkGl();
  stats_.cpuMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  stats_.sceneMs = s.sceneSeconds * 1000.0;
}

bool GlRenderer::softwareRasterised() const { return state_->software; }
void GlRenderer::setRenderScale(float scale) {
  if (!(scale > 0.0F)) scale = state_->software && quality_ == Quality::High ? kSoftwareRenderScale : 1.0F;  // NaN too
  state_->renderScale = std::clamp(scale, kMinRenderScale, 1.0F);
}
float GlRenderer::renderScale() const { return state_->renderScale; }
void GlRenderer::setOneSided(bool on) { state_->oneSided = on; }
void GlRenderer::setLevelsOfDetail(bool on) { state_->levels = on; }

bool GlRenderer::textureResolves(std::string_view name, World& world) {
  state_->textures.get(name, world.log());
  return !state_->textures.isMissing(name);
}

}  // namespace gallop
