#pragma once
// Triangle meshes as data: generated procedurally by content, drawn by the window front end
// and used as static collision geometry by the physics backend.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

namespace gallop {

// A range of a mesh's indices drawn with one material: `materialSlot` indexes the
// renderer's materials (a slot past the end uses the last material).
struct SubMesh {
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  int materialSlot = 0;
};

// Axis-aligned box in the mesh's own space; `valid` is false until computed or set.
struct MeshBounds {
  Vec3 min{0.0F};
  Vec3 max{0.0F};
  bool valid = false;

  Vec3 center() const { return (min + max) * 0.5F; }
  Vec3 extents() const { return (max - min) * 0.5F; }
};

struct Mesh {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // empty or one per position
  std::vector<Vec2> uvs;      // empty or one per position
  std::vector<std::uint32_t> indices;  // three per triangle
  // Index ranges with their material slots; empty: the whole mesh is one range in slot 0.
  std::vector<SubMesh> subMeshes;
  MeshBounds bounds;  // see computeBounds; the renderer computes missing ones itself
  // Bumped by content that changes a mesh after it was first drawn (particles, hoof tracks),
  // so the renderer uploads it again. Meshes that never change keep 0.
  std::uint64_t revision = 0;
  // Open, yet only ever seen from the side its faces turn to (counter-clockwise), as the
  // ground is from above: drawn front faces only, which spares a software rasteriser the
  // slopes facing away. Closed meshes wound outward are found at upload and need no flag.
  bool oneSided = false;

  std::size_t triangleCount() const { return indices.size() / 3; }
  // After changing positions, indices or sub-meshes in place: bounds again, next revision.
  void touch() {
    computeBounds();
    ++revision;
  }
  void computeBounds() { bounds = boundsOf(positions); }

  static MeshBounds boundsOf(const std::vector<Vec3>& points) {
    MeshBounds b;
    if (points.empty()) return b;
    b.min = b.max = points.front();
    for (const Vec3& p : points) {
      b.min = glm::min(b.min, p);
      b.max = glm::max(b.max, p);
    }
    b.valid = true;
    return b;
  }
};

using MeshRef = std::shared_ptr<const Mesh>;

}  // namespace gallop
