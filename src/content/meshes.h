#pragma once
// Procedural meshes: simple solids for props and horses, and the track's road, verges and
// fences built from its centre line.
#include "content/track_path.h"
#include "platform/mesh.h"

namespace gallop {

// An axis-aligned box of `size` centred on `center`.
Mesh boxMesh(Vec3 size, Vec3 center = Vec3{0.0F}, const std::string& name = "box");
// The same box with UVs in metres over `tile` on every face, so a texture keeps its size.
Mesh tiledBoxMesh(Vec3 size, Vec3 center, float tile, const std::string& name = "tiledbox");
// A cylinder along Y, `height` tall, standing on y = 0 unless `centered`.
Mesh cylinderMesh(float radius, float height, int sides = 12, bool centered = false);
// A flat square of `size` on y = 0, facing up, with UVs repeating every `tile` metres.
Mesh planeMesh(float size, float tile = 10.0F);
// Appends `b` to `a` (positions, normals, UVs and indices).
void appendMesh(Mesh& a, const Mesh& b);
// A mesh moved and turned as a whole.
Mesh transformed(const Mesh& m, const Mat4& matrix);

// The road: a ribbon `width` wide along the centre line, UVs running along it.
Mesh roadMesh(const TrackPath& path, float width, float uvLength = 8.0F);
// The ground either side of the road, `verge` wide, a little below it.
Mesh vergeMesh(const TrackPath& path, float width, float verge);
// Rails and posts along both edges of the road.
Mesh fenceMesh(const TrackPath& path, float width, float postEvery = 6.0F);
// A hurdle: two posts and a bar `height` high across `width`, standing on y = 0, facing +Z.
Mesh hurdleMesh(float width, float height);
// One cross-section of a loft: an ellipse about `centre`, `width` across (along the side
// axis) and `height` tall (along the up axis of the section).
struct LoftRing {
  Vec3 centre{0.0F};
  float width = 0.1F;
  float height = 0.1F;
};
// A smooth-shaded tube through the rings in order, `sides` around, with normals from the
// surface itself; rings of (near) zero size close the ends. Sections face along the line
// through the rings, their up axis towards `up` (or forward where the line runs along it).
Mesh loftMesh(const std::vector<LoftRing>& rings, int sides = 8, const std::string& name = "loft", Vec3 up = kUp);
// A smooth sphere (an ellipsoid of `radii`), `rings` bands high.
Mesh ellipsoidMesh(Vec3 radii, Vec3 centre = Vec3{0.0F}, int sides = 10, int rings = 6,
                   const std::string& name = "ellipsoid");

}  // namespace gallop
