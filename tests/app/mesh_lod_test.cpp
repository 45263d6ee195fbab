// Coarser levels of a mesh by vertex clustering, and the level a far piece is drawn at.
#include "app/geometry/mesh_lod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace gallop {
namespace {

struct Shape {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<std::uint32_t> indices;
};

// A flat grid of `n`×`n` squares of side `step` in the XZ plane, from the origin, with a
// gentle bump that keeps it from being one plane.
Shape grid(int n, float step, float bump = 0.0F) {
  Shape s;
  const int row = n + 1;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const float x = static_cast<float>(i) * step, z = static_cast<float>(j) * step;
      const float h = bump * std::sin(x * 0.05F) * std::cos(z * 0.05F);
      s.positions.emplace_back(x, h, z);
      s.normals.push_back(kUp);
    }
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const auto a = static_cast<std::uint32_t>(j * row + i);
      const auto b = a + 1, c = a + static_cast<std::uint32_t>(row) + 1, d = a + static_cast<std::uint32_t>(row);
      s.indices.insert(s.indices.end(), {a, c, b, a, d, c});
    }
  }
  return s;
}

// A box of `size` centred at `centre`, four vertices a face with the face's normal, wound
// counter-clockwise seen from outside.
Shape box(Vec3 size, Vec3 centre) {
  Shape s;
  const Vec3 h = size * 0.5F;
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a) {
    for (const float sign : {1.0F, -1.0F}) {
      const Vec3 n = axes[a] * sign;
      const Vec3 u = axes[(a + 1) % 3] * sign;
      const Vec3 v = glm::cross(n, u);
      const auto base = static_cast<std::uint32_t>(s.positions.size());
      for (const auto& [du, dv] : {std::pair{-1.0F, -1.0F}, {1.0F, -1.0F}, {1.0F, 1.0F}, {-1.0F, 1.0F}}) {
        s.positions.push_back(centre + (n + u * du + v * dv) * h);
        s.normals.push_back(n);
      }
      s.indices.insert(s.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  }
  return s;
}

// A closed ball of `rings`×`segments` with one vertex at each pole, wound outward.
Shape ball(float radius, int rings, int segments) {
  Shape s;
  s.positions.emplace_back(0.0F, radius, 0.0F);
  for (int r = 1; r < rings; ++r) {
    const float polar = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(rings);
    for (int k = 0; k < segments; ++k) {
      const float az = glm::two_pi<float>() * static_cast<float>(k) / static_cast<float>(segments);
      s.positions.emplace_back(radius * std::sin(polar) * std::cos(az), radius * std::cos(polar),
                               radius * std::sin(polar) * std::sin(az));
    }
  }
  s.positions.emplace_back(0.0F, -radius, 0.0F);
  for (const Vec3& p : s.positions) s.normals.push_back(glm::normalize(p));
  const auto at = [&](int r, int k) { return static_cast<std::uint32_t>(1 + (r - 1) * segments + (k % segments)); };
  const auto bottom = static_cast<std::uint32_t>(s.positions.size() - 1);
  for (int k = 0; k < segments; ++k) {
    s.indices.insert(s.indices.end(), {0, at(1, k + 1), at(1, k)});
    s.indices.insert(s.indices.end(), {bottom, at(rings - 1, k), at(rings - 1, k + 1)});
    for (int r = 1; r + 1 < rings; ++r) {
      s.indices.insert(s.indices.end(), {at(r, k), at(r, k + 1), at(r + 1, k)});
      s.indices.insert(s.indices.end(), {at(r, k + 1), at(r + 1, k + 1), at(r + 1, k)});
    }
  }
  return s;
}

// Whether every edge between two points is walked one way as often as the other: a closed
// surface, which shows no hole when only its front faces are drawn. Coincident vertices are
// one point.
bool closed(const Shape& s, const std::vector<std::uint32_t>& tris) {
  std::map<std::tuple<float, float, float>, int> points;
  auto point = [&](std::uint32_t v) {
    const Vec3& p = s.positions[v];
    return points.try_emplace({p.x, p.y, p.z}, static_cast<int>(points.size())).first->second;
  };
  std::map<std::pair<int, int>, int> walked;
  for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      const int a = point(tris[t + k]), b = point(tris[t + (k + 1) % 3]);
      if (a < b) ++walked[{a, b}];
      if (a > b) --walked[{b, a}];
    }
  }
  return std::all_of(walked.begin(), walked.end(), [](const auto& e) { return e.second == 0; });
}

Vec3 faceNormal(const Shape& s, const std::vector<std::uint32_t>& tris, std::size_t t) {
  const Vec3& a = s.positions[tris[t]];
  return glm::cross(s.positions[tris[t + 1]] - a, s.positions[tris[t + 2]] - a);
}

float areaOf(const Shape& s, const std::vector<std::uint32_t>& tris) {
  float area = 0.0F;
  for (std::size_t t = 0; t + 2 < tris.size(); t += 3) area += glm::length(faceNormal(s, tris, t)) * 0.5F;
  return area;
}

// Points on edges used by one triangle only.
std::set<std::tuple<float, float, float>> outline(const Shape& s, const std::vector<std::uint32_t>& tris) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> uses;
  for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      std::uint32_t a = tris[t + k], b = tris[t + (k + 1) % 3];
      if (a > b) std::swap(a, b);
      ++uses[{a, b}];
    }
  }
  std::set<std::tuple<float, float, float>> points;
  for (const auto& [e, n] : uses) {
    if (n != 1) continue;
    for (std::uint32_t v : {e.first, e.second}) points.emplace(s.positions[v].x, s.positions[v].y, s.positions[v].z);
  }
  return points;
}

// Every triangle of the coarse set has area and faces the way the full set faced there:
// its normal points to the same side as the vertex normals of its corners. Where a box
// flattens, a corner may only have the normal of a side face to give, square to the sheet:
// `creased` lets such a corner stand at right angles, never facing away.
void expectSound(const Shape& s, const std::vector<std::uint32_t>& tris, bool creased = false) {
  ASSERT_EQ(tris.size() % 3, 0U);
  for (std::size_t t = 0; t < tris.size(); t += 3) {
    const Vec3 n = faceNormal(s, tris, t);
    ASSERT_GT(glm::length(n), 1e-6F) << "triangle " << t / 3 << " has no area";
    for (int k = 0; k < 3; ++k) {
      const float facing = glm::dot(n, s.normals[tris[t + k]]) / glm::length(n);
      if (creased) {
        EXPECT_GE(facing, -1e-5F) << "triangle " << t / 3 << " turned over";
      } else {
        EXPECT_GT(facing, 0.0F) << "triangle " << t / 3 << " turned over";
      }
    }
    EXPECT_NE(tris[t], tris[t + 1]);
    EXPECT_NE(tris[t + 1], tris[t + 2]);
    EXPECT_NE(tris[t], tris[t + 2]);
  }
}

TEST(MeshLevels, ClusteringKeepsOutlineAndAreaWithFewerTriangles) {
  struct Case {
    std::string name;
    Shape shape;
    float cell;
    double maxShare;  // of the triangles kept, at most
  };
  const std::vector<Case> cases = {
      // 40×40 squares of a metre at 4 m cells: the inside merges about 4×4 into one.
      {"flat grid, cell four spacings", grid(40, 1.0F), 4.0F, 0.35},
      {"flat grid, cell ten spacings", grid(40, 1.0F), 10.0F, 0.25},
      {"bumpy grid", grid(40, 2.0F, 1.5F), 8.0F, 0.35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint32_t> coarse = clusterTriangles(c.shape.positions, c.shape.normals, c.shape.indices, c.cell);
    EXPECT_LE(static_cast<double>(coarse.size()), c.maxShare * static_cast<double>(c.shape.indices.size()));
    EXPECT_GT(coarse.size(), 0U);
    expectSound(c.shape, coarse);
    // The border stays as it was, so a neighbour at another level meets it.
    EXPECT_EQ(outline(c.shape, coarse), outline(c.shape, c.shape.indices));
    const float full = areaOf(c.shape, c.shape.indices);
    EXPECT_NEAR(areaOf(c.shape, coarse), full, 0.01F * full);
  }
}

TEST(MeshLevels, ACellFinerThanTheVerticesGivesTheSameTriangles) {
  struct Case {
    std::string name;
    Shape shape;
    float cell;
  };
  const std::vector<Case> cases = {
      {"grid", grid(12, 1.0F, 0.5F), 0.4F},
      // Each corner has a copy for each face: the copies move together or not at all.
      {"box", box({2.0F, 1.0F, 3.0F}, {0.5F, 0.5F, 0.5F}), 0.5F},
      {"box at a cell half its size", box({2.0F, 2.0F, 2.0F}, {0.0F, 0.0F, 0.0F}), 1.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clusterTriangles(c.shape.positions, c.shape.normals, c.shape.indices, c.cell), c.shape.indices);
  }
}

TEST(MeshLevels, ClosedShapesStayClosedAndFaceOutward) {
  struct Case {
    std::string name;
    Shape shape;
    std::vector<float> cells;
    bool creased;
  };
  const std::vector<Case> cases = {
      {"ball", ball(2.0F, 16, 24), {0.25F, 0.5F, 1.0F}, false},
      {"box", box({3.0F, 1.0F, 2.0F}, {0.2F, 0.5F, -0.3F}), {0.5F, 1.0F, 2.0F, 4.0F}, true},
      {"rail", box({4.0F, 0.12F, 0.08F}, {1.3F, 0.95F, 0.37F}), {0.1F, 0.25F, 1.0F}, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(closed(c.shape, c.shape.indices)) << c.name;
    for (const float cell : c.cells) {
      SCOPED_TRACE(c.name + " at " + std::to_string(cell));
      const std::vector<std::uint32_t> coarse = clusterTriangles(c.shape.positions, c.shape.normals, c.shape.indices, cell);
      EXPECT_TRUE(closed(c.shape, coarse));
      expectSound(c.shape, coarse, c.creased);
    }
  }
  // The ball really gets coarser.
  const Shape b = ball(2.0F, 16, 24);
  EXPECT_LT(clusterTriangles(b.positions, b.normals, b.indices, 1.0F).size(), b.indices.size() / 2);
}

TEST(MeshLevels, AThinRailAtACellAboveItsThicknessLeavesNoBrokenTriangles) {
  // A rail 8 cm by 12 cm and 4 m long, along X.
  const Shape rail = box({4.0F, 0.12F, 0.08F}, {1.3F, 0.95F, 0.37F});
  for (const float cell : {0.25F, 0.5F, 2.0F, 8.0F}) {
    SCOPED_TRACE(cell);
    const std::vector<std::uint32_t> coarse = clusterTriangles(rail.positions, rail.normals, rail.indices, cell);
    EXPECT_LE(coarse.size(), rail.indices.size());
    expectSound(rail, coarse, true);
    // Whatever is left lies on the rail.
    for (std::uint32_t v : coarse) {
      EXPECT_NEAR(rail.positions[v].y, 0.95F, 0.061F);
      EXPECT_NEAR(rail.positions[v].z, 0.37F, 0.041F);
    }
  }
}

TEST(MeshLevels, MergesThatWouldTurnATriangleOverAreUndone) {
  // A grid shaken hard: merging a cell's vertices into one of them often moves a corner past
  // the far edge of a neighbouring triangle, which would turn it over.
  Shape s = grid(30, 1.0F);
  std::uint32_t seed = 12345;
  auto jitter = [&] {
    seed = seed * 1664525U + 1013904223U;
    return (static_cast<float>(seed >> 8) / 16777216.0F - 0.5F) * 0.4F;
  };
  for (Vec3& p : s.positions) {
    if (p.x > 0.0F && p.x < 30.0F && p.z > 0.0F && p.z < 30.0F) {
      p.x += jitter();
      p.z += jitter();
    }
  }
  expectSound(s, s.indices);
  for (const float cell : {1.5F, 2.0F, 3.0F, 5.0F, 8.0F}) {
    SCOPED_TRACE(cell);
    const std::vector<std::uint32_t> coarse = clusterTriangles(s.positions, s.normals, s.indices, cell);
    EXPECT_LT(coarse.size(), s.indices.size());
    expectSound(s, coarse);
    const float full = areaOf(s, s.indices);
    EXPECT_NEAR(areaOf(s, coarse), full, 0.01F * full) << "no hole and no overlap";
  }
}

TEST(MeshLevels, EmptyAndBrokenInputGiveNothingToDraw) {
  const Shape g = grid(4, 1.0F);
  EXPECT_TRUE(clusterTriangles(g.positions, g.normals, {}, 1.0F).empty());
  EXPECT_TRUE(clusterTriangles({}, {}, {}, 1.0F).empty());
  // Indices past the vertices drop their triangle; a bad cell changes nothing.
  const std::vector<std::uint32_t> broken = {0, 1, 99, 0, 6, 1};
  EXPECT_EQ(clusterTriangles(g.positions, g.normals, broken, 1.0F), (std::vector<std::uint32_t>{0, 6, 1}));
  for (const float cell : {0.0F, -1.0F, NAN, INFINITY}) {
    EXPECT_EQ(clusterTriangles(g.positions, g.normals, g.indices, cell), g.indices);
  }
}

TEST(MeshLevels, NearerPiecesGetFinerLevelsWithinThePixelLimit) {
  const std::vector<float> cells = {0.5F, 1.0F, 2.0F, 4.0F};
  struct Case {
    float distance;
    float fieldOfView;  // degrees, vertical
    int height;         // pixels
    float scale;
  };
  const std::vector<Case> cases = {
      {5.0F, 60.0F, 720, 1.0F},    {50.0F, 60.0F, 720, 1.0F},  {300.0F, 60.0F, 720, 1.0F},
      {300.0F, 60.0F, 1080, 1.0F}, {300.0F, 30.0F, 720, 1.0F}, {300.0F, 60.0F, 720, 3.0F},
      {2000.0F, 60.0F, 720, 1.0F}, {1e6F, 60.0F, 720, 1.0F},   {800.0F, 90.0F, 240, 1.0F},
  };
  constexpr float kPixels = 1.5F;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.distance) + " m, " + std::to_string(c.fieldOfView) + " deg, " +
                 std::to_string(c.height) + " px, scale " + std::to_string(c.scale));
    const float ppr = static_cast<float>(c.height) / (2.0F * std::tan(glm::radians(c.fieldOfView) * 0.5F));
    const std::size_t level = chooseLevel(cells, c.scale, c.distance, ppr, kPixels);
    ASSERT_LE(level, cells.size());
    if (level > 0) {
      EXPECT_LE(cells[level - 1] * c.scale / c.distance * ppr, kPixels);
    }
    // The coarsest allowed: the next one up would be too big.
    if (level < cells.size()) {
      EXPECT_GT(cells[level] * c.scale / c.distance * ppr, kPixels);
    }
    // Nearer never gets coarser.
    for (const float nearer : {c.distance * 0.5F, c.distance * 0.1F}) {
      EXPECT_LE(chooseLevel(cells, c.scale, nearer, ppr, kPixels), level);
    }
  }
  // Inside the piece, or with no view to judge by: the full mesh.
  EXPECT_EQ(chooseLevel(cells, 1.0F, 0.0F, 600.0F, kPixels), 0U);
  EXPECT_EQ(chooseLevel(cells, 1.0F, 100.0F, 0.0F, kPixels), 0U);
  EXPECT_EQ(chooseLevel({}, 1.0F, 1e6F, 600.0F, kPixels), 0U);
}

}  // namespace
}  // namespace gallop
