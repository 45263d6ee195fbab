#pragma once
// Triangle meshes as data: generated procedurally by content, drawn by the window front end
// and used as static collision geometry by the physics backend.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

namespace gallop {

struct Mesh {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // empty or one per position
  std::vector<Vec2> uvs;      // empty or one per position
  std::vector<std::uint32_t> indices;  // three per triangle

  std::size_t triangleCount() const { return indices.size() / 3; }
};

using MeshRef = std::shared_ptr<const Mesh>;

}  // namespace gallop
