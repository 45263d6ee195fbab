#pragma once
// Coarser versions of a mesh's triangles for drawing far away, made on the CPU when a mesh is
// uploaded. Pure geometry: no GL.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/math.h"

namespace gallop {

// Simplifies `triangles` (three indices each into `positions`) by vertex clustering: the
// points in each cube of a grid of side `cell` (aligned to the mesh's own origin, so two
// pieces of one mesh cut alike) merge into the one nearest their mean, and triangles that
// lose a corner to a merge are left out. Coincident vertices (a seam, a box's corner with a
// normal for each face) are one point and move together, so no crack opens between them; a
// vertex moved to a point takes the copy there that faces most its way. Points on the open
// border of the set (an edge of one triangle) stay where they are, so the piece still meets
// its neighbours whatever level they are drawn at. Merges that would turn a triangle over
// are undone. A closed surface stays closed. The result indexes the same vertices: nothing
// new is made. `normals` may be empty.
std::vector<std::uint32_t> clusterTriangles(std::span<const Vec3> positions, std::span<const Vec3> normals,
                                            std::span<const std::uint32_t> triangles, float cell);

// The same for one set of triangles at several cells: what does not depend on the cell (the
// vertices used, the open border) is worked out once.
class TriangleClusterer {
 public:
  // The spans must outlive the clusterer.
  TriangleClusterer(std::span<const Vec3> positions, std::span<const Vec3> normals,
                    std::span<const std::uint32_t> triangles);
  std::vector<std::uint32_t> simplify(float cell) const;
  // Whether any vertex may move at all (a strip whose every vertex is on its border cannot).
  bool anyFree() const;

 private:
  std::span<const Vec3> positions_;
  std::span<const Vec3> normals_;
  std::vector<std::uint32_t> tris_;     // the whole triangles that index real vertices
  std::vector<std::uint32_t> local_;    // tris_ in local vertex numbers
  std::vector<std::uint32_t> global_;   // local vertex number -> index into positions
  std::vector<std::uint32_t> pointOf_;  // local vertex number -> point (coincident vertices share one)
  std::vector<std::uint32_t> pointStart_;  // the vertices of point p: pointVertices_[pointStart_[p]...]
  std::vector<std::uint32_t> pointVertices_;
  std::vector<char> pinned_;  // by point: on the open border
};

// The level to draw of a piece with coarser levels of `cells` (finest first; in the mesh's
// space, `scale` of it to the world): the coarsest whose cell spans at most `maxPixels` at
// `distance` (the piece's nearest point) when a radian spans `pixelsPerRadian`. 0 is the full
// mesh, i the coarser level cells[i - 1].
std::size_t chooseLevel(std::span<const float> cells, float scale, float distance, float pixelsPerRadian,
                        float maxPixels);

}  // namespace gallop
