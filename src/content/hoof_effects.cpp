#include "content/hoof_effects.h"

#include <algorithm>
#include <cmath>

#include "platform/time.h"
#include "platform/world.h"

namespace gallop {

namespace {

// A puff is a square facing the camera, its texture a soft round cloud.
constexpr int kPuffVertices = 4;
constexpr std::array<Vec2, kPuffVertices> kCorners{Vec2{-1, -1}, Vec2{1, -1}, Vec2{1, 1}, Vec2{-1, 1}};
// Prints: a flat quad a little above the road, longer than wide.
constexpr float kPrintLength = 0.22F;
constexpr float kPrintWidth = 0.18F;
constexpr float kPrintLift = 0.015F;

// U range of the fading textures' column for `age` of `life`: column 0 is the freshest.
Vec2 fadeColumn(float age, float life) {
  const int k = std::clamp(static_cast<int>(age / life * HoofEffects::kFadeSteps), 0, HoofEffects::kFadeSteps - 1);
  const float w = 1.0F / HoofEffects::kFadeSteps;
  return {static_cast<float>(k) * w + w * 0.1F, static_cast<float>(k + 1) * w - w * 0.1F};
}

}  // namespace

MaterialRef dustMaterial() {
  static const MaterialRef m = makeMaterial("dust", Color::fromHex("#d2b48a"), "dust");
  return m;
}

MaterialRef hoofPrintMaterial() {
  static const MaterialRef m = makeMaterial("hoofprint", Color::fromHex("#5a4028"), "hoofprint");
  return m;
}

HoofEffects::HoofEffects() : dustMesh_(std::make_shared<Mesh>()), printMesh_(std::make_shared<Mesh>()) {
  dustMesh_->name = "dust";
  printMesh_->name = "hoofprints";
  // Every slot's vertices are there from the start; only the live ones get faces.
  dustMesh_->positions.assign(static_cast<std::size_t>(kDustPool * kPuffVertices), Vec3{0.0F});
  dustMesh_->normals.assign(dustMesh_->positions.size(), kUp);
  dustMesh_->uvs.assign(dustMesh_->positions.size(), Vec2{0.0F});
  printMesh_->positions.assign(static_cast<std::size_t>(kPrintPool * 4), Vec3{0.0F});
  printMesh_->normals.assign(printMesh_->positions.size(), kUp);
  printMesh_->uvs.assign(printMesh_->positions.size(), Vec2{0.0F});
}

void HoofEffects::start() {
  SceneObject& dust = object().createChild("Dust");
  dust.add<Renderer>(RendererKind::Mesh, dustMesh_, dustMaterial());
  SceneObject& prints = object().createChild("HoofPrints");
  prints.add<Renderer>(RendererKind::Mesh, printMesh_, hoofPrintMaterial());
  listenToAll();
  for (Camera* c : world().findObjectsOfType<Camera>(true)) cameras_.push_back(c);
}

void HoofEffects::listenToAll() {
  for (HorseGait* g : world().findObjectsOfType<HorseGait>(true)) g->listener = this;
}

bool HoofEffects::onDirt(Vec3 at, float hint, float& distance) const {
  if (!path) return true;
  const TrackLocation where = path->locate(at, hint);
  distance = where.distance;
  return std::abs(where.lateral) < halfWidth - 0.2F;
}

void HoofEffects::hoofDown(const HorseGait& horse, const HoofContact& contact) {
  // The footstep: one for each hoof of the horse that is heard.
  if (&horse == heard && !footstepSources.empty() && !footstepClips.empty()) {
    AudioSource* source = footstepSources[nextSource_ % footstepSources.size()];
    ++nextSource_;
    if (source) {
      source->clip = footstepClips[static_cast<std::size_t>(footsteps_) % footstepClips.size()];
      source->setVolume(contact.landing ? landingVolume : footstepVolume);
      source->play();
      ++footsteps_;
    }
  }

  float distance = -1.0F;
  const float hint = &horse == heard ? lastDistance_ : -1.0F;
  if (!onDirt(contact.position, hint, distance)) return;
  if (&horse == heard) lastDistance_ = distance;

  const Vec3 f = horse.transform().forward();
  const Vec3 forward = glm::length(Vec3{f.x, 0.0F, f.z}) > 1e-4F ? glm::normalize(Vec3{f.x, 0.0F, f.z}) : kForward;
  // A print where the hoof came down; the oldest goes when the ring is full.
  Print& p = prints_[nextPrint_];
  nextPrint_ = (nextPrint_ + 1) % prints_.size();
  p = Print{contact.position, forward, 0.0F, true};
  ++printsMade_;

  // Dust kicked up and back; more of it, and faster, the faster the horse goes.
  const float pace = std::clamp(horse.speed() / 4.0F, 0.0F, 1.5F);
  const int puffs = contact.landing ? 4 : (pace > 0.3F ? 2 : 1);
  auto random = [this] {
    random_ ^= random_ << 13U;
    random_ ^= random_ >> 17U;
    random_ ^= random_ << 5U;
    return static_cast<float>(random_ & 0xFFFFU) / 65535.0F;
  };
  for (int i = 0; i < puffs; ++i) {
    Puff& d = dust_[nextDust_];
    nextDust_ = (nextDust_ + 1) % dust_.size();
    const Vec3 side{forward.z, 0.0F, -forward.x};
    d.position = contact.position + Vec3{0.0F, 0.08F, 0.0F};
    d.velocity = -forward * (0.6F + 1.6F * pace) * (0.6F + 0.8F * random()) + side * (random() - 0.5F) * 1.2F +
                 kUp * (0.5F + 0.8F * random());
    d.size = 0.14F + 0.1F * random();
    d.spin = random() * 6.2831853F;
    d.age = 0.0F;
    d.live = true;
    ++dustMade_;
  }
}

int HoofEffects::liveDust() const {
  return static_cast<int>(std::count_if(dust_.begin(), dust_.end(), [](const Puff& p) { return p.live; }));
}

int HoofEffects::livePrints() const {
  return static_cast<int>(std::count_if(prints_.begin(), prints_.end(), [](const Print& p) { return p.live; }));
}

void HoofEffects::update() {
  const auto dt = static_cast<float>(time().deltaTime());
  for (Puff& d : dust_) {
    if (!d.live) continue;
    d.age += dt;
    if (d.age >= dustLife) {
      d.live = false;
      continue;
    }
    // Drifting up and spreading, slowed by the air.
    d.position += d.velocity * dt;
    d.velocity *= std::max(0.0F, 1.0F - 2.5F * dt);
    d.velocity.y += 0.3F * dt;
    d.size += 0.8F * dt;
  }
  for (Print& p : prints_) {
    if (!p.live) continue;
    p.age += dt;
    if (p.age >= printLife) p.live = false;
  }
  rebuildDust();
  rebuildPrints();
}

const Camera* HoofEffects::viewer() const {
  // The camera drawn last is the one the player sees through.
  const Camera* best = nullptr;
  for (const Camera* c : cameras_) {
    if (c && c->isActiveAndEnabled() && (!best || c->depth >= best->depth)) best = c;
  }
  return best;
}

void HoofEffects::rebuildDust() {
  Mesh& m = *dustMesh_;
  m.indices.clear();
  Vec3 right = kRight;
  Vec3 up = kUp;
  if (const Camera* c = viewer()) {
    const Quat facing = c->transform().rotation();
    right = facing * kRight;
    up = facing * kUp;
  }
  for (std::size_t i = 0; i < dust_.size(); ++i) {
    const Puff& d = dust_[i];
    if (!d.live) continue;
    const auto base = static_cast<std::uint32_t>(i * kPuffVertices);
    const Vec2 column = fadeColumn(d.age, dustLife);
    // Each puff turned a little its own way, so the clouds do not all look alike.
    const float turn = d.spin + d.age * 0.8F;
    const float c = std::cos(turn), s = std::sin(turn);
    for (int v = 0; v < kPuffVertices; ++v) {
      const std::size_t k = base + static_cast<std::size_t>(v);
      const Vec2 corner = kCorners[static_cast<std::size_t>(v)];
      const Vec2 r{corner.x * c - corner.y * s, corner.x * s + corner.y * c};
      m.positions[k] = d.position + (right * r.x + up * r.y) * d.size;
      m.normals[k] = kUp;  // lit as the open sky lights it, from whichever side it is seen
      m.uvs[k] = {corner.x < 0.0F ? column.x : column.y, corner.y < 0.0F ? 0.0F : 1.0F};
    }
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  m.touch();
}

void HoofEffects::rebuildPrints() {
  Mesh& m = *printMesh_;
  m.indices.clear();
  for (std::size_t i = 0; i < prints_.size(); ++i) {
    const Print& p = prints_[i];
    if (!p.live) continue;
    const auto base = static_cast<std::uint32_t>(i * 4);
    const Vec2 column = fadeColumn(p.age, printLife);
    const Vec3 along = p.forward * (kPrintLength * 0.5F);
    const Vec3 across = Vec3{p.forward.z, 0.0F, -p.forward.x} * (kPrintWidth * 0.5F);
    const Vec3 at = p.position + Vec3{0.0F, kPrintLift, 0.0F};
    m.positions[base + 0] = at - along - across;
    m.positions[base + 1] = at - along + across;
    m.positions[base + 2] = at + along + across;
    m.positions[base + 3] = at + along - across;
    m.uvs[base + 0] = {column.x, 0.0F};
    m.uvs[base + 1] = {column.y, 0.0F};
    m.uvs[base + 2] = {column.y, 1.0F};
    m.uvs[base + 3] = {column.x, 1.0F};
    m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
  }
  m.touch();
}

}  // namespace gallop
