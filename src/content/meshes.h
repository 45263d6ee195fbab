#pragma once
// Procedural meshes: simple solids for props and horses, and the track's road, verges and
// fences built from its centre line.
#include "content/track_path.h"
#include "platform/mesh.h"

namespace gallop {

// An axis-aligned box of `size` centred on `center`.
Mesh boxMesh(Vec3 size, Vec3 center = Vec3{0.0F}, const std::string& name = "box");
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
// A blocky horse facing +Z, about 2.4 m long and 1.7 m at the withers, feet on y = 0.
Mesh horseMesh();
// A rider sitting on the horse's back.
Mesh riderMesh();

}  // namespace gallop
