#pragma once
// GPU copies of meshes: uploaded once, kept while the mesh lives, uploaded again when its
// revision changes.
#include "app/gl/gl_api.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/mesh.h"

namespace gallop {

// What each instance of a draw carries: its model matrix and its material's colour.
struct GlInstance {
  Mat4 model;
  Vec4 color;
};

// A piece of a mesh drawn with one material: large meshes (a whole track's fence) are cut
// into pieces of ground so the parts out of view are left out.
struct GlChunk {
  SubMesh range;
  MeshBounds bounds;
  bool facesUp = false;  // nearly all of its surface faces up or down: a piece of ground
  // A closed surface wound outward (or part of one): its back faces are never seen.
  bool oneSided = false;
  // Coarser versions for drawing far away, finest first, each its own range of the same
  // index buffer, with the cell their vertices were merged on (in the mesh's space).
  std::vector<SubMesh> levels;
  std::vector<float> levelCells;
  // The range of level `i` (0: the full piece).
  const SubMesh& rangeAt(std::size_t i) const { return i == 0 || i > levels.size() ? range : levels[i - 1]; }
};

struct GlMesh {
  GLuint vao = 0;
  GLuint vertices = 0;
  GLuint indices = 0;
  std::uint64_t revision = 0;
  std::weak_ptr<const Mesh> source;  // tells a freed mesh from a new one at the same address
  std::vector<GlChunk> chunks;      // never empty for a mesh with indices
  MeshBounds bounds;
  std::uint32_t indexCount = 0;
  long long lastUsed = 0;  // frame number
};

class GlMeshes {
 public:
  GlMeshes() = default;
  ~GlMeshes();
  GlMeshes(const GlMeshes&) = delete;
  GlMeshes& operator=(const GlMeshes&) = delete;

  // The GPU copy of `mesh`, uploaded when new or changed; nullptr for a mesh with nothing to
  // draw. `instances` is the buffer of per-instance model matrices every VAO reads.
  const GlMesh* get(const MeshRef& mesh, GLuint instances, long long frame);
  // Frees copies of meshes that are gone or were not drawn for a while.
  void collect(long long frame);
  std::size_t size() const { return byMesh_.size(); }
  long long uploads() const { return uploads_; }

 private:
  void upload(GlMesh& g, const Mesh& mesh, GLuint instances);
  static void release(GlMesh& g);

  std::unordered_map<const Mesh*, GlMesh> byMesh_;
  long long uploads_ = 0;
};

// Points the VAO's per-instance attributes at `firstInstance` in the instance buffer (GL 3.3
// has no base instance for draws).
void pointInstances(GLuint instances, std::size_t firstInstance);

}  // namespace gallop
