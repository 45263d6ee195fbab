/*
 * Generates triangle meshes in memory from sizes, cross-sections or a track's centre line.
 * Flat-sided solids are put together from quads that own their four corners, and fences and
 * hurdles are boxes moved by transformed and joined by appendMesh. Road and verges are ribbons
 * sampled along a TrackPath, while rounded shapes go through loftMesh, which ellipsoidMesh feeds
 * with rings and then gives new normals. Throughout, positions, normals and uvs stay parallel
 * arrays, and indices are offset by the vertices already present. The functions share no state, so
 * they can be called in any order.
 */
#include "content/meshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace gallop {

namespace {

// Corners must run counter-clockwise around `n`, since the two triangles are a-b-c and a-c-d.
// Corners are never shared with a neighbouring quad, which keeps edges hard and lets each face
// have its own UVs.
void addQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n, Vec2 ua = {0, 0}, Vec2 ub = {1, 0}, Vec2 uc = {1, 1},
             Vec2 ud = {0, 1}) {
  // Taken before the corners are pushed, so it is the index of `a`.
  const auto base = static_cast<std::uint32_t>(m.positions.size());
  for (const Vec3& p : {a, b, c, d}) {
    m.positions.push_back(p);
    m.normals.push_back(n);
  }
  for (const Vec2& u : {ua, ub, uc, ud}) m.uvs.push_back(u);
  for (std::uint32_t i : {0U, 1U, 2U, 0U, 2U, 3U}) m.indices.push_back(base + i);
}

}  // namespace

// Six quads of four corners give 24 vertices and 36 indices. tiledBoxMesh relies on each vertex
// having its own face's axis-aligned normal.
Mesh boxMesh(Vec3 size, Vec3 center, const std::string& name) {
  Mesh m;
  m.name = name;
  const Vec3 h = size * 0.5F;
  const Vec3 c = center;
  // Counter-clockwise seen from outside.
  addQuad(m, c + Vec3{-h.x, -h.y, h.z}, c + Vec3{h.x, -h.y, h.z}, c + Vec3{h.x, h.y, h.z}, c + Vec3{-h.x, h.y, h.z}, kForward);
  addQuad(m, c + Vec3{h.x, -h.y, -h.z}, c + Vec3{-h.x, -h.y, -h.z}, c + Vec3{-h.x, h.y, -h.z}, c + Vec3{h.x, h.y, -h.z}, -kForward);
  addQuad(m, c + Vec3{h.x, -h.y, h.z}, c + Vec3{h.x, -h.y, -h.z}, c + Vec3{h.x, h.y, -h.z}, c + Vec3{h.x, h.y, h.z}, kRight);
  addQuad(m, c + Vec3{-h.x, -h.y, -h.z}, c + Vec3{-h.x, -h.y, h.z}, c + Vec3{-h.x, h.y, h.z}, c + Vec3{-h.x, h.y, -h.z}, -kRight);
  addQuad(m, c + Vec3{-h.x, h.y, h.z}, c + Vec3{h.x, h.y, h.z}, c + Vec3{h.x, h.y, -h.z}, c + Vec3{-h.x, h.y, -h.z}, kUp);
  addQuad(m, c + Vec3{-h.x, -h.y, -h.z}, c + Vec3{h.x, -h.y, -h.z}, c + Vec3{h.x, -h.y, h.z}, c + Vec3{-h.x, -h.y, h.z}, -kUp);
  return m;
}

Mesh tiledBoxMesh(Vec3 size, Vec3 center, float tile, const std::string& name) {
  Mesh m = boxMesh(size, center, name);
  for (std::size_t i = 0; i < m.positions.size(); ++i) {
    // Measured from the box's minimum corner, so each coordinate runs from 0 to the size on that
    // axis.
    const Vec3 p = m.positions[i] - center + size * 0.5F;
    const Vec3 n = m.normals[i];
    Vec2 uv;
    // The normal tells which two axes span the face. With size {4, 2, 1} and tile 2, a face
    // towards Z gets UVs from 0 to 2 across and 0 to 1 up.
    if (std::abs(n.z) > 0.5F) uv = {p.x, p.y};
    else if (std::abs(n.x) > 0.5F) uv = {p.z, p.y};
    else uv = {p.x, p.z};
    m.uvs[i] = uv / tile;
  }
  return m;
}

// Each side adds a flat wall quad, its normal halfway between its two edge directions, and a slice
// of the top cap; the bottom stays open. The default 12 sides make 96 vertices.
Mesh cylinderMesh(float radius, float height, int sides, bool centered) {
  Mesh m;
  m.name = "cylinder";
  const float y0 = centered ? -height / 2 : 0.0F;
  const float y1 = y0 + height;
  for (int i = 0; i < sides; ++i) {
    const float a0 = 6.2831853F * static_cast<float>(i) / static_cast<float>(sides);
    const float a1 = 6.2831853F * static_cast<float>(i + 1) / static_cast<float>(sides);
    const Vec3 d0{std::sin(a0), 0, std::cos(a0)};
    const Vec3 d1{std::sin(a1), 0, std::cos(a1)};
    addQuad(m, d0 * radius + Vec3{0, y0, 0}, d1 * radius + Vec3{0, y0, 0}, d1 * radius + Vec3{0, y1, 0},
            d0 * radius + Vec3{0, y1, 0}, glm::normalize(d0 + d1));
    // Cap as a thin fan quad (degenerate corner at the centre).
    addQuad(m, Vec3{0, y1, 0}, d0 * radius + Vec3{0, y1, 0}, d1 * radius + Vec3{0, y1, 0}, Vec3{0, y1, 0}, kUp);
  }
  return m;
}

Mesh planeMesh(float size, float tile) {
  Mesh m;
  m.name = "plane";
  const float h = size / 2;
  const float u = size / tile;
  addQuad(m, {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {-h, 0, -h}, kUp, {0, 0}, {u, 0}, {u, u}, {0, u});
  return m;
}

// `a` and `b` must be different meshes, because a vector cannot insert a range of its own
// elements. `a` keeps its name.
void appendMesh(Mesh& a, const Mesh& b) {
  const auto base = static_cast<std::uint32_t>(a.positions.size());
  a.positions.insert(a.positions.end(), b.positions.begin(), b.positions.end());
  a.normals.insert(a.normals.end(), b.normals.begin(), b.normals.end());
  a.uvs.insert(a.uvs.end(), b.uvs.begin(), b.uvs.end());
  for (auto i : b.indices) a.indices.push_back(base + i);
}

Mesh transformed(const Mesh& m, const Mat4& matrix) {
  Mesh out = m;
  // The inverse transpose keeps normals perpendicular to their surfaces under uneven scaling, so
  // the matrix must be invertible. Index order is copied unchanged, so a mirroring matrix would
  // reverse the winding.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(matrix)));
  for (auto& p : out.positions) p = Vec3{matrix * Vec4{p, 1.0F}};
  for (auto& n : out.normals) n = glm::normalize(normalMatrix * n);
  return out;
}

namespace {

// A strip between two offsets from the centre line, sampled every `step` metres.
Mesh strip(const TrackPath& path, float left, float right, float drop, float uvLength, const char* name) {
  Mesh m;
  m.name = name;
  const float len = path.length();
  // Rounding up keeps samples at most 2 m apart: a 101 m path gets 51 segments of about 1.98 m.
  // The loop then runs to n inclusive, so the ribbon reaches the full length.
  const int n = std::max(2, static_cast<int>(std::ceil(len / 2.0F)));
  for (int i = 0; i <= n; ++i) {
    const float d = len * static_cast<float>(i) / static_cast<float>(n);
    const TrackPoint p = path.at(d);
    const Vec3 a = p.position + p.side * left - Vec3{0, drop, 0};
    const Vec3 b = p.position + p.side * right - Vec3{0, drop, 0};
    m.positions.push_back(a);
    m.positions.push_back(b);
    m.normals.push_back(kUp);
    m.normals.push_back(kUp);
    m.uvs.emplace_back(0.0F, d / uvLength);
    m.uvs.emplace_back(1.0F, d / uvLength);
    if (i > 0) {
      const auto k = static_cast<std::uint32_t>(2 * i);
      // Triangles wound counter-clockwise seen from above (left edge, right edge, ahead).
      for (std::uint32_t idx : {k - 2, k, k - 1, k - 1, k, k + 1}) m.indices.push_back(idx);
    }
  }
  return m;
}

}  // namespace

Mesh roadMesh(const TrackPath& path, float width, float uvLength) {
  return strip(path, -width / 2, width / 2, 0.0F, uvLength, "road");
}

Mesh vergeMesh(const TrackPath& path, float width, float verge) {
  // Both strips pass their smaller offset first, so the two sides share the same winding and face
  // up.
  Mesh m = strip(path, -width / 2 - verge, -width / 2, 0.05F, 10.0F, "verge");
  appendMesh(m, strip(path, width / 2, width / 2 + verge, 0.05F, 10.0F, "verge"));
  return m;
}

Mesh fenceMesh(const TrackPath& path, float width, float postEvery) {
  Mesh m;
  m.name = "fence";
  const float len = path.length();
  // Rounding down widens the gaps to fill the length: 100 m at 6 m gives 16 posts, 6.25 m apart.
  // No post stands at the full length, but the last rail reaches there.
  const int posts = std::max(2, static_cast<int>(len / postEvery));
  for (int side = -1; side <= 1; side += 2) {
    const float off = static_cast<float>(side) * (width / 2 + 0.4F);
    for (int i = 0; i < posts; ++i) {
      const float d = len * static_cast<float>(i) / static_cast<float>(posts);
      const TrackPoint p = path.at(d);
      appendMesh(m, boxMesh({0.15F, 1.1F, 0.15F}, p.position + p.side * off + Vec3{0, 0.55F, 0}));
      const TrackPoint q = path.at(d + len / static_cast<float>(posts));
      const Vec3 a = p.position + p.side * off + Vec3{0, 0.95F, 0};
      const Vec3 b = q.position + q.side * off + Vec3{0, 0.95F, 0};
      const Vec3 mid = (a + b) * 0.5F;
      const float seg = glm::length(b - a);
      // Coinciding post tops give no direction for the rail's rotation; the post itself is already
      // added.
      if (seg < 1e-3F) continue;
      const Quat rot = lookRotation(b - a, kUp);
      Mat4 mat = glm::translate(Mat4{1.0F}, mid) * glm::mat4_cast(rot);
      appendMesh(m, transformed(boxMesh({0.08F, 0.12F, seg}), mat));
    }
  }
  return m;
}

// For a height of 1 the posts reach 1.1, the upper bar is centred at 1 and the lower one at 0.55.
Mesh hurdleMesh(float width, float height) {
  Mesh m = boxMesh({0.12F, height + 0.1F, 0.12F}, {-width / 2, (height + 0.1F) / 2, 0}, "hurdle");
  appendMesh(m, boxMesh({0.12F, height + 0.1F, 0.12F}, {width / 2, (height + 0.1F) / 2, 0}));
  appendMesh(m, boxMesh({width, 0.12F, 0.1F}, {0, height, 0}));
  appendMesh(m, boxMesh({width, 0.1F, 0.08F}, {0, height * 0.55F, 0}));
  return m;
}

Mesh loftMesh(const std::vector<LoftRing>& rings, int sides, const std::string& name, Vec3 upHint) {
  Mesh m;
  m.name = name;
  const int n = static_cast<int>(rings.size());
  if (n < 2 || sides < 3) return m;
  const int row = sides + 1;  // the seam column is doubled so UVs wrap
  std::vector<Vec3> along(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // The direction at a ring is taken between its two neighbours, which smooths bends; clamping
    // the index makes it one-sided at the ends.
    const Vec3 a = rings[static_cast<std::size_t>(std::max(0, i - 1))].centre;
    const Vec3 b = rings[static_cast<std::size_t>(std::min(n - 1, i + 1))].centre;
    const Vec3 d = b - a;
    along[static_cast<std::size_t>(i)] = glm::length(d) > 1e-6F ? glm::normalize(d) : kForward;
  }
  for (int i = 0; i < n; ++i) {
    const LoftRing& r = rings[static_cast<std::size_t>(i)];
    const Vec3 t = along[static_cast<std::size_t>(i)];
    // A hint within about 26 degrees of the tube's direction would make the cross product below
    // tiny and the section's axes unstable.
    const Vec3 hint = std::abs(glm::dot(t, glm::normalize(upHint))) > 0.9F ? kForward : upHint;
    const Vec3 side = glm::normalize(glm::cross(hint, t));
    const Vec3 up = glm::cross(t, side);
    for (int j = 0; j <= sides; ++j) {
      const float a = 6.2831853F * static_cast<float>(j) / static_cast<float>(sides);
      const Vec3 offset = side * (std::cos(a) * r.width * 0.5F) + up * (std::sin(a) * r.height * 0.5F);
      m.positions.push_back(r.centre + offset);
      // The ellipse's own normal, tilted by how fast the loft narrows or widens along it.
      Vec3 radial = side * (std::cos(a) / std::max(1e-4F, r.width)) + up * (std::sin(a) / std::max(1e-4F, r.height));
      radial = glm::length(radial) > 1e-6F ? glm::normalize(radial) : up;
      const LoftRing& prev = rings[static_cast<std::size_t>(std::max(0, i - 1))];
      const LoftRing& next = rings[static_cast<std::size_t>(std::min(n - 1, i + 1))];
      // A quarter of width plus height is the mean radius, so this is its change between the
      // neighbours. Going from 1 m to 2 m across over a 1 m span gives 0.5, and the normal leans
      // back by that slope.
      const float spread = (next.width + next.height - prev.width - prev.height) * 0.25F;
      const float span = glm::length(next.centre - prev.centre);
      Vec3 normal = radial - t * (span > 1e-5F ? spread / span : 0.0F);
      if (r.width + r.height < 1e-3F) normal = i == 0 ? -t : t;  // a closed end
      m.normals.push_back(glm::normalize(normal));
      m.uvs.emplace_back(static_cast<float>(j) / static_cast<float>(sides),
                         static_cast<float>(i) / static_cast<float>(n - 1));
    }
  }
  // Vertex j of ring i sits at i * row + j; with 8 sides, ring 2, column 3 is vertex 21. The
  // doubled seam column means j + 1 needs no wrapping.
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = 0; j < sides; ++j) {
      const auto a = static_cast<std::uint32_t>(i * row + j);
      const auto b = static_cast<std::uint32_t>(i * row + j + 1);
      const auto c = static_cast<std::uint32_t>((i + 1) * row + j + 1);
      const auto d = static_cast<std::uint32_t>((i + 1) * row + j);
      for (const auto& tri : {std::array<std::uint32_t, 3>{a, b, c}, std::array<std::uint32_t, 3>{a, c, d}}) {
        const Vec3 p0 = m.positions[tri[0]];
        const Vec3 face = glm::cross(m.positions[tri[1]] - p0, m.positions[tri[2]] - p0);
        // The vertex normals decide the winding, so they must all be in place before this loop.
        const Vec3 outward = m.normals[tri[0]] + m.normals[tri[1]] + m.normals[tri[2]];
        if (glm::length(face) < 1e-12F) continue;  // a sliver at a closed end
        // Counter-clockwise seen from outside, whichever way the rings turn.
        if (glm::dot(face, outward) >= 0.0F) {
          m.indices.insert(m.indices.end(), {tri[0], tri[1], tri[2]});
        } else {
          m.indices.insert(m.indices.end(), {tri[0], tri[2], tri[1]});
        }
      }
    }
  }
  return m;
}

// Rings climb from the bottom pole to the top, shrinking to almost nothing at both so the loft
// closes. Along Y with a forward hint, a section's width lies on X and its height on Z, hence
// radii.x and radii.z.
Mesh ellipsoidMesh(Vec3 radii, Vec3 centre, int sides, int rings, const std::string& name) {
  std::vector<LoftRing> loft;
  for (int i = 0; i <= rings; ++i) {
    const float a = 3.1415927F * static_cast<float>(i) / static_cast<float>(rings);
    const float s = std::sin(a);
    loft.push_back({centre + Vec3{0.0F, -radii.y * std::cos(a), 0.0F}, 2.0F * radii.x * s, 2.0F * radii.z * s});
  }
  Mesh m = loftMesh(loft, sides, name, kForward);
  // The loft's own normals are right for a sphere; an ellipsoid's come from its radii.
  for (std::size_t i = 0; i < m.positions.size(); ++i) {
    // Dividing by the squared radii gives the ellipsoid's gradient, so no radius may be zero. With
    // radii {2, 1, 1}, the offset {1.41, 0.71, 0} becomes {0.35, 0.71, 0}, steeper than the line
    // from the centre.
    const Vec3 d = (m.positions[i] - centre) / (radii * radii);
    if (glm::length(d) > 1e-6F) m.normals[i] = glm::normalize(d);
  }
  return m;
}

}  // namespace gallop
