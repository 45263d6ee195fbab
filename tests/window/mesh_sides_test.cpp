// Which meshes are drawn front faces only: closed surfaces wound outward. A mesh wrongly taken
// for one would lose its faces on screen, so the content's own meshes are checked too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "app/game_session.h"
#include "app/geometry/mesh_sides.h"
#include "content/game_scenes.h"
#include "content/meshes.h"
#include "menu/menu_manager.h"
#include "platform/render.h"
#include "platform/world.h"
#include "window/window_support.h"

namespace gallop::test {
namespace {

Mesh flipped(Mesh m, std::size_t triangle) {
  std::swap(m.indices[triangle * 3 + 1], m.indices[triangle * 3 + 2]);
  return m;
}

Mesh inward(Mesh m) {
  for (std::size_t t = 0; t < m.triangleCount(); ++t) std::swap(m.indices[t * 3 + 1], m.indices[t * 3 + 2]);
  return m;
}

// An open tube: a loft whose end rings keep their size.
Mesh tube() { return loftMesh({{{0, 0, 0}, 0.2F, 0.2F}, {{0, 1, 0}, 0.2F, 0.2F}}, 8, "tube"); }

Mesh withSliver(Mesh m) {
  // A triangle with two corners on one point, as fans round a pole make.
  const auto at = static_cast<std::uint32_t>(m.positions.size());
  m.positions.push_back(m.positions[0]);
  m.positions.push_back(m.positions[1]);
  m.indices.insert(m.indices.end(), {0U, at, at + 1});
  return m;
}

Mesh twoBoxes(bool secondInward) {
  Mesh m = boxMesh({1, 1, 1});
  const Mesh other = boxMesh({0.5F, 0.5F, 0.5F}, {3, 0, 0});
  appendMesh(m, secondInward ? inward(other) : other);
  return m;
}

// A box whose corners come from different sums, a little apart as floats computed along
// different paths are.
Mesh nudgedBox() {
  Mesh m = boxMesh({1, 1, 1});
  for (std::size_t i = 0; i < m.positions.size(); i += 2) m.positions[i] += Vec3{2e-7F, -1e-7F, 3e-7F};
  return m;
}

TEST(MeshSides, ClosedOutwardMeshesAloneAreOneSided) {
  struct Case {
    const char* what;
    Mesh mesh;
    bool closed;
    bool oneSided;
  };
  const Case cases[] = {
      {"a box, its own corners on every face", boxMesh({1, 2, 3}, {5, 0, 0}), true, true},
      {"a box whose shared corners differ by rounding", nudgedBox(), true, true},
      {"a box wound inward", inward(boxMesh({1, 1, 1})), true, false},
      {"a box with one triangle turned", flipped(boxMesh({1, 1, 1}), 4), false, false},
      {"a box missing a triangle", [] {
         Mesh m = boxMesh({1, 1, 1});
         m.indices.resize(m.indices.size() - 3);
         return m;
       }(),
       false, false},
      {"a box with a degenerate triangle", withSliver(boxMesh({1, 1, 1})), true, true},
      {"two boxes, both outward", twoBoxes(false), true, true},
      {"two boxes, one inward", twoBoxes(true), true, false},
      {"two boxes face to face", [] {
         Mesh m = boxMesh({1, 1, 1});
         appendMesh(m, boxMesh({1, 1, 1}, {1, 0, 0}));
         return m;
       }(),
       true, true},
      {"the same box twice, one inward", [] {
         Mesh m = boxMesh({1, 1, 1});
         appendMesh(m, inward(boxMesh({1, 1, 1})));
         return m;
       }(),
       true, false},
      {"an open tube", tube(), false, false},
      {"a plane", planeMesh(10.0F), false, false},
      {"a plane and its back", [] {
         Mesh m = planeMesh(10.0F);
         appendMesh(m, inward(planeMesh(10.0F)));
         return m;
       }(),
       true, false},
      {"a cylinder without a bottom", cylinderMesh(0.5F, 1.0F), false, false},
      {"a loft closed at both ends", loftMesh({{{0, 0, 0}, 0, 0}, {{0, 0.1F, 0}, 0.3F, 0.2F}, {{0, 1, 0}, 0.2F, 0.2F},
                                               {{0, 1.1F, 0}, 0, 0}}),
       true, true},
      {"a sphere", ellipsoidMesh({1, 0.5F, 0.7F}), true, true},
      {"no triangles", Mesh{}, false, false},
  };
  for (const Case& c : cases) {
    const MeshShape shape = meshShape(c.mesh.positions, c.mesh.indices);
    EXPECT_EQ(shape.closed, c.closed) << c.what;
    EXPECT_EQ(shape.oneSided(), c.oneSided) << c.what;
  }
  EXPECT_EQ(meshShape(withSliver(boxMesh({1, 1, 1})).positions, withSliver(boxMesh({1, 1, 1})).indices).degenerate, 1);
  EXPECT_EQ(meshShape(twoBoxes(false).positions, twoBoxes(false).indices).pieces, 2);
}

// Corners further apart than the welding distance are two points; a range of the indices is
// judged alone; bad indices and corners at infinity leave a mesh two-sided, never crash.
TEST(MeshSides, RangesWeldingAndBadInput) {
  Mesh m = boxMesh({1, 1, 1});
  const std::size_t boxIndices = m.indices.size();
  EXPECT_TRUE(meshShape(m.positions, m.indices, 0, boxIndices, 1e-5F).oneSided());
  EXPECT_TRUE(meshShape(m.positions, m.indices, 0, boxIndices, 0.0F).closed) << "equal corners weld at any distance";
  const Mesh nudged = nudgedBox();
  EXPECT_FALSE(meshShape(nudged.positions, nudged.indices, 0, nudged.indices.size(), 0.0F).closed);
  appendMesh(m, planeMesh(4.0F));
  EXPECT_FALSE(meshShape(m.positions, m.indices).oneSided());
  EXPECT_TRUE(meshShape(m.positions, m.indices, 0, boxIndices, 1e-5F).oneSided());
  EXPECT_FALSE(meshShape(m.positions, m.indices, boxIndices, 6, 1e-5F).closed);
  EXPECT_FALSE(meshShape(m.positions, m.indices, m.indices.size() + 3, 30, 1e-5F).closed) << "a range past the end";

  Mesh bad = boxMesh({1, 1, 1});
  bad.indices.insert(bad.indices.end(), {0U, 1U, 999U});
  const MeshShape badShape = meshShape(bad.positions, bad.indices);
  EXPECT_EQ(badShape.badIndices, 1);
  EXPECT_TRUE(badShape.oneSided()) << "what is drawn of it (the bad triangle is dropped at upload) is closed";
  Mesh far = boxMesh({1, 1, 1});
  far.positions[0].x = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(meshShape(far.positions, far.indices).oneSided());
  far.positions[0].x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(meshShape(far.positions, far.indices).oneSided());
}

// Every mesh the content draws in the garage and in a level-20 race: those drawn front faces
// only (found closed, or marked so by the content) turn their faces the way their own
// normals point (outward, or up for the ground), so none would vanish; and
// the solids that make up most of a race's triangles (horses, jockeys, props) are among them.
TEST(MeshSides, TheContentsClosedMeshesFaceOutward) {
  SessionOptions o = testSession();
  std::string error;
  auto session = GameSession::open(o, error);
  ASSERT_TRUE(session) << error;
  World& w = session->world();
  std::map<const Mesh*, MeshRef> meshes;
  MenuManager::currentLevel = 20;
  for (int scene : {kMenuScene, kRaceScene}) {
    w.loadSceneNow(scene);
    for (Renderer* r : w.findObjectsOfType<Renderer>(true)) {
      if (r->mesh) meshes.emplace(r->mesh.get(), r->mesh);
    }
  }
  MenuManager::currentLevel = 1;
  ASSERT_GT(meshes.size(), 20U);
  std::set<std::string> oneSided;
  std::set<std::string> twoSided;
  long long oneSidedTriangles = 0;
  long long allTriangles = 0;
  for (const auto& [key, mesh] : meshes) {
    const MeshShape shape = meshShape(mesh->positions, mesh->indices);
    allTriangles += static_cast<long long>(mesh->triangleCount());
    if (!shape.oneSided() && !mesh->oneSided) {
      twoSided.insert(mesh->name);
      continue;
    }
    oneSided.insert(mesh->name);
    oneSidedTriangles += static_cast<long long>(mesh->triangleCount());
    ASSERT_EQ(mesh->normals.size(), mesh->positions.size()) << mesh->name;
    int against = 0;
    for (std::size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
      const std::uint32_t a = mesh->indices[t], b = mesh->indices[t + 1], c = mesh->indices[t + 2];
      const Vec3 face = glm::cross(mesh->positions[b] - mesh->positions[a], mesh->positions[c] - mesh->positions[a]);
      if (glm::length(face) < 1e-10F) continue;
      if (glm::dot(face, mesh->normals[a] + mesh->normals[b] + mesh->normals[c]) < 0.0F) ++against;
    }
    EXPECT_EQ(against, 0) << mesh->name << ": faces turned against their normals";
  }
  std::string ones;
  for (const std::string& n : oneSided) ones += n + " ";
  std::string twos;
  for (const std::string& n : twoSided) twos += n + " ";
  std::printf("one-sided: %s\ntwo-sided: %s\none-sided triangles %lld of %lld\n", ones.c_str(), twos.c_str(),
              oneSidedTriangles, allTriangles);
  for (const char* name : {"horse", "head", "foreupper", "hindlower", "torso", "upperarm", "shin", "fence", "grandstand", "ground"}) EXPECT_TRUE(oneSided.count(name)) << name;
}

}  // namespace
}  // namespace gallop::test
