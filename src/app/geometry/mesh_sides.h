#pragma once
// Which meshes may be drawn from the front only. A closed surface wound outward never shows
// its back faces to a camera outside it, so the rasteriser may drop them before setting them
// up: about half of every such mesh's triangles. Everything else (a ground plane, an open
// tube seen into at its end, a sheet of cloth) is drawn from both sides.
#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace gallop {

struct MeshShape {
  // Every edge, once corners closer than the welding distance are one point, borders as
  // many triangles running along it one way as the other: two, one each way, but for solids
  // that touch face to face.
  bool closed = false;
  // Each connected piece encloses a positive volume with its faces counter-clockwise seen
  // from outside (our world's convention, right-handed).
  bool outward = false;
  int pieces = 0;          // connected pieces of the welded surface
  int degenerate = 0;      // triangles left out: two of their corners weld into one
  int badIndices = 0;      // triangles left out: an index past the positions
  bool oneSided() const { return closed && outward; }
};

// The shape of the triangles in `indices[first, first + count)` over `positions`.
// `weld` is the distance (in the mesh's units) under which two corners count as one point:
// flat-shaded faces carry their own copies of shared corners.
MeshShape meshShape(const std::vector<Vec3>& positions, const std::vector<std::uint32_t>& indices,
                    std::size_t first, std::size_t count, float weld);
// The whole index list, with a welding distance fitting the mesh's size.
MeshShape meshShape(const std::vector<Vec3>& positions, const std::vector<std::uint32_t>& indices);
// A welding distance for a mesh spanning `extent`: far below any feature we model, well
// above float rounding of positions computed along different paths.
float weldDistanceFor(float extent);

}  // namespace gallop
