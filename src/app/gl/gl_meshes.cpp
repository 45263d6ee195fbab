#include "app/gl/gl_meshes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "app/gl/gl_check.h"
#include "app/gl/gl_shaders.h"
#include "app/geometry/mesh_sides.h"
#include "app/geometry/mesh_lod.h"

namespace gallop {
namespace {

struct Vertex {
  float position[3];
  float normal[3];
  float uv[2];
};

// Smooth normals from the faces, for meshes that come without any.
std::vector<Vec3> faceNormals(const Mesh& mesh) {
  std::vector<Vec3> normals(mesh.positions.size(), Vec3{0.0F});
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const std::uint32_t a = mesh.indices[i];
    const std::uint32_t b = mesh.indices[i + 1];
    const std::uint32_t c = mesh.indices[i + 2];
    if (a >= normals.size() || b >= normals.size() || c >= normals.size()) continue;
    const Vec3 n = glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (Vec3& n : normals) {
    const float len = glm::length(n);
    n = len > 1e-12F ? n / len : kUp;
  }
  return normals;
}

// Meshes of at least this many triangles spreading over more than two pieces are cut.
constexpr std::size_t kChunkMinTriangles = 1000;
constexpr float kChunkSize = 40.0F;  // metres: the smallest piece
// Pieces grow until they hold about this many triangles each: a draw costs a software
// rasteriser as much as a few hundred vertices, so sparse meshes (the far ground) are cut
// coarsely and dense ones (fences, trees) finely.
constexpr float kChunkTriangles = 384.0F;
constexpr int kChunkGrowths = 4;  // at most 2^4 times the smallest piece
// A piece whose triangles' areas seen from above add up to this share of their whole area
// faces up (slopes under about 25 degrees on average).
constexpr float kUpFacing = 0.9F;

// The side of the square pieces `triangles` (first index of each) are cut into.
float chunkSizeFor(const Mesh& mesh, const std::vector<std::size_t>& triangles, const MeshBounds& whole) {
  float size = kChunkSize;
  std::vector<std::int64_t> keys;
  keys.reserve(triangles.size());
  for (int growth = 0; growth < kChunkGrowths; ++growth) {
    keys.clear();
    for (std::size_t first : triangles) {
      const Vec3 centre =
          (mesh.positions[mesh.indices[first]] + mesh.positions[mesh.indices[first + 1]] + mesh.positions[mesh.indices[first + 2]]) /
          3.0F;
      const auto x = static_cast<std::int64_t>(std::floor((centre.x - whole.min.x) / size));
      const auto z = static_cast<std::int64_t>(std::floor((centre.z - whole.min.z) / size));
      keys.push_back(x * 1000003 + z);
    }
    std::sort(keys.begin(), keys.end());
    const auto pieces = static_cast<float>(std::unique(keys.begin(), keys.end()) - keys.begin());
    if (static_cast<float>(triangles.size()) >= kChunkTriangles * pieces) break;
    size *= 2.0F;
  }
  return size;
}

// Levels of detail: pieces of at least this many triangles get coarser versions, each kept
// only if it has at most this share of the triangles of the one before.
constexpr std::size_t kLevelMinTriangles = 48;
constexpr float kLevelKeeps = 0.7F;
constexpr std::size_t kMaxLevels = 4;
constexpr int kLevelTries = 12;

// The finest cell to merge vertices on: about half the mesh's typical edge, a power of two so
// every piece and every mesh of a size share a grid.
float firstCell(const std::vector<Vec3>& positions, const std::vector<std::uint32_t>& indices) {
  std::vector<float> lengths;
  const std::size_t step = std::max<std::size_t>(1, indices.size() / 3 / 512) * 3;
  for (std::size_t i = 0; i + 2 < indices.size(); i += step) {
    if (indices[i] >= positions.size() || indices[i + 1] >= positions.size()) continue;
    const float l = glm::length(positions[indices[i + 1]] - positions[indices[i]]);
    if (l > 0.0F) lengths.push_back(l);
  }
  if (lengths.empty()) return 0.0F;
  std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2), lengths.end());
  return std::exp2(std::floor(std::log2(lengths[lengths.size() / 2] * 0.5F)));
}

// Adds to `indices` the coarser levels of `chunk`, whose triangles index `positions`.
void addLevels(GlChunk& chunk, const std::vector<Vec3>& positions, const std::vector<Vec3>& normals, float cell,
               std::vector<std::uint32_t>& indices) {
  if (chunk.range.indexCount / 3 < kLevelMinTriangles || !(cell > 0.0F)) return;
  const std::vector<std::uint32_t> full(indices.begin() + chunk.range.firstIndex,
                                        indices.begin() + chunk.range.firstIndex + chunk.range.indexCount);
  const TriangleClusterer clusterer(positions, normals, full);
  if (!clusterer.anyFree()) return;
  const float largest = glm::length(chunk.bounds.max - chunk.bounds.min);
  std::size_t last = full.size();
  int stalled = 0;  // cells in a row past a kept level that saved too little: coarser ones seldom do better
  for (int t = 0; t < kLevelTries && chunk.levels.size() < kMaxLevels && cell <= largest && stalled < 2; ++t, cell *= 2.0F) {
    std::vector<std::uint32_t> coarse = clusterer.simplify(cell);
    if (static_cast<float>(coarse.size()) > kLevelKeeps * static_cast<float>(last)) {
      if (!chunk.levels.empty()) ++stalled;
      continue;
    }
    stalled = 0;
    chunk.levels.push_back(SubMesh{static_cast<std::uint32_t>(indices.size()), static_cast<std::uint32_t>(coarse.size()),
                                   chunk.range.materialSlot});
    chunk.levelCells.push_back(cell);
    indices.insert(indices.end(), coarse.begin(), coarse.end());
    last = coarse.size();
    if (coarse.size() / 3 < 8) break;
  }
}

}  // namespace

void pointInstances(GLuint instances, std::size_t firstInstance) {
  glBindBuffer(GL_ARRAY_BUFFER, instances);
  const std::size_t base = firstInstance * sizeof(GlInstance);
  constexpr auto stride = static_cast<GLsizei>(sizeof(GlInstance));
  for (GLuint col = 0; col < 4; ++col) {
    const std::size_t offset = base + offsetof(GlInstance, model) + col * sizeof(float) * 4;
    glVertexAttribPointer(kAttrModel + col, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));  // NOLINT: GL takes offsets as pointers
  }
  glVertexAttribPointer(kAttrColor, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(base + offsetof(GlInstance, color)));  // NOLINT
}

GlMeshes::~GlMeshes() {
  for (auto& [key, g] : byMesh_) release(g);
}

void GlMeshes::release(GlMesh& g) {
  if (g.vao != 0) glDeleteVertexArrays(1, &g.vao);
  if (g.vertices != 0) glDeleteBuffers(1, &g.vertices);
  if (g.indices != 0) glDeleteBuffers(1, &g.indices);
  g.vao = g.vertices = g.indices = 0;
}

const GlMesh* GlMeshes::get(const MeshRef& mesh, GLuint instances, long long frame) {
  if (!mesh || mesh->indices.empty() || mesh->positions.empty()) return nullptr;
  auto [it, fresh] = byMesh_.try_emplace(mesh.get());
  GlMesh& g = it->second;
  // Same address, different mesh: the old one was freed and its copy is stale.
  const bool replaced = !fresh && g.source.expired();
  if (fresh || replaced || g.revision != mesh->revision) {
    upload(g, *mesh, instances);
    g.source = mesh;
    ++uploads_;
  }
  g.lastUsed = frame;
  return g.indexCount > 0 ? &g : nullptr;
}

void GlMeshes::upload(GlMesh& g, const Mesh& mesh, GLuint instances) {
  const std::size_t count = mesh.positions.size();
  std::vector<Vec3> computed;
  const bool hasNormals = mesh.normals.size() == count;
  if (!hasNormals) computed = faceNormals(mesh);
  const std::vector<Vec3>& normals = hasNormals ? mesh.normals : computed;
  const bool hasUvs = mesh.uvs.size() == count;
  std::vector<Vertex> vertices(count);
  for (std::size_t i = 0; i < count; ++i) {
    Vertex& v = vertices[i];
    std::memcpy(v.position, &mesh.positions[i], sizeof v.position);
    std::memcpy(v.normal, &normals[i], sizeof v.normal);
    const Vec2 uv = hasUvs ? mesh.uvs[i] : Vec2{0.0F};
    v.uv[0] = uv.x;
    v.uv[1] = uv.y;
  }
  // Indices past the vertices would read outside the buffer: they are dropped with their
  // triangle. Meshes that spread wide are cut into square pieces of ground, each with its
  // own vertices (copied where pieces meet) and bounds.
  const MeshBounds whole = mesh.bounds.valid ? mesh.bounds : Mesh::boundsOf(mesh.positions);
  const Vec3 size = whole.max - whole.min;
  const bool large = mesh.indices.size() / 3 >= kChunkMinTriangles && std::max(size.x, size.z) > 2.0F * kChunkSize;
  std::vector<SubMesh> source = mesh.subMeshes;
  if (source.empty()) source.push_back(SubMesh{0, static_cast<std::uint32_t>(mesh.indices.size()), 0});
  std::vector<Vertex> out;
  std::vector<std::uint32_t> indices;
  out.reserve(count);
  indices.reserve(mesh.indices.size());
  g.chunks.clear();
  std::map<std::pair<int, int>, std::vector<std::size_t>> pieces;  // first index of each triangle
  std::unordered_map<std::uint32_t, std::uint32_t> remap;
  std::vector<std::size_t> kept;  // first index of each triangle of a sub-mesh
  // Closed meshes may drop their back faces. Meshes that change as they are drawn
  // (particles, hoof tracks) are flat sheets: they are not examined again on every change.
  const float weld = weldDistanceFor(std::max({size.x, size.y, size.z}));
  const bool wholeOneSided =
      mesh.oneSided ||
      (mesh.revision == 0 && meshShape(mesh.positions, mesh.indices, 0, mesh.indices.size(), weld).oneSided());
  for (const SubMesh& s : source) {
    const bool oneSided = wholeOneSided || (mesh.revision == 0 && source.size() > 1 &&
                                            meshShape(mesh.positions, mesh.indices, s.firstIndex, s.indexCount, weld).oneSided());
    pieces.clear();
    kept.clear();
    const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(s.firstIndex) + s.indexCount, mesh.indices.size());
    for (std::size_t i = s.firstIndex; i + 2 < end; i += 3) {
      const std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
      if (a >= count || b >= count || c >= count) continue;
      kept.push_back(i);
    }
    const float piece = large ? chunkSizeFor(mesh, kept, whole) : 0.0F;
    const bool cut = large && std::max(size.x, size.z) > 2.0F * piece;
    for (std::size_t i : kept) {
      std::pair<int, int> key{0, 0};
      if (cut) {
        const Vec3 centre = (mesh.positions[mesh.indices[i]] + mesh.positions[mesh.indices[i + 1]] + mesh.positions[mesh.indices[i + 2]]) / 3.0F;
        key = {static_cast<int>(std::floor((centre.x - whole.min.x) / piece)),
               static_cast<int>(std::floor((centre.z - whole.min.z) / piece))};
      }
      pieces[key].push_back(i);
    }
    for (const auto& [key, triangles] : pieces) {
      GlChunk chunk;
      chunk.range = SubMesh{static_cast<std::uint32_t>(indices.size()), 0, std::max(s.materialSlot, 0)};
      remap.clear();
      std::vector<Vec3> points;
      float area = 0.0F;
      float upArea = 0.0F;
      for (std::size_t first : triangles) {
        const Vec3 n = glm::cross(mesh.positions[mesh.indices[first + 1]] - mesh.positions[mesh.indices[first]],
                                  mesh.positions[mesh.indices[first + 2]] - mesh.positions[mesh.indices[first]]);
        area += glm::length(n);
        upArea += std::abs(n.y);
        for (std::size_t k = 0; k < 3; ++k) {
          const std::uint32_t v = mesh.indices[first + k];
          auto [it, added] = remap.try_emplace(v, static_cast<std::uint32_t>(out.size()));
          if (added) {
            out.push_back(vertices[v]);
            points.push_back(mesh.positions[v]);
          }
          indices.push_back(it->second);
        }
      }
      chunk.range.indexCount = static_cast<std::uint32_t>(indices.size()) - chunk.range.firstIndex;
      chunk.bounds = cut ? Mesh::boundsOf(points) : whole;
      chunk.facesUp = upArea >= kUpFacing * area;
      chunk.oneSided = oneSided;
      g.chunks.push_back(chunk);
    }
  }
  // Meshes that never change get coarser levels for their far pieces.
  if (mesh.revision == 0) {
    const float cell = firstCell(mesh.positions, mesh.indices);
    std::vector<Vec3> outPositions(out.size()), outNormals(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      std::memcpy(&outPositions[i], out[i].position, sizeof out[i].position);
      std::memcpy(&outNormals[i], out[i].normal, sizeof out[i].normal);
    }
    for (GlChunk& chunk : g.chunks) addLevels(chunk, outPositions, outNormals, cell, indices);
  }
  vertices.swap(out);
  g.indexCount = static_cast<std::uint32_t>(indices.size());
  g.revision = mesh.revision;
  g.bounds = whole;

  if (g.vao == 0) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vertices);
    glGenBuffers(1, &g.indices);
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
               mesh.revision == 0 ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(kAttrPosition);
  glVertexAttribPointer(kAttrPosition, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, position)));  // NOLINT
  glEnableVertexAttribArray(kAttrNormal);
  glVertexAttribPointer(kAttrNormal, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, normal)));  // NOLINT
  glEnableVertexAttribArray(kAttrUv);
  glVertexAttribPointer(kAttrUv, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offsetof(Vertex, uv)));  // NOLINT
  for (const GLuint attr : {GLuint{kAttrModel}, GLuint{kAttrModel + 1}, GLuint{kAttrModel + 2}, GLuint{kAttrModel + 3}, GLuint{kAttrColor}}) {
    glEnableVertexAttribArray(attr);
    glVertexAttribDivisor(attr, 1);
  }
  pointInstances(instances, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
               indices.data(), mesh.revision == 0 ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
  glBindVertexArray(0);
  checkGl();
}

void GlMeshes::collect(long long frame) {
  // A mesh unused for ten seconds at 60 frames a second leaves the GPU; one that comes back
  // is uploaded again.
  constexpr long long kIdleFrames = 600;
  for (auto it = byMesh_.begin(); it != byMesh_.end();) {
    if (it->second.source.expired() || frame - it->second.lastUsed > kIdleFrames) {
      release(it->second);
      it = byMesh_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace gallop
