/*
 * Builds a horse, and if wanted its jockey, as trees of scene objects, and hands their transforms
 * to the components that pose them. Meshes, limb lengths and materials are made once and shared by
 * the rigs. The order matters: the horse comes first, then the targets for the rider's limbs,
 * which hang on the horse's parts, then the jockey, whose pose needs both. A show horse goes
 * through these steps in one call, and a walk-up can be added afterwards to one that has a rider.
 * Up is +y, forward is +z, and the left side has negative x.
 */
#include "content/horse_rig.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/horse_graph.h"
#include "content/meshes.h"
#include "content/race_parts.h"
#include "horse/rider.h"
#include "platform/anim/animator.h"
#include "platform/world.h"

namespace gallop {

namespace {

// Shared as const, so one rig cannot alter a mesh that others are drawing.
MeshRef share(Mesh m) { return std::make_shared<const Mesh>(std::move(m)); }

// A loft of `rings` (`sides` around) with its open ends closed by flat caps: a closed solid,
// which the renderer draws front faces only, and no hollow to look into where a limb meets
// the body. The tube's own vertices and normals stay as they are.
Mesh cappedLoft(const std::vector<LoftRing>& rings, int sides, const std::string& name, Vec3 up = kUp) {
  Mesh m = loftMesh(rings, sides, name, up);
  const int n = static_cast<int>(rings.size());
  // One ring has no neighbour to tell which way is outwards, and fewer than three sides enclose no
  // face to cap.
  if (n < 2 || sides < 3) return m;
  // The caps count on the loft storing its vertices ring by ring, with the first vertex of a ring
  // repeated at its end. With 7 sides a row is 8 long, so ring 3 starts at vertex 24.
  const auto row = static_cast<std::size_t>(sides) + 1;
  for (const int end : {0, n - 1}) {
    const LoftRing& r = rings[static_cast<std::size_t>(end)];
    if (r.width + r.height < 1e-3F) continue;  // closed already
    const Vec3 inner = rings[static_cast<std::size_t>(end == 0 ? 1 : n - 2)].centre;
    // Outwards is the direction from the neighbouring ring to this one. If both share a centre
    // there is none, and normalizing a zero vector would give garbage, so that end is left as it
    // is.
    const Vec3 away = r.centre - inner;
    if (glm::length(away) < 1e-6F) continue;
    const Vec3 out = glm::normalize(away);
    const std::size_t first = static_cast<std::size_t>(end) * row;
    const auto centre = static_cast<std::uint32_t>(m.positions.size());
    m.positions.push_back(r.centre);
    m.normals.push_back(out);
    m.uvs.push_back(m.uvs[first]);
    // The rim is copied, not reused, because the cap needs one flat normal while the tube keeps
    // its rounded ones. With 7 sides a cap adds 9 vertices: the centre and a row of 8.
    for (std::size_t j = 0; j < row; ++j) {
      m.positions.push_back(m.positions[first + j]);
      m.normals.push_back(out);
      m.uvs.push_back(m.uvs[first + j]);
    }
    for (std::uint32_t j = 0; j + 1 < row; ++j) {
      const std::uint32_t a = centre + 1 + j;
      const std::uint32_t b = a + 1;
      // The rings run round the same way at both ends, but the caps face opposite ways, so the
      // winding is settled by testing each triangle against the outward direction.
      const Vec3 face = glm::cross(m.positions[a] - r.centre, m.positions[b] - r.centre);
      // Counter-clockwise seen from outside.
      if (glm::dot(face, out) >= 0.0F) {
        m.indices.insert(m.indices.end(), {centre, a, b});
      } else {
        m.indices.insert(m.indices.end(), {centre, b, a});
      }
    }
  }
  return m;
}

// ---- the horse's proportions, metres, in the body's frame (its centre 1.25 m up) ----------
constexpr float kBodyHeight = 1.25F;
// Both hips are given for the right side; the left legs use them with x negated.
const Vec3 kForeHip{0.19F, -0.12F, 0.62F};
const Vec3 kHindHip{0.18F, -0.06F, -0.62F};
// A straight foreleg is 0.55 + 0.61 = 1.16 m, while its hip is 1.25 - 0.12 = 1.13 m above the
// ground; behind it is 1.26 m against 1.19 m. The spare length is what leaves the legs a bend when
// standing, so keep it when changing these or the hips.
constexpr float kForeUpper = 0.55F, kForeLower = 0.61F;
constexpr float kHindUpper = 0.60F, kHindLower = 0.66F;
const Vec3 kNeckBase{0.0F, 0.18F, 0.72F};
const Vec3 kNeckTop{0.0F, 0.62F, 0.42F};  // the poll, from the neck's base
const Vec3 kTailRoot{0.0F, 0.08F, -0.92F};
// The seat's height also goes into the jockey's starting place, 1.25 + 0.40 = 1.65 m up.
const Vec3 kSeat{0.0F, 0.40F, 0.02F};

// ---- the jockey's, in the pelvis's frame ----------------------------------------------------
const Vec3 kTorsoBase{0.0F, 0.08F, -0.02F};
constexpr float kTorsoLength = 0.5F;
const Vec3 kShoulder{0.19F, 0.44F, 0.0F};
const Vec3 kHip{0.11F, 0.0F, 0.04F};
// These lengths shape the limb meshes, place the joints and go to the rider's pose, so one change
// here reaches all three.
constexpr float kUpperArm = 0.29F, kForearm = 0.31F, kThigh = 0.44F, kShin = 0.45F;

// A ring is a centre, a width and a height. The first and last have no size, so the loft closes to
// a point at both ends and needs no caps.
Mesh barrelMesh() {
  // Rump to chest, a little higher at both ends than at the belly.
  return loftMesh({{{0, 0.07F, -1.0F}, 0.0F, 0.0F},
                   {{0, 0.07F, -0.96F}, 0.20F, 0.26F},
                   {{0, 0.07F, -0.84F}, 0.46F, 0.52F},
                   {{0, 0.05F, -0.6F}, 0.62F, 0.66F},
                   {{0, 0.0F, -0.25F}, 0.64F, 0.70F},
                   {{0, -0.02F, 0.15F}, 0.64F, 0.72F},
                   {{0, 0.02F, 0.5F}, 0.58F, 0.72F},
                   {{0, 0.05F, 0.76F}, 0.46F, 0.62F},
                   {{0, 0.07F, 0.92F}, 0.24F, 0.34F},
                   {{0, 0.07F, 0.97F}, 0.0F, 0.0F}},
                  10, "horse");
}

// The origin is the pivot at the neck's base. The loft starts a little behind and below it, inside
// the barrel, so the join stays covered as the neck swings.
Mesh neckMesh() {
  const Vec3 top = kNeckTop;
  return loftMesh({{{0, -0.06F, -0.06F}, 0.0F, 0.0F},
                   {{0, 0.0F, 0.0F}, 0.40F, 0.56F},
                   {top * 0.35F, 0.32F, 0.44F},
                   {top * 0.7F, 0.24F, 0.32F},
                   {top, 0.2F, 0.24F},
                   {top + Vec3{0, 0.05F, 0.02F}, 0.0F, 0.0F}},
                  8, "neck");
}

// Placed at the same 0.35, 0.7 and 1 parts of the neck's length as the neck's own rings, and in
// the same frame, so it follows if the neck's top is moved.
Mesh maneMesh() {
  // A crest along the top of the neck, ending in a forelock between the ears.
  const Vec3 top = kNeckTop;
  const Vec3 back{0.0F, 0.0F, -1.0F};
  Mesh m = loftMesh({{Vec3{0, 0.2F, -0.2F} + back * 0.0F, 0.0F, 0.0F},
                     {Vec3{0, 0.24F, -0.12F}, 0.07F, 0.12F},
                     {top * 0.35F + Vec3{0, 0.19F, -0.13F}, 0.08F, 0.13F},
                     {top * 0.7F + Vec3{0, 0.15F, -0.1F}, 0.07F, 0.12F},
                     {top + Vec3{0, 0.12F, -0.06F}, 0.06F, 0.08F},
                     {top + Vec3{0, 0.14F, 0.02F}, 0.0F, 0.0F}},
                    5, "mane");
  return m;
}

Mesh headMesh() {
  // From the poll down and forward to the muzzle, with two ears.
  const Vec3 d = glm::normalize(Vec3{0.0F, -0.62F, 0.78F});
  // Distances are measured along the head's axis from the poll, with the muzzle closing at 0.66 m.
  // The bit targets are placed along the same axis, so turning or shortening the head means moving
  // them too.
  Mesh m = loftMesh({{d * -0.08F, 0.0F, 0.0F},
                     {d * 0.0F, 0.22F, 0.26F},
                     {d * 0.18F + Vec3{0, -0.04F, 0}, 0.24F, 0.32F},
                     {d * 0.42F, 0.17F, 0.22F},
                     {d * 0.6F, 0.15F, 0.2F},
                     {d * 0.66F, 0.0F, 0.0F}},
                    8, "head");
  // The factors on x spread the ears towards the tips: 0.07 m at the base, 0.084 half-way and
  // 0.091 at the point. The base ring has a size, so these are capped.
  for (const float x : {-0.07F, 0.07F}) {
    appendMesh(m, cappedLoft({{{x, 0.06F, -0.02F}, 0.08F, 0.05F},
                              {{x * 1.2F, 0.17F, 0.0F}, 0.06F, 0.04F},
                              {{x * 1.3F, 0.26F, 0.02F}, 0.0F, 0.0F}},
                             5, "ear", kForward));
  }
  return m;
}

// The pivot lies at the tail's root, so turning the object swings the whole tail from there.
Mesh tailMesh() {
  return loftMesh({{{0, 0.02F, 0.02F}, 0.0F, 0.0F},
                   {{0, 0.0F, 0.0F}, 0.1F, 0.1F},
                   {{0, -0.08F, -0.14F}, 0.16F, 0.14F},
                   {{0, -0.32F, -0.26F}, 0.2F, 0.14F},
                   {{0, -0.62F, -0.3F}, 0.14F, 0.09F},
                   {{0, -0.78F, -0.3F}, 0.0F, 0.0F}},
                  6, "tail");
}

// A leg segment hanging from its pivot: `rings` are (depth below the pivot, width, depth
// front to back), `lean` moves the lower end forward.
Mesh legMesh(std::initializer_list<Vec3> rings, const char* name, float lean = 0.0F) {
  // The deepest ring has to be known before any can be placed, as the lean is shared out by depth.
  // For the upper hind leg, 0.62 m deep with a lean of -0.08, a ring at 0.22 m moves back by about
  // 0.028 m.
  std::vector<LoftRing> loft;
  float bottom = 0.0F;
  for (const Vec3& r : rings) bottom = std::max(bottom, r.x);
  for (const Vec3& r : rings) {
    // The test avoids dividing by zero when no ring lies below the pivot.
    const float t = bottom > 0.0F ? r.x / bottom : 0.0F;
    loft.push_back({{0.0F, -r.x, lean * t}, r.y, r.z});
  }
  // A limb runs up and down, so the default up direction would lie along it; with forward instead,
  // a ring's height is its depth front to back.
  return cappedLoft(loft, 7, name, kForward);
}

// `at` is how far the sole lies below the pivot. The hoof reaches 0.13 m above the sole, while the
// lower leg's mesh stops 0.08 m short of it, so the leg's end is hidden inside the hoof.
Mesh hoofMesh(float at) {
  return loftMesh({{{0, -at + 0.13F, 0.0F}, 0.0F, 0.0F},
                   {{0, -at + 0.11F, 0.0F}, 0.1F, 0.11F},
                   {{0, -at + 0.02F, 0.01F}, 0.13F, 0.15F},
                   {{0, -at, 0.01F}, 0.135F, 0.155F},
                   {{0, -at - 0.005F, 0.01F}, 0.0F, 0.0F}},
                  7, "hoof", kForward);
}

// Drawn in the body's frame and attached without an offset, so its heights have to be changed by
// hand if the barrel's back is reshaped.
Mesh saddleMesh() {
  // The seat: a low, padded shell on the back, pommel and cantle raised.
  return loftMesh({{{0, 0.30F, -0.26F}, 0.0F, 0.0F},
                   {{0, 0.33F, -0.24F}, 0.26F, 0.1F},
                   {{0, 0.355F, -0.1F}, 0.4F, 0.09F},
                   {{0, 0.35F, 0.1F}, 0.4F, 0.08F},
                   {{0, 0.37F, 0.22F}, 0.3F, 0.12F},
                   {{0, 0.36F, 0.26F}, 0.0F, 0.0F}},
                  8, "saddle");
}

Mesh clothMesh() {
  // A square of cloth over the back and down both sides, its front and back edges curved
  // round the barrel: an open half tube from side to side.
  Mesh m;
  m.name = "cloth";
  constexpr int kAcross = 8;
  constexpr int kAlong = 2;
  for (int j = 0; j <= kAlong; ++j) {
    const float z = -0.3F + 0.6F * static_cast<float>(j) / kAlong;
    for (int i = 0; i <= kAcross; ++i) {
      // The arc goes about 72 degrees down each side. At the top the cloth is 0.37 m above the
      // body's centre; at its edges it is about 0.31 m out and 0.11 m up.
      const float a = -1.25F + 2.5F * static_cast<float>(i) / kAcross;  // radians from the top
      const Vec3 n{std::sin(a), std::cos(a), 0.0F};
      // The half sizes of 0.33 and 0.38 m keep the cloth just clear of a barrel that is 0.64 by
      // 0.72 m at its largest.
      m.positions.push_back(Vec3{0.33F * n.x, 0.38F * n.y - 0.01F, z});
      m.normals.push_back(n);
      m.uvs.emplace_back(static_cast<float>(i) / kAcross, static_cast<float>(j) / kAlong);
    }
  }
  for (int j = 0; j < kAlong; ++j) {
    for (int i = 0; i < kAcross; ++i) {
      // A row holds 9 vertices, so the one straight behind or ahead is 9 away. For j = 1 and i = 2
      // the corners are 11, 12, 21 and 20, wound so that the outer side is the front.
      const auto a = static_cast<std::uint32_t>(j * (kAcross + 1) + i);
      const auto b = a + 1;
      const auto c = a + kAcross + 2;
      const auto d = a + kAcross + 1;
      m.indices.insert(m.indices.end(), {a, c, b, a, d, c});
    }
  }
  return m;
}

// Brings each mesh together with the limb lengths it was cut to, so that rigs place their joints
// from the same figures. It is costly enough to run once, behind the accessor further down.
HorseRigAssets makeAssets() {
  HorseRigAssets a;
  a.barrel = share(barrelMesh());
  a.neck = share(neckMesh());
  a.mane = share(maneMesh());
  a.head = share(headMesh());
  a.tail = share(tailMesh());
  // Forearm and cannon, knee and fetlock; gaskin and hock behind.
  a.foreUpper = share(legMesh({{0.0F, 0.24F, 0.3F}, {0.2F, 0.2F, 0.24F}, {0.46F, 0.11F, 0.13F},
                               {kForeUpper, 0.11F, 0.12F}, {kForeUpper + 0.02F, 0.0F, 0.0F}},
                              "foreupper"));
  // The upper leg's mesh runs 2 cm past the joint and this one begins 2 cm above it. The overlap
  // keeps the knee covered when it bends; the hind legs are made the same way.
  a.foreLower = share(legMesh({{-0.02F, 0.0F, 0.0F}, {0.0F, 0.11F, 0.12F}, {0.08F, 0.085F, 0.095F},
                               {0.36F, 0.08F, 0.09F}, {0.44F, 0.105F, 0.11F}, {0.5F, 0.08F, 0.09F},
                               {kForeLower - 0.08F, 0.09F, 0.1F}},
                              "forelower"));
  a.hindUpper = share(legMesh({{0.0F, 0.3F, 0.42F}, {0.22F, 0.24F, 0.32F}, {0.46F, 0.12F, 0.17F},
                               {kHindUpper, 0.11F, 0.13F}, {kHindUpper + 0.02F, 0.0F, 0.0F}},
                              "hindupper", -0.08F));
  a.hindLower = share(legMesh({{-0.02F, 0.0F, 0.0F}, {0.0F, 0.11F, 0.14F}, {0.1F, 0.085F, 0.1F},
                               {0.42F, 0.08F, 0.09F}, {0.5F, 0.105F, 0.11F}, {0.56F, 0.08F, 0.09F},
                               {kHindLower - 0.08F, 0.09F, 0.1F}},
                              "hindlower"));
  // Zero because the hoof gets an object of its own at the lower leg's end, with the pivot already
  // at the sole.
  a.hoof = share(hoofMesh(0.0F));
  a.saddle = share(saddleMesh());
  a.cloth = share(clothMesh());
  a.foreUpperLength = kForeUpper;
  a.foreLowerLength = kForeLower;
  a.hindUpperLength = kHindUpper;
  a.hindLowerLength = kHindLower;

  a.pelvis = share(ellipsoidMesh({0.17F, 0.1F, 0.13F}, Vec3{0.0F, 0.02F, 0.0F}, 8, 4, "pelvis"));
  a.torso = share(loftMesh({{{0, -0.02F, 0}, 0.0F, 0.0F},
                            {{0, 0.0F, 0}, 0.3F, 0.2F},
                            {{0, 0.22F, 0.01F}, 0.32F, 0.2F},
                            {{0, 0.42F, 0.0F}, 0.4F, 0.22F},
                            {{0, kTorsoLength, 0}, 0.16F, 0.12F},
                            {{0, kTorsoLength + 0.06F, 0}, 0.0F, 0.0F}},
                           8, "torso", kForward));
  a.headBall = share(ellipsoidMesh({0.095F, 0.11F, 0.1F}, Vec3{0.0F, 0.1F, 0.01F}, 8, 5, "jockeyhead"));
  // Shares the head's pivot, and is wider and set higher than the head, so it covers the crown:
  // its top is at 0.225 m against the head's 0.21.
  a.cap = share(ellipsoidMesh({0.108F, 0.075F, 0.115F}, Vec3{0.0F, 0.15F, 0.0F}, 8, 3, "cap"));
  a.upperArm = share(legMesh({{0.0F, 0.1F, 0.1F}, {kUpperArm, 0.08F, 0.08F}, {kUpperArm + 0.02F, 0.0F, 0.0F}}, "upperarm"));
  a.forearm = share(legMesh({{0.0F, 0.075F, 0.075F}, {kForearm - 0.06F, 0.06F, 0.06F}, {kForearm, 0.07F, 0.08F},
                             {kForearm + 0.03F, 0.0F, 0.0F}},
                            "forearm"));
  // A fist round the reins at the forearm's end.
  a.hand = share(ellipsoidMesh({0.042F, 0.05F, 0.055F}, Vec3{0.0F, -0.015F, 0.01F}, 8, 4, "hand"));
  a.thigh = share(legMesh({{0.0F, 0.15F, 0.15F}, {kThigh, 0.1F, 0.1F}, {kThigh + 0.02F, 0.0F, 0.0F}}, "thigh"));
  a.shin = share(legMesh({{0.0F, 0.09F, 0.09F}, {kShin - 0.08F, 0.085F, 0.09F}, {kShin, 0.08F, 0.15F},
                          {kShin + 0.01F, 0.0F, 0.0F}},
                         "shin"));
  // A flat strap one metre long, stretched from the hand to the bit each pose.
  a.rein = share(boxMesh({0.028F, 0.009F, 1.0F}, {0.0F, 0.0F, 0.5F}, "rein"));
  a.upperArmLength = kUpperArm;
  a.forearmLength = kForearm;
  a.thighLength = kThigh;
  a.shinLength = kShin;

  a.leather = makeMaterial("saddle", Color::fromHex("#3b2414"));
  // Lighter than the saddle, so the reins show against a dark coat and from the saddle.
  a.reins = makeMaterial("reins", Color::fromHex("#b07a42"));
  a.skin = makeMaterial("jockeyskin", Color::fromHex("#e0ac84"));
  a.breeches = makeMaterial("breeches", Color::fromHex("#f4f1ea"));
  a.boots = makeMaterial("boots", Color::fromHex("#1c1a18"));
  return a;
}

// A null mesh gives a bare object with a place but no renderer, which is how the seat is made.
// `at` is relative to the parent.
SceneObject& part(SceneObject& parent, const char* name, Vec3 at, const MeshRef& mesh, const MaterialRef& material,
                  RendererKind kind = RendererKind::Mesh) {
  SceneObject& o = parent.createChild(name);
  o.transform().setLocalPosition(at);
  if (mesh) o.add<Renderer>(kind, mesh, material);
  return o;
}

}  // namespace

// Built at the first call and kept until the program ends, so the reference stays good and later
// horses cost no new meshes.
const HorseRigAssets& horseRigAssets() {
  static const HorseRigAssets assets = makeAssets();
  return assets;
}

const std::vector<std::pair<MaterialRef, MaterialRef>>& coatPoints() {
  static const std::vector<std::pair<MaterialRef, MaterialRef>> table = [] {
    const auto& skins = raceAssets().horseSkins;
    const auto& points = raceAssets().horsePoints;
    std::vector<std::pair<MaterialRef, MaterialRef>> t;
    // Pairs coats and points by position and stops at the shorter list; with five coats and four
    // points the fifth coat would get no entry.
    for (std::size_t i = 0; i < skins.size() && i < points.size(); ++i) t.emplace_back(skins[i], points[i]);
    return t;
  }();
  return table;
}

// The gait and coat components go on `parent`, whose origin is at ground level, and the drawn
// parts hang below the body. The pointers returned refer to objects in the scene, so they hold
// only while those exist.
HorseRigParts buildHorseRig(SceneObject& parent, const HorseLook& look, RendererKind bodyKind) {
  const HorseRigAssets& a = horseRigAssets();
  HorseRigParts parts;
  SceneObject& body = part(parent, "Body", {0.0F, kBodyHeight, 0.0F}, a.barrel, look.coat, bodyKind);
  parts.body = &body;
  HorseCoat& coat = parent.add<HorseCoat>();
  // The body's renderer goes in as the source; the other coat-coloured parts are listed separately
  // by the helpers below.
  coat.source = body.get<Renderer>();
  coat.pointsByCoat = coatPoints();
  HorseGait& gait = parent.add<HorseGait>();
  parts.gait = &gait;
  parts.coat = &coat;
  gait.body = &body.transform();

  // Records the part's renderer and gives the same object back, so the call can be wrapped round
  // the one that makes the part. It is meant for parts that have a mesh.
  auto coated = [&coat](SceneObject& o) -> SceneObject& {
    coat.coat.push_back(o.get<Renderer>());
    return o;
  };
  auto pointed = [&coat](SceneObject& o) -> SceneObject& {
    coat.points.push_back(o.get<Renderer>());
    return o;
  };

  SceneObject& neck = coated(part(body, "Neck", kNeckBase, a.neck, look.coat));
  pointed(part(neck, "Mane", Vec3{0.0F}, a.mane, look.points));
  // The head is a child of the neck, and the neck of the body, so a movement of one carries along
  // what hangs from it.
  SceneObject& head = coated(part(neck, "Head", kNeckTop, a.head, look.coat));
  gait.neck = &neck.transform();
  gait.head = &head.transform();
  parts.head = &head;
  SceneObject& tail = pointed(part(body, "Tail", kTailRoot, a.tail, look.points));
  gait.tail = &tail.transform();

  // A leg's place in this table is its index in the gait's four arrays, so reordering the rows
  // would swap legs there.
  const struct {
    const char* name;
    Vec3 hip;
    bool fore;
  } legs[kHorseLegs] = {{"LeftFore", {-kForeHip.x, kForeHip.y, kForeHip.z}, true},
                        {"RightFore", kForeHip, true},
                        {"LeftHind", {-kHindHip.x, kHindHip.y, kHindHip.z}, false},
                        {"RightHind", kHindHip, false}};
  for (int i = 0; i < kHorseLegs; ++i) {
    const auto& leg = legs[i];
    const float upperLength = leg.fore ? a.foreUpperLength : a.hindUpperLength;
    const float lowerLength = leg.fore ? a.foreLowerLength : a.hindLowerLength;
    SceneObject& up = coated(part(body, leg.name, leg.hip, leg.fore ? a.foreUpper : a.hindUpper, look.coat));
    // Hung at the end of the upper leg, so the joint lies where the two meshes overlap.
    SceneObject& low = coated(part(up, "Lower", {0.0F, -upperLength, 0.0F}, leg.fore ? a.foreLower : a.hindLower, look.coat));
    pointed(part(low, "Hoof", {0.0F, -lowerLength, 0.0F}, a.hoof, look.points));
    gait.upper[i] = &up.transform();
    gait.lower[i] = &low.transform();
    gait.upperLength[i] = upperLength;
    gait.lowerLength[i] = lowerLength;
  }

  // Without a cloth the saddle is left out as well. The seat below is made either way, because the
  // rider's targets start from it.
  if (look.cloth) {
    part(body, "SaddleCloth", Vec3{0.0F}, a.cloth, look.cloth);
    part(body, "Saddle", Vec3{0.0F}, a.saddle, a.leather);
  }
  parts.saddle = &part(body, "Seat", kSeat, nullptr, nullptr);
  // This is the neck object, so the rein guides put on it move with the neck.
  parts.withers = &neck;
  // Standing from the first frame, whatever runs first.
  gait.pose(0.0F);
  return parts;
}

// Adds empty objects that mark where the rider's seat, hands, knees, feet and reins belong. As
// children of the horse's parts they move with it. Without a body or a seat the result comes back
// with nothing filled in, and each call adds a new set.
LimbTargets addLimbTargets(const HorseRigParts& horse) {
  LimbTargets t;
  if (!horse.body || !horse.saddle) return t;
  SceneObject& body = *horse.body;
  auto target = [](SceneObject& on, const char* name, Vec3 at) {
    SceneObject& o = on.createChild(name);
    o.transform().setLocalPosition(at);
    return &o.transform();
  };
  t.ridersLink = &horse.saddle->transform();
  // The reins in front of the saddle, just over the withers.
  t.leftHand = target(body, "LeftIK", {-0.12F, 0.52F, 0.5F});
  t.rightHand = target(body, "RightIK", {0.12F, 0.52F, 0.5F});
  // Knees point forward and out over the shoulders; the stirrups hang short from the saddle.
  t.leftKnee = target(body, "LeftKnee", {-0.36F, 0.45F, 0.7F});
  t.rightKnee = target(body, "RightKnee", {0.36F, 0.45F, 0.7F});
  // The knee target was made on the body, so its parent is the body, and the stirrup is placed in
  // the body's frame rather than the knee's.
  t.leftFoot = target(*t.leftKnee->object().parent(), "LeftStirrup", {-0.3F, 0.0F, 0.12F});
  t.rightFoot = target(*t.rightKnee->object().parent(), "RightStirrup", {0.3F, 0.0F, 0.12F});
  if (horse.head) {
    // Either side of the mouth, a little behind the muzzle.
    const Vec3 mouth = glm::normalize(Vec3{0.0F, -0.62F, 0.78F}) * 0.5F + Vec3{0.0F, -0.07F, 0.0F};
    // The mouth comes out about 0.38 m below and 0.39 m ahead of the head's pivot; a bit sits 0.1
    // m to either side and follows the head's nod.
    t.leftBit = target(*horse.head, "LeftBit", mouth + Vec3{-0.1F, 0.0F, 0.0F});
    t.rightBit = target(*horse.head, "RightBit", mouth + Vec3{0.1F, 0.0F, 0.0F});
  }
  if (horse.withers) {
    // Half way up the neck, on its upper sides.
    const Vec3 crest = kNeckTop * 0.5F + Vec3{0.0F, 0.15F, -0.04F};
    // Half the neck's length plus the offset gives 0.46 m up and 0.17 m forward from the neck's
    // base, with the guides 0.12 m to each side.
    t.leftReinGuide = target(*horse.withers, "LeftReinGuide", crest + Vec3{-0.12F, 0.0F, 0.0F});
    t.rightReinGuide = target(*horse.withers, "RightReinGuide", crest + Vec3{0.12F, 0.0F, 0.0F});
  }
  return t;
}

// `targets` must come from the same horse. The jockey is built under `rider`, not under the seat;
// the pose component is given the seat and the targets instead, which lets the rider also stand
// apart from the horse.
JockeyParts buildJockey(SceneObject& rider, const HorseRigParts& horse, const LimbTargets& targets,
                        const HorseLook& look) {
  const HorseRigAssets& a = horseRigAssets();
  JockeyParts parts;
  // A look without silks falls back to the race's common rider material.
  const MaterialRef silks = look.silks ? look.silks : raceAssets().rider;
  SceneObject& pelvis = part(rider, "Jockey", Vec3{0.0F, kBodyHeight + kSeat.y, 0.0F}, a.pelvis, a.breeches);
  parts.pelvis = &pelvis;
  SceneObject& torso = part(pelvis, "Torso", kTorsoBase, a.torso, silks);
  SceneObject& head = part(torso, "Head", {0.0F, kTorsoLength, 0.0F}, a.headBall, a.skin);
  part(head, "Cap", Vec3{0.0F}, a.cap, silks);

  RiderPose& pose = rider.add<RiderPose>();
  parts.pose = &pose;
  pose.gait = horse.gait;
  // The root is the object the body was built under; a horse without a body, or a body without a
  // parent, gives null here.
  pose.horseRoot = horse.body && horse.body->parent() ? &horse.body->parent()->transform() : nullptr;
  pose.seat = targets.ridersLink;
  // Left comes first in each of these pairs, and the loop over the limbs below fills its arrays in
  // the same order.
  pose.hands = {targets.leftHand, targets.rightHand};
  pose.knees = {targets.leftKnee, targets.rightKnee};
  pose.feet = {targets.leftFoot, targets.rightFoot};
  pose.bit = {targets.leftBit, targets.rightBit};
  pose.reinGuide = {targets.leftReinGuide, targets.rightReinGuide};
  // Reins need both ends, so they are made only when both bits exist. Each side gets two pieces of
  // the same strap mesh, placed under the rider rather than in the hand, so they do not take on
  // the hand's turning.
  if (targets.leftBit && targets.rightBit) {
    for (std::size_t i = 0; i < 2; ++i) {
      const char* side = i == 0 ? "Left" : "Right";
      pose.reins[i] = &part(rider, (std::string(side) + "Rein").c_str(), Vec3{0.0F}, a.rein, a.reins).transform();
      pose.reinEnds[i] = &part(rider, (std::string(side) + "ReinEnd").c_str(), Vec3{0.0F}, a.rein, a.reins).transform();
    }
  }
  pose.pelvis = &pelvis.transform();
  pose.torso = &torso.transform();
  pose.head = &head.transform();
  pose.upperArmLength = a.upperArmLength;
  pose.forearmLength = a.forearmLength;
  pose.thighLength = a.thighLength;
  pose.shinLength = a.shinLength;
  for (int i = 0; i < 2; ++i) {
    // Index 0 is the left side, which mirrors the right-hand shoulder and hip by negating x.
    const float sign = i == 0 ? -1.0F : 1.0F;
    // Arms hang from the torso and legs from the pelvis, so a forward lean carries the arms along
    // and leaves the legs where they are.
    SceneObject& arm = part(torso, i == 0 ? "LeftArm" : "RightArm", {sign * kShoulder.x, kShoulder.y, kShoulder.z},
                            a.upperArm, silks);
    SceneObject& fore = part(arm, "Forearm", {0.0F, -a.upperArmLength, 0.0F}, a.forearm, silks);
    part(fore, "Hand", {0.0F, -a.forearmLength, 0.0F}, a.hand, a.skin);
    SceneObject& thigh = part(pelvis, i == 0 ? "LeftLeg" : "RightLeg", {sign * kHip.x, kHip.y, kHip.z}, a.thigh,
                              a.breeches);
    SceneObject& shin = part(thigh, "Boot", {0.0F, -a.thighLength, 0.0F}, a.shin, a.boots);
    pose.upperArm[static_cast<std::size_t>(i)] = &arm.transform();
    pose.forearm[static_cast<std::size_t>(i)] = &fore.transform();
    pose.thigh[static_cast<std::size_t>(i)] = &thigh.transform();
    pose.shin[static_cast<std::size_t>(i)] = &shin.transform();
  }
  // Has to come last: it places the limbs through the pointers set above, so the jockey sits
  // properly before the first update.
  pose.pose(0.0F);
  return parts;
}

// Without a rider no limb targets are made either. The targets can be a local, because the
// jockey's pose copies the pointers out of it.
HorseRigParts buildShowHorse(SceneObject& parent, const HorseLook& look, bool withRider, RendererKind bodyKind) {
  HorseRigParts horse = buildHorseRig(parent, look, bodyKind);
  if (withRider) {
    const LimbTargets targets = addLimbTargets(horse);
    // The name is how the walk-up below finds the rider again.
    SceneObject& rider = parent.createChild("Rider");
    buildJockey(rider, horse, targets, look);
  }
  return horse;
}

// Turns the seated rider of a show horse into one who walks up and gets on, and returns the
// seconds until he is up. A horse with no "Rider" child, or one without a pose, is left alone and
// gives 0. Each call adds components and a zone, so it suits one call per horse.
float walkUpAndMount(SceneObject& showHorse, bool rightSide) {
  SceneObject* riderObject = showHorse.findChild("Rider");
  RiderPose* pose = riderObject ? riderObject->get<RiderPose>() : nullptr;
  if (!pose) return 0.0F;
  // One graph serves all the show riders; it is built when the first of them walks up.
  static const std::shared_ptr<const AnimatorGraph> graph = buildRiderGraph();
  const float side = rightSide ? 1.0F : -1.0F;
  // A few steps out and ahead of the shoulder, to the place beside the saddle.
  const Vec3 from{side * 1.9F, 0.0F, 1.1F};
  const Vec3 to{side * 0.85F, 0.0F, 0.15F};
  constexpr float kPace = 1.5F;
  constexpr float kWaits = 0.1F;

  riderObject->transform().setLocalPosition(from);
  // Turned to face the way he walks, from the starting place towards the saddle.
  riderObject->transform().setLocalRotation(lookRotation(glm::normalize(to - from), kUp));
  Animator& anim = riderObject->add<Animator>(graph);
  Rider& rider = riderObject->add<Rider>();
  rider.forShow = true;
  rider.anim = &anim;
  RiderWalk& walk = riderObject->add<RiderWalk>();
  // Target, pace and delay are the same values the returned time is worked out from, so change
  // them through the constants to keep the two in step.
  walk.to = to;
  walk.pace = kPace;
  walk.delay = kWaits;
  pose->riderAnim = &anim;
  // The pose is given the rider's own animator and transform, which the walk and the mounting
  // graph drive from here on.
  pose->onFoot = &riderObject->transform();

  SceneObject& zoneObject = showHorse.createChild(rightSide ? "RightMount" : "LeftMount");
  // The zone is centred about the end of the walk, so the rider is bound for it whichever side was
  // chosen.
  zoneObject.transform().setLocalPosition(to);
  MountZone& zone = zoneObject.add<MountZone>();
  zone.rightSide = rightSide;
  zone.rider = &rider;
  zone.watch = true;

  // Where on the way the rider steps into the zone.
  const Vec3 way = to - from;
  // About 1.42 m for these two places, and never zero, so the division below is sound.
  const float length = glm::length(way);
  float walked = 0.0F;
  // Takes the point `d` metres along the walk, expresses it from the zone's centre and tests it
  // against half the box's size on each axis. This is done in the horse's frame, so it does not
  // matter where the horse stands.
  auto inZone = [&](float d) {
    const Vec3 local = from + way * (d / length) - to - zone.center;
    return std::abs(local.x) <= zone.size.x * 0.5F && std::abs(local.y) <= zone.size.y * 0.5F &&
           std::abs(local.z) <= zone.size.z * 0.5F;
  };
  while (walked < length && !inZone(walked)) walked += 0.01F;
  // The search goes in steps of 1 cm, which at 1.5 m/s is under a hundredth of a second. Entering
  // the zone after 0.9 m would give 0.1 + 0.6 + 1.2 = 1.9 s; if the zone were not met before the
  // end, the whole walk would count.
  return kWaits + walked / kPace + kRiderMountLength;
}

}  // namespace gallop
