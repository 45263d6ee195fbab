#include "content/track_props.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "content/meshes.h"
#include "platform/anim/animator.h"
#include "platform/time.h"
#include "platform/transform.h"

namespace gallop {

namespace {

MeshRef share(Mesh m) { return std::make_shared<const Mesh>(std::move(m)); }

// ---- hurdles ----------------------------------------------------------------------------------

constexpr float kPostSize = 0.14F;
constexpr float kPostAbove = 0.15F;  // posts stand this much over the top rail
constexpr Vec3 kRail{0.0F, 0.11F, 0.08F};  // a rail's height and depth
constexpr int kRailPieces = 3;         // each rail breaks into this many lengths
constexpr float kRailGap = 0.04F;
constexpr std::array<float, 3> kRailHeights{1.0F, 0.68F, 0.36F};  // shares of the hurdle's height

struct HurdleMeshes {
  MeshRef post, rail;
  float railLength = 0.0F;
};

const HurdleMeshes& hurdleMeshes(float width, float height) {
  // One set for each size of hurdle; every race load reuses them.
  static std::mutex lock;
  static std::map<std::pair<int, int>, HurdleMeshes> cache;
  const std::pair<int, int> key{static_cast<int>(std::lround(width * 100.0F)), static_cast<int>(std::lround(height * 100.0F))};
  std::lock_guard<std::mutex> guard(lock);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  HurdleMeshes h;
  h.post = share(boxMesh({kPostSize, height + kPostAbove, kPostSize}, Vec3{0.0F}, "hurdlepost"));
  h.railLength = (width - kPostSize) / kRailPieces - kRailGap;
  h.rail = share(tiledBoxMesh({h.railLength, kRail.y, kRail.z}, Vec3{0.0F}, 1.0F, "hurdlerail"));
  return cache.emplace(key, std::move(h)).first->second;
}

const MaterialRef& postMaterial() {
  static const MaterialRef m = makeMaterial("hurdlepost", Color::fromHex("#f4f1ea"));
  return m;
}
const MaterialRef& railMaterial() {
  static const MaterialRef m = makeMaterial("hurdlerail", Color::fromHex("#ffffff"), "rail");
  return m;
}

// A small, repeatable spread for the pieces: the same knock scatters them the same way.
float spread(std::uint32_t n) {
  n = (n ^ 61U) ^ (n >> 16U);
  n *= 9U;
  n ^= n >> 4U;
  n *= 0x27d4eb2dU;
  n ^= n >> 15U;
  return static_cast<float>(n & 0xFFFFU) / 65535.0F;
}

Mat4 toMat(Quat q) { return glm::mat4_cast(q); }

// ---- apples -----------------------------------------------------------------------------------

// Built with Y up, then stood on its +Z as the turning object wants.
Mesh upright(const Mesh& m) { return transformed(m, toMat(angleAxis(90.0F, kRight))); }

struct AppleAssets {
  MeshRef apple, glow;
  MaterialRef skin, stalk, leaf, halo;
};

const AppleAssets& appleAssets() {
  static const AppleAssets assets = [] {
    AppleAssets a;
    // Fuller at the shoulders than at the base, dimpled where the stalk grows.
    Mesh apple = loftMesh({{{0, 0.02F, 0}, 0.0F, 0.0F},
                           {{0, 0.0F, 0}, 0.16F, 0.16F},
                           {{0, 0.07F, 0}, 0.4F, 0.4F},
                           {{0, 0.2F, 0}, 0.5F, 0.5F},
                           {{0, 0.33F, 0}, 0.46F, 0.46F},
                           {{0, 0.41F, 0}, 0.28F, 0.28F},
                           {{0, 0.38F, 0}, 0.0F, 0.0F}},
                          12, "apple");
    const auto bodyEnd = static_cast<std::uint32_t>(apple.indices.size());
    Mesh stalk = loftMesh({{{0, 0.36F, 0}, 0.035F, 0.035F}, {{0.02F, 0.46F, 0}, 0.03F, 0.03F},
                           {{0.04F, 0.52F, 0}, 0.0F, 0.0F}},
                          5, "stalk");
    appendMesh(apple, stalk);
    const auto stalkEnd = static_cast<std::uint32_t>(apple.indices.size());
    Mesh leaf = ellipsoidMesh({0.1F, 0.018F, 0.05F}, Vec3{0.0F}, 6, 3, "leaf");
    appendMesh(apple, transformed(leaf, glm::translate(Mat4{1.0F}, Vec3{0.1F, 0.47F, 0.0F}) *
                                            toMat(angleAxis(25.0F, kForward))));
    apple.subMeshes = {{0, bodyEnd, 0}, {bodyEnd, stalkEnd - bodyEnd, 1},
                       {stalkEnd, static_cast<std::uint32_t>(apple.indices.size()) - stalkEnd, 2}};
    // The turning object's origin is the apple's middle.
    a.apple = share(upright(transformed(apple, glm::translate(Mat4{1.0F}, Vec3{0.0F, -0.21F, 0.0F}))));

    // Three soft discs crossed about the upright: a halo seen from anywhere around.
    Mesh glow;
    glow.name = "glow";
    constexpr float kHalo = 0.75F;
    for (int k = 0; k < 3; ++k) {
      const Quat turn = angleAxis(60.0F * static_cast<float>(k), kUp);
      const auto base = static_cast<std::uint32_t>(glow.positions.size());
      for (const Vec2 c : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{1, 1}, Vec2{-1, 1}}) {
        glow.positions.push_back(turn * Vec3{c.x * kHalo, c.y * kHalo, 0.0F});
        glow.normals.push_back(kUp);  // lit as from the open sky, the same from every side
        glow.uvs.emplace_back((c.x + 1.0F) * 0.5F, (c.y + 1.0F) * 0.5F);
      }
      glow.indices.insert(glow.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    a.glow = share(upright(glow));
    a.skin = makeMaterial("appleskin", Color::fromHex("#d62828"));
    a.stalk = makeMaterial("applestalk", Color::fromHex("#5a3a1a"));
    a.leaf = makeMaterial("appleleaf", Color::fromHex("#3f9b2f"));
    a.halo = makeMaterial("appleglow", Color::fromHex("#ffe38acc"), "glow");
    return a;
  }();
  return assets;
}

}  // namespace

// ---- hurdle pieces ----------------------------------------------------------------------------

HurdleDebris& addHurdlePieces(SceneObject& hurdle, float width, float height) {
  const HurdleMeshes& meshes = hurdleMeshes(width, height);
  HurdleDebris& debris = hurdle.add<HurdleDebris>();
  SceneObject& look = hurdle.createChild("Pieces");
  for (const float side : {-1.0F, 1.0F}) {
    SceneObject& post = look.createChild(side < 0.0F ? "LeftPost" : "RightPost");
    const float tall = height + kPostAbove;
    post.transform().setLocalPosition({side * width * 0.5F, tall * 0.5F, 0.0F});
    post.add<Renderer>(RendererKind::Mesh, meshes.post, postMaterial());
    debris.pieces.push_back({&post.transform(), Vec3{kPostSize, tall, kPostSize} * 0.5F, true});
  }
  const float pitch = meshes.railLength + kRailGap;
  for (std::size_t r = 0; r < kRailHeights.size(); ++r) {
    for (int k = 0; k < kRailPieces; ++k) {
      SceneObject& rail = look.createChild("Rail" + std::to_string(r + 1) + "." + std::to_string(k + 1));
      const float x = -width * 0.5F + kPostSize * 0.5F + kRailGap * 0.5F + pitch * (static_cast<float>(k) + 0.5F);
      // Rails sit on the posts' face towards the oncoming horses.
      rail.transform().setLocalPosition({x, height * kRailHeights[r] - kRail.y * 0.5F, -kPostSize * 0.5F - kRail.z * 0.5F});
      rail.add<Renderer>(RendererKind::Mesh, meshes.rail, railMaterial());
      debris.pieces.push_back({&rail.transform(), Vec3{meshes.railLength, kRail.y, kRail.z} * 0.5F, false});
    }
  }
  return debris;
}

void HurdleDebris::start() {
  if (!fall) fall = get<Animator>();
  ground_ = transform().position().y;
}

void HurdleDebris::enginePhase(EnginePhase phase, double delta) {
  if (phase != EnginePhase::Tween) return;
  if (!knocked_ && fall && fall->enabled()) knock();
  step(static_cast<float>(delta));
}

void HurdleDebris::knock() {
  knocked_ = true;
  loose_ = 0.0F;
  Vec3 ahead = transform().forward();
  ahead.y = 0.0F;
  ahead = glm::length(ahead) > 1e-4F ? glm::normalize(ahead) : kForward;
  const Vec3 side = glm::normalize(glm::cross(kUp, ahead));
  bodies_.assign(pieces.size(), Body{});
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    Body& b = bodies_[i];
    if (!p.transform) continue;
    b.position = p.transform->position();
    b.rotation = p.transform->rotation();
    const auto n = static_cast<std::uint32_t>(i * 7U);
    if (p.post) {
      // Tipped forward about its foot.
      b.velocity = ahead * 0.5F;
      b.spin = side * (2.6F + 1.2F * spread(n));
    } else {
      // Swept off forwards, tumbling end over end and about its length.
      b.velocity = ahead * (2.5F + 2.5F * spread(n)) + kUp * (0.8F + 1.2F * spread(n + 1)) +
                   side * (spread(n + 2) - 0.5F) * 1.2F;
      b.spin = side * (2.0F + 4.0F * spread(n + 3)) + kUp * (spread(n + 4) - 0.5F) * 3.0F +
               ahead * (spread(n + 5) - 0.5F) * 2.0F;
    }
  }
}

bool HurdleDebris::settled() const {
  return knocked_ && std::all_of(bodies_.begin(), bodies_.end(), [](const Body& b) { return b.resting; });
}

void HurdleDebris::step(float delta) {
  if (!knocked_ || delta <= 0.0F) return;
  loose_ += delta;
  // Short steps keep the contacts steady however long the frame.
  const int steps = std::clamp(static_cast<int>(std::ceil(delta * 120.0F)), 1, 24);
  const float dt = delta / static_cast<float>(steps);
  for (std::size_t i = 0; i < bodies_.size() && i < pieces.size(); ++i) {
    Body& b = bodies_[i];
    if (!pieces[i].transform) continue;
    if (loose_ > settleAfter) b.resting = true;
    for (int s = 0; s < steps && !b.resting; ++s) advance(b, pieces[i], dt);
    // Written every frame: the hurdle they hang from is still turning as it falls.
    pieces[i].transform->setPosition(b.position);
    pieces[i].transform->setRotation(b.rotation);
  }
}

void HurdleDebris::advance(Body& b, const Piece& piece, float dt) const {
  b.velocity.y -= gravity * dt;
  b.position += b.velocity * dt;
  const Quat w{0.0F, b.spin.x, b.spin.y, b.spin.z};
  b.rotation = glm::normalize(b.rotation + (w * b.rotation) * (0.5F * dt));
  b.spin *= std::max(0.0F, 1.0F - 0.4F * dt);

  // A box of unit mass: its inverse inertia, turned into the world.
  const Vec3 h = piece.half;
  const Vec3 inverse{3.0F / (h.y * h.y + h.z * h.z), 3.0F / (h.x * h.x + h.z * h.z), 3.0F / (h.x * h.x + h.y * h.y)};
  const glm::mat3 r = glm::mat3_cast(b.rotation);
  const glm::mat3 inverseInertia = r * glm::mat3{glm::vec3{inverse.x, 0, 0}, glm::vec3{0, inverse.y, 0},
                                                 glm::vec3{0, 0, inverse.z}} * glm::transpose(r);

  // The corners under the ground push back, the deepest one first lifting the box out.
  std::array<Vec3, 8> corners{};
  float deepest = 0.0F;
  for (int c = 0; c < 8; ++c) {
    const Vec3 sign{(c & 1) ? 1.0F : -1.0F, (c & 2) ? 1.0F : -1.0F, (c & 4) ? 1.0F : -1.0F};
    corners[static_cast<std::size_t>(c)] = b.rotation * (h * sign);
    deepest = std::min(deepest, b.position.y + corners[static_cast<std::size_t>(c)].y - ground_);
  }
  if (deepest >= 0.0F) {
    b.still = 0.0F;
    return;
  }
  b.position.y -= deepest;
  constexpr float kBounce = 0.2F;
  constexpr float kFriction = 0.6F;
  for (const Vec3& arm : corners) {
    if (b.position.y + arm.y - ground_ > 0.01F) continue;
    const Vec3 at = b.velocity + glm::cross(b.spin, arm);
    if (at.y >= 0.0F) continue;
    const Vec3 rn = glm::cross(arm, kUp);
    const float k = 1.0F + glm::dot(kUp, glm::cross(inverseInertia * rn, arm));
    const float j = -(1.0F + kBounce) * at.y / k;
    b.velocity += kUp * j;
    b.spin += inverseInertia * (rn * j);
    // Friction along the ground, no more than the push allows.
    Vec3 slide = b.velocity + glm::cross(b.spin, arm);
    slide.y = 0.0F;
    const float speed = glm::length(slide);
    if (speed < 1e-4F) continue;
    const Vec3 t = slide / speed;
    const Vec3 rt = glm::cross(arm, t);
    const float kt = 1.0F + glm::dot(t, glm::cross(inverseInertia * rt, arm));
    const float jt = std::min(speed / kt, kFriction * j);
    b.velocity -= t * jt;
    b.spin -= inverseInertia * (rt * jt);
  }
  // Lying still for a moment: asleep.
  if (glm::length(b.velocity) < 0.08F && glm::length(b.spin) < 0.25F) {
    b.still += dt;
    if (b.still > 0.3F) b.resting = true;
  } else {
    b.still = 0.0F;
  }
}

// ---- stamina apples ---------------------------------------------------------------------------

void GlowPulse::update() {
  const auto t = static_cast<float>(time().time());
  const float s = 1.0F + amount * std::sin(6.2831853F * rate * t);
  transform().setLocalScale(base_ * s);
}

void dressStaminaApple(SceneObject& apple) {
  const AppleAssets& a = appleAssets();
  Renderer& look = apple.add<Renderer>(RendererKind::Mesh, a.apple, a.skin);
  look.materials = {a.skin, a.stalk, a.leaf};
  SceneObject& glow = apple.createChild("Glow");
  glow.add<Renderer>(RendererKind::Mesh, a.glow, a.halo);
  glow.add<GlowPulse>();
}

// ---- rocks ------------------------------------------------------------------------------------

Mesh rockMesh(Vec3 size, std::uint32_t seed) {
  // A lumpy ball: rings of points pushed in and out, squashed flat underneath, then drawn
  // facet by facet so the light breaks on its faces.
  constexpr int kSides = 9;
  constexpr int kRings = 6;
  const Vec3 radii = size * 0.5F;
  std::vector<Vec3> points;
  for (int i = 0; i <= kRings; ++i) {
    const float a = 3.1415927F * static_cast<float>(i) / kRings;
    for (int j = 0; j < kSides; ++j) {
      const float b = 6.2831853F * (static_cast<float>(j) + 0.5F * static_cast<float>(i % 2)) / kSides;
      const auto n = seed * 131U + static_cast<std::uint32_t>(i * kSides + j);
      const float lump = (i == 0 || i == kRings) ? 0.8F : 0.78F + 0.34F * spread(n);
      Vec3 p{std::sin(a) * std::cos(b) * radii.x, -std::cos(a) * radii.y, std::sin(a) * std::sin(b) * radii.z};
      p *= lump;
      p.y = std::max(p.y, -radii.y * 0.55F);  // it sits on the ground
      points.push_back(p);
    }
  }
  Mesh m;
  m.name = "rock";
  auto facet = [&m, &radii](Vec3 a, Vec3 b, Vec3 c) {
    Vec3 n = glm::cross(b - a, c - a);
    if (glm::length(n) < 1e-8F) return;
    n = glm::normalize(n);
    if (glm::dot(n, (a + b + c) / 3.0F) < 0.0F) {
      std::swap(b, c);
      n = -n;
    }
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    for (const Vec3& p : {a, b, c}) {
      m.positions.push_back(p + Vec3{0.0F, radii.y * 0.55F, 0.0F});
      m.normals.push_back(n);
      m.uvs.emplace_back((p.x + p.z) * 0.9F, p.y * 0.9F);
    }
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
  };
  auto at = [&points](int i, int j) { return points[static_cast<std::size_t>(i * kSides + ((j % kSides) + kSides) % kSides)]; };
  for (int i = 0; i < kRings; ++i) {
    for (int j = 0; j < kSides; ++j) {
      // Alternate rings are turned half a step, so each band is a strip of triangles.
      const int shift = i % 2;
      facet(at(i, j), at(i + 1, j - 1 + shift), at(i + 1, j + shift));
      facet(at(i, j), at(i + 1, j + shift), at(i, j + 1));
    }
  }
  m.computeBounds();
  return m;
}

}  // namespace gallop
