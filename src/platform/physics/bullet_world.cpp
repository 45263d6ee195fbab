// Physics on Bullet. Each registered collider has a record; static colliders are plain
// collision objects, the solid colliders of a body are the children of its compound shape,
// and a body's triggers are collision objects of their own carried along with the body.
// Every step: apply structural changes, push transforms and settings into Bullet, step,
// write dynamic poses back, then read the contact manifolds into the set of touching
// collider pairs; pairs that were not touching after the previous step are the enters.
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/log.h"
#include "platform/physics/physics.h"

namespace gallop {

namespace physics_detail {

enum class Place : std::uint8_t { None, Static, BodySolid, BodyTrigger };

// What a Bullet collision object stands for; its user pointer.
struct ObjectTag {
  BodyRec* body = nullptr;          // the body of a compound or of a carried trigger
  ColliderRec* collider = nullptr;  // the collider of a static object or a carried trigger
};

// A stretch of a long static mesh (a track's road or walls) standing in the world on its own,
// so that the broadphase pairs a body with the stretches near it only, and each search walks
// a small tree. It carries the whole mesh's edge information for its triangles, so contacts
// at its ends are smoothed as they are inside the mesh.
struct MeshSlice {
  std::unique_ptr<btTriangleIndexVertexArray> array;  // a view into the whole mesh's arrays
  std::unique_ptr<btTriangleInfoMap> edges;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
};

struct ColliderRec {
  Collider* collider = nullptr;  // null once unregistered
  std::uint64_t id = 0;
  std::size_t slot = 0;  // index in the live list

  Place place = Place::None;
  BodyRec* owner = nullptr;
  bool ownerDirty = true;
  bool shapeDirty = true;
  bool trigger = false;
  bool broken = false;

  std::unique_ptr<btCollisionShape> shape;
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::unique_ptr<btTriangleInfoMap> edgeInfo;
  Vec3 builtScale{1.0F};
  float volume = 1.0F;

  std::unique_ptr<btCollisionObject> object;  // static or carried trigger
  // A long static mesh stands in the world as slices of itself instead of one object.
  std::vector<MeshSlice> slices;
  std::vector<std::unique_ptr<btCollisionObject>> sliceObjects;
  ObjectTag tag;
  btTransform local = btTransform::getIdentity();  // relative to the body's object
  std::uint64_t version = std::numeric_limits<std::uint64_t>::max();
  // For a body's part: its transform's writes below the body's object, when `local` was
  // taken. Moving or turning the body leaves it alone, so `local` still holds.
  std::uint64_t versionInBody = std::numeric_limits<std::uint64_t>::max();
  const SceneObject* parentInBody = nullptr;
  int childIndex = -1;
};

struct BodyRec {
  RigidBody* body = nullptr;  // null once unregistered
  std::size_t slot = 0;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> rb;
  ObjectTag tag;
  std::vector<ColliderRec*> solids;  // compound children in order
  std::vector<ColliderRec*> triggers;
  btVector3 com{0, 0, 0};  // centre of mass in the object's frame (translation only)
  bool structureDirty = true;
  bool paramsDirty = true;
  bool inWorld = false;
  bool kinematicInWorld = false;
  bool movedByTarget = false;
  std::uint64_t version = std::numeric_limits<std::uint64_t>::max();
  Vec3 scale{1.0F};  // the body object's own scale when its parts' offsets were taken
  Vec3 startVelocity{0.0F};
};

}  // namespace physics_detail

using physics_detail::BodyRec;
using physics_detail::ColliderRec;
using physics_detail::MeshSlice;
using physics_detail::ObjectTag;
using physics_detail::Place;

namespace {

constexpr int kStaticGroup = 1;
constexpr int kBodyGroup = 2;
// Solid contacts count from this separation on, so a body resting on the ground stays in
// contact through solver jitter; trigger overlaps need real penetration.
constexpr btScalar kContactSlop = 0.01F;
constexpr float kMinExtent = 1e-3F;
// Triangles per slice of a long static mesh; meshes under two slices stay whole.
constexpr int kSliceTriangles = 16;
// Bullet's compressed search tree numbers a mesh's triangles in 21 bits; a mesh with more
// would have them read as other parts, past the end of the mesh.
constexpr std::size_t kMaxMeshTriangles = (std::size_t{1} << 21) - 1;

btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 toVec(const btVector3& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Quat toQuat(const btQuaternion& q) {
  return {static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()),
          static_cast<float>(q.z())};
}

// World pose of an object's frame (no scale).
btTransform poseOf(const Transform& t) { return btTransform(toBt(t.rotation()), toBt(t.position())); }

// World pose of a collider's shape: its object's frame moved to the (scaled) centre.
btTransform shapePose(const Collider& c) {
  const Transform& t = c.transform();
  const Vec3 centre = c.center() == Vec3{0.0F} ? t.position() : t.transformPoint(c.center());
  return btTransform(toBt(t.rotation()), toBt(centre));
}

Vec3 linearFactor(RigidbodyConstraints c) {
  return {hasAll(c, RigidbodyConstraints::FreezePositionX) ? 0.0F : 1.0F,
          hasAll(c, RigidbodyConstraints::FreezePositionY) ? 0.0F : 1.0F,
          hasAll(c, RigidbodyConstraints::FreezePositionZ) ? 0.0F : 1.0F};
}

Vec3 angularFactor(RigidbodyConstraints c) {
  return {hasAll(c, RigidbodyConstraints::FreezeRotationX) ? 0.0F : 1.0F,
          hasAll(c, RigidbodyConstraints::FreezeRotationY) ? 0.0F : 1.0F,
          hasAll(c, RigidbodyConstraints::FreezeRotationZ) ? 0.0F : 1.0F};
}

const ObjectTag* tagOf(const btCollisionObject* o) { return static_cast<const ObjectTag*>(o->getUserPointer()); }

// Which pairs the broadphase lets through: never two parts of one body, never two static
// colliders, and two solid colliders only when one of them is dynamic.
struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
        (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) {
      return false;
    }
    const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    const ObjectTag* t0 = tagOf(o0);
    const ObjectTag* t1 = tagOf(o1);
    if (!t0 || !t1) return false;
    if (!t0->body && !t1->body) return false;
    if (t0->body && t0->body == t1->body) return false;
    if (o0->hasContactResponse() && o1->hasContactResponse() && o0->isStaticOrKinematicObject() &&
        o1->isStaticOrKinematicObject()) {
      return false;
    }
    return true;
  }
};

struct PairEntry {
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;
  ColliderRec* a = nullptr;  // lower id
  ColliderRec* b = nullptr;
  const btPersistentManifold* manifold = nullptr;
  bool aIsBody0 = true;
  bool trigger = false;

  bool operator<(const PairEntry& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
  bool sameKey(const PairEntry& o) const { return lo == o.lo && hi == o.hi; }
};

struct EnterEvent {
  ColliderRec* a = nullptr;
  ColliderRec* b = nullptr;
  bool trigger = false;
  std::vector<ContactPoint> contacts;  // as seen by a: points on b, normals towards a
  Vec3 velocityA{0.0F};
  Vec3 velocityB{0.0F};
};

// Contacts on a mesh take the face normal instead of a shared inner edge's, so bodies slide
// over a flat track without being kicked sideways at every triangle seam.
bool smoothEdges(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                 const btCollisionObjectWrapper* w1, int part1, int index1) {
  if (w0->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
    btAdjustInternalEdgeContacts(cp, w0, w1, part0, index0);
  } else if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
    btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
  }
  return true;
}

// Convex pairs get a full contact manifold on first touch (several perturbed queries) only
// when a dynamic body that can tip over takes part: a single deepest point would tip a box
// that lands flat. Bodies that cannot pitch or roll, like the horses, and triggers, which
// push nothing, keep the cheap single query.
bool mayTip(const btCollisionObjectWrapper* w) {
  const btRigidBody* rb = btRigidBody::upcast(w->getCollisionObject());
  if (!rb || rb->isStaticOrKinematicObject()) return false;
  const btVector3& f = rb->getAngularFactor();
  return f.x() != 0 || f.z() != 0;
}

// Closest points of segment p–q and segment a–b (Ericson, Real-Time Collision Detection 5.1.9).
void closestSegmentSegment(const btVector3& p, const btVector3& q, const btVector3& a, const btVector3& b,
                           btVector3& onPq, btVector3& onAb) {
  const btVector3 d1 = q - p;
  const btVector3 d2 = b - a;
  const btVector3 r = p - a;
  const btScalar aa = d1.length2();
  const btScalar ee = d2.length2();
  const btScalar f = d2.dot(r);
  constexpr btScalar kTiny = 1e-12F;
  btScalar s = 0;
  btScalar t = 0;
  if (aa <= kTiny && ee <= kTiny) {
    s = t = 0;
  } else if (aa <= kTiny) {
    t = btClamped(f / ee, btScalar(0), btScalar(1));
  } else {
    const btScalar c = d1.dot(r);
    if (ee <= kTiny) {
      s = btClamped(-c / aa, btScalar(0), btScalar(1));
    } else {
      const btScalar bb = d1.dot(d2);
      const btScalar denom = aa * ee - bb * bb;
      s = denom > kTiny ? btClamped((bb * f - c * ee) / denom, btScalar(0), btScalar(1)) : btScalar(0);
      t = (bb * s + f) / ee;
      if (t < 0) {
        t = 0;
        s = btClamped(-c / aa, btScalar(0), btScalar(1));
      } else if (t > 1) {
        t = 1;
        s = btClamped((bb - c) / aa, btScalar(0), btScalar(1));
      }
    }
  }
  onPq = p + d1 * s;
  onAb = a + d2 * t;
}

enum class SegmentTriangle : std::uint8_t {
  Apart,    // wholly on one side of the triangle's plane, further off than `reach`
  Closest,  // the closest pair is set
  Unclear,  // the segment passes through the triangle, or the triangle has no area
};

// Closest points of segment p–q and triangle v[0..2].
SegmentTriangle closestSegmentTriangle(const btVector3& p, const btVector3& q, const btVector3* v, btScalar reach,
                                       btVector3& onSeg, btVector3& onTri) {
  btVector3 n = (v[1] - v[0]).cross(v[2] - v[0]);
  const btScalar area2 = n.length2();
  if (area2 < 1e-12F) return SegmentTriangle::Unclear;
  n /= btSqrt(area2);
  const btScalar dp = n.dot(p - v[0]);
  const btScalar dq = n.dot(q - v[0]);
  if (std::min(dp, dq) > reach || std::max(dp, dq) < -reach) return SegmentTriangle::Apart;
  auto inside = [&](const btVector3& x) {
    for (int i = 0; i < 3; ++i) {
      const btVector3& a = v[i];
      const btVector3& b = v[(i + 1) % 3];
      if ((b - a).cross(x - a).dot(n) < 0) return false;
    }
    return true;
  };
  if ((dp <= 0 && dq >= 0) || (dp >= 0 && dq <= 0)) {
    // Both ends on the plane, or on opposite sides: a crossing inside the triangle has no
    // separation to report.
    const btScalar span = dp - dq;
    const btVector3 x = std::fabs(span) > 1e-12F ? p + (q - p) * (dp / span) : p;
    if (inside(x)) return SegmentTriangle::Unclear;
  }
  btScalar best = BT_LARGE_FLOAT;
  auto consider = [&](const btVector3& a, const btVector3& b) {
    const btScalar d = (a - b).length2();
    if (d < best) {
      best = d;
      onSeg = a;
      onTri = b;
    }
  };
  const bool pInside = inside(p);
  const bool qInside = inside(q);
  if (pInside) consider(p, p - n * dp);
  if (qInside) consider(q, q - n * dq);
  // With both ends over the triangle the nearer end is closest: no edge comes nearer.
  if (!pInside || !qInside) {
    for (int i = 0; i < 3; ++i) {
      btVector3 a;
      btVector3 b;
      closestSegmentSegment(p, q, v[i], v[(i + 1) % 3], a, b);
      consider(a, b);
    }
  }
  return best > 1e-10F ? SegmentTriangle::Closest : SegmentTriangle::Unclear;
}

// Convex pairs. A capsule against a mesh triangle, the bulk of a race's narrowphase (every
// horse on the track), is answered directly from the closest points of the capsule's axis and
// the triangle: the pair GJK converges to, at a fraction of the cost. Anything else, and a
// capsule whose axis comes within a few centimetres of the triangle, goes through GJK as
// before.
class ConvexPairAlgorithm final : public btConvexConvexAlgorithm {
 public:
  static constexpr btScalar kAxisFallback = 0.05F;

  using btConvexConvexAlgorithm::btConvexConvexAlgorithm;

  void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                        const btDispatcherInfo& info, btManifoldResult* out) override {
    if (!capsuleOnTriangle(w0, w1, out)) btConvexConvexAlgorithm::processCollision(w0, w1, info, out);
  }

 private:
  static bool capsuleOnTriangle(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                                btManifoldResult* out) {
    if (w0->getCollisionShape()->getShapeType() != CAPSULE_SHAPE_PROXYTYPE ||
        w1->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE || !out->getPersistentManifold()) {
      return false;
    }
    const auto* capsule = static_cast<const btCapsuleShape*>(w0->getCollisionShape());
    const auto* triangle = static_cast<const btTriangleShape*>(w1->getCollisionShape());
    if (capsule->getLocalScaling() != btVector3(1, 1, 1)) return false;
    const btTransform& ct = w0->getWorldTransform();
    btVector3 half(0, 0, 0);
    half[capsule->getUpAxis()] = capsule->getHalfHeight();
    const btVector3 p = ct * half;
    const btVector3 q = ct * -half;
    const btTransform& tt = w1->getWorldTransform();
    const btVector3 v[3] = {tt * triangle->m_vertices1[0], tt * triangle->m_vertices1[1], tt * triangle->m_vertices1[2]};
    const btScalar triMargin = triangle->getMargin();
    const btScalar reach = capsule->getRadius() + triMargin +
                           out->getPersistentManifold()->getContactBreakingThreshold() +
                           out->m_closestPointDistanceThreshold;
    btVector3 onAxis(0, 0, 0);
    btVector3 onTri(0, 0, 0);
    switch (closestSegmentTriangle(p, q, v, reach, onAxis, onTri)) {
      case SegmentTriangle::Apart: return true;  // no contact
      case SegmentTriangle::Unclear: return false;
      case SegmentTriangle::Closest: break;
    }
    const btVector3 gap = onAxis - onTri;
    const btScalar length = gap.length();
    // Sunk nearly to its axis (never on a track, but a fast landing might): GJK and its
    // penetration solver judge that better than a near-zero gap's direction.
    if (length < kAxisFallback) return false;
    const btVector3 normal = gap / length;  // from the triangle towards the capsule
    const btScalar distance = length - capsule->getRadius() - triMargin;
    // The manifold refuses points beyond its breaking threshold itself.
    out->addContactPoint(normal, onTri + normal * triMargin, distance);
    return true;
  }
};

int perturbationsFor(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1) {
  const bool full = w0->getCollisionObject()->hasContactResponse() && w1->getCollisionObject()->hasContactResponse() &&
                    (mayTip(w0) || mayTip(w1));
  return full ? 3 : 0;  // also the fewest points before perturbing
}

// A box or capsule against a static mesh: Bullet's convex-against-concave pass, triangle for
// triangle, but with one convex pair algorithm kept for all the triangles instead of one made
// and dropped per triangle per step (the pair algorithm keeps nothing from one call to the
// next, so the contacts are the same).
class ConvexOnMesh final : public btActivatingCollisionAlgorithm {
 public:
  ConvexOnMesh(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* convex,
               const btCollisionObjectWrapper* mesh, btConvexPenetrationDepthSolver* solver)
      : btActivatingCollisionAlgorithm(ci, convex, mesh),
        manifold_(ci.m_dispatcher1->getNewManifold(convex->getCollisionObject(), mesh->getCollisionObject())),
        pair_(manifold_, ci, convex, mesh, solver, 0, 0),
        perturbedPair_(manifold_, ci, convex, mesh, solver, 3, 3),
        triangles_(*this) {
    m_dispatcher->clearManifold(manifold_);
  }
  ~ConvexOnMesh() override {
    m_dispatcher->clearManifold(manifold_);
    m_dispatcher->releaseManifold(manifold_);
  }
  ConvexOnMesh(const ConvexOnMesh&) = delete;
  ConvexOnMesh& operator=(const ConvexOnMesh&) = delete;

  void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                        const btDispatcherInfo& info, btManifoldResult* out) override {
    const bool meshFirst = w0->getCollisionShape()->isConcave();
    convex_ = meshFirst ? w1 : w0;
    mesh_ = meshFirst ? w0 : w1;
    info_ = &info;
    out_ = out;
    const auto* mesh = static_cast<const btConcaveShape*>(mesh_->getCollisionShape());
    margin_ = mesh->getMargin();
    out->setPersistentManifold(manifold_);
    const btTransform convexInMesh = mesh_->getWorldTransform().inverse() * convex_->getWorldTransform();
    convex_->getCollisionShape()->getAabb(convexInMesh, aabbMin_, aabbMax_);
    const btScalar extra = margin_ + out->m_closestPointDistanceThreshold;
    aabbMin_ -= btVector3(extra, extra, extra);
    aabbMax_ += btVector3(extra, extra, extra);
    manifold_->setBodies(convex_->getCollisionObject(), mesh_->getCollisionObject());
    // Chosen each step, as a body's freezes may change.
    current_ = perturbationsFor(convex_, mesh_) > 0 ? &perturbedPair_ : &pair_;
    mesh->processAllTriangles(&triangles_, aabbMin_, aabbMax_);
    out->refreshContactPoints();
  }

  btScalar calculateTimeOfImpact(btCollisionObject* /*a*/, btCollisionObject* /*b*/, const btDispatcherInfo& /*info*/,
                                 btManifoldResult* /*out*/) override {
    return 1;  // the world steps discretely
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override { manifolds.push_back(manifold_); }

 private:
  struct Triangles final : btTriangleCallback {
    explicit Triangles(ConvexOnMesh& self) : self(self) {}
    void processTriangle(btVector3* triangle, int part, int index) override { self.touch(triangle, part, index); }
    ConvexOnMesh& self;
  };

  void touch(btVector3* triangle, int part, int index) {
    if (!TestTriangleAgainstAabb2(triangle, aabbMin_, aabbMax_)) return;
    // A capsule's pair makes the same check on the way to its closest points.
    if (convex_->getCollisionShape()->getShapeType() != CAPSULE_SHAPE_PROXYTYPE && apart(triangle)) return;
    btTriangleShape shape(triangle[0], triangle[1], triangle[2]);
    shape.setMargin(margin_);
    const btCollisionObjectWrapper wrap(mesh_, &shape, mesh_->getCollisionObject(), mesh_->getWorldTransform(), part, index);
    const bool meshIsBody0 = out_->getBody0Internal() == mesh_->getCollisionObject();
    const btCollisionObjectWrapper* kept = meshIsBody0 ? out_->getBody0Wrap() : out_->getBody1Wrap();
    if (meshIsBody0) {
      out_->setBody0Wrap(&wrap);
      out_->setShapeIdentifiersA(part, index);
    } else {
      out_->setBody1Wrap(&wrap);
      out_->setShapeIdentifiersB(part, index);
    }
    current_->processCollision(convex_, &wrap, *info_, out_);
    if (meshIsBody0) {
      out_->setBody0Wrap(kept);
    } else {
      out_->setBody1Wrap(kept);
    }
  }

  // The convex shape lies wholly on one side of the triangle's plane, further off than a
  // contact reaches.
  bool apart(const btVector3* triangle) const {
    const btTransform& meshPose = mesh_->getWorldTransform();
    const btVector3 v0 = meshPose * triangle[0];
    btVector3 normal = (meshPose * triangle[1] - v0).cross(meshPose * triangle[2] - v0);
    normal.normalize();
    const auto* convex = static_cast<const btConvexShape*>(convex_->getCollisionShape());
    const btTransform& convexPose = convex_->getWorldTransform();
    const btScalar reach = manifold_->getContactBreakingThreshold() + out_->m_closestPointDistanceThreshold;
    for (int side = 0; side < 2; ++side) {
      const btVector3 far = convexPose * convex->localGetSupportingVertex(convexPose.getBasis().inverse() * normal);
      if (normal.dot(v0) - normal.dot(far) > reach) return true;
      normal = -normal;
    }
    return false;
  }

  btPersistentManifold* manifold_;
  ConvexPairAlgorithm pair_;
  ConvexPairAlgorithm perturbedPair_;  // for bodies that can tip over
  ConvexPairAlgorithm* current_ = &pair_;
  Triangles triangles_;
  const btCollisionObjectWrapper* convex_ = nullptr;
  const btCollisionObjectWrapper* mesh_ = nullptr;
  const btDispatcherInfo* info_ = nullptr;
  btManifoldResult* out_ = nullptr;
  btScalar margin_ = 0;
  btVector3 aabbMin_{0, 0, 0};
  btVector3 aabbMax_{0, 0, 0};
};

struct ConvexOnMeshPairs final : btCollisionAlgorithmCreateFunc {
  explicit ConvexOnMeshPairs(btConvexPenetrationDepthSolver* solver) : solver(solver) {}
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* w0,
                                                 const btCollisionObjectWrapper* w1) override {
    const bool meshFirst = w0->getCollisionShape()->isConcave();
    // Made once per pair, and larger than the dispatcher's pool slots: the dispatcher frees
    // memory from outside its pool with btAlignedFree.
    void* mem = btAlignedAlloc(sizeof(ConvexOnMesh), 16);
    return new (mem) ConvexOnMesh(ci, meshFirst ? w1 : w0, meshFirst ? w0 : w1, solver);
  }
  btConvexPenetrationDepthSolver* solver;
};

struct ConvexPairs final : btConvexConvexAlgorithm::CreateFunc {
  explicit ConvexPairs(btConvexPenetrationDepthSolver* solver) : CreateFunc(solver) {}
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* w0,
                                                 const btCollisionObjectWrapper* w1) override {
    const int iterations = perturbationsFor(w0, w1);
    static_assert(sizeof(ConvexPairAlgorithm) == sizeof(btConvexConvexAlgorithm), "fits Bullet's algorithm pool");
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(ConvexPairAlgorithm));
    return new (mem) ConvexPairAlgorithm(ci.m_manifold, ci, w0, w1, m_pdSolver, iterations, iterations);
  }
};

constexpr int kConvexTypes[] = {BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, TRIANGLE_SHAPE_PROXYTYPE};

class PhysicsRelay final : public PhysicsStepper {
 public:
  explicit PhysicsRelay(PhysicsWorld& pw) : pw_(pw) {}
  void step(double dt) override { pw_.step(dt); }
  void dispatchEvents() override { pw_.dispatchEvents(); }

 private:
  PhysicsWorld& pw_;
};

}  // namespace

struct PhysicsWorld::Impl {
  explicit Impl(World& w) : world(w) {
    gContactAddedCallback = smoothEdges;  // Bullet's only hook; the same function every time
    for (const int a : kConvexTypes) {
      for (const int b : kConvexTypes) {
        // Box against box keeps Bullet's dedicated algorithm, which gives full manifolds anyway.
        if (a != BOX_SHAPE_PROXYTYPE || b != BOX_SHAPE_PROXYTYPE) dispatcher.registerCollisionCreateFunc(a, b, &convexPairs);
      }
    }
    for (const int convex : {BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE}) {
      dispatcher.registerCollisionCreateFunc(convex, TRIANGLE_MESH_SHAPE_PROXYTYPE, &convexOnMesh);
      dispatcher.registerCollisionCreateFunc(TRIANGLE_MESH_SHAPE_PROXYTYPE, convex, &convexOnMesh);
    }
    dyn.setGravity(toBt(gravity));
    dyn.setForceUpdateAllAabbs(false);  // static objects sleep; moved ones are updated by hand
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // Moving bodies look for new pairs once a step, tree against tree, rather than each one
    // walking the tree as it moves.
    broadphase.m_deferedcollide = true;
  }

  ~Impl() {
    // Components outlive nothing here, but leave none pointing at freed records.
    for (auto& c : colliders) {
      if (c->collider) {
        c->collider->rec_ = nullptr;
        c->collider->physics_ = nullptr;
      }
    }
    for (auto& b : bodies) {
      if (b->body) {
        b->body->rec_ = nullptr;
        b->body->physics_ = nullptr;
      }
    }
    for (int i = dyn.getNumCollisionObjects() - 1; i >= 0; --i) {
      dyn.removeCollisionObject(dyn.getCollisionObjectArray()[i]);
    }
  }

  World& world;
  Vec3 gravity{0.0F, -9.81F, 0.0F};
  PairFilter filter;  // before the Bullet world, which points at it
  btDefaultCollisionConfiguration config;
  btGjkEpaPenetrationDepthSolver penetration;
  ConvexPairs convexPairs{&penetration};
  ConvexOnMeshPairs convexOnMesh{&penetration};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dyn{&dispatcher, &broadphase, &solver, &config};

  std::vector<std::unique_ptr<ColliderRec>> colliders;
  std::vector<std::unique_ptr<BodyRec>> bodies;
  // Unregistered records stay until the next step so that this step's events can still be
  // checked against them.
  std::vector<std::unique_ptr<ColliderRec>> deadColliders;
  std::vector<std::unique_ptr<BodyRec>> deadBodies;
  bool ownersDirty = false;
  // Shapes replaced during a sync, kept until bodies whose compounds held them are rebuilt.
  struct RetiredShape {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleInfoMap> edgeInfo;
  };
  std::vector<RetiredShape> retired;

  std::vector<PairEntry> pairs;  // after the last step, sorted
  std::vector<PairEntry> scratch;
  std::vector<EnterEvent> events;
  std::uint64_t nextId = 1;
  long long steps = 0;

  // ---- structure ----

  void sync(double dt);
  void reconcile(ColliderRec& r);
  BodyRec* resolveOwner(const ColliderRec& r, bool& isStatic) const;
  bool buildShape(ColliderRec& r);
  void sliceMesh(ColliderRec& r);
  void detach(ColliderRec& r);
  void attach(ColliderRec& r, BodyRec* owner, bool isStatic);
  void rebuildBody(BodyRec& b);
  void applyParams(BodyRec& b);
  void refreshLocal(BodyRec& b, ColliderRec& r, const btTransform& bodyPoseInv) const;
  void syncBody(BodyRec& b, double dt);
  void writeBack();
  void collectPairs();

  ColliderRec* colliderAt(const btCollisionObject* o, int index) const {
    const ObjectTag* t = tagOf(o);
    if (!t) return nullptr;
    if (t->collider) return t->collider;
    if (!t->body) return nullptr;
    const auto& solids = t->body->solids;
    if (index >= 0 && static_cast<std::size_t>(index) < solids.size()) return solids[static_cast<std::size_t>(index)];
    return solids.size() == 1 ? solids.front() : nullptr;
  }

  static bool takesPart(const ColliderRec* r) {
    if (!r || !r->collider || !r->collider->isActiveAndEnabled()) return false;
    return !r->owner || (r->owner->body && r->owner->body->isActiveAndEnabled());
  }

  // Both sides of an event as it began; a handler switching a collider off does not cut the
  // event short for the components still to hear of it.
  struct Sides {
    Collider* a;
    Collider* b;
    RigidBody* bodyA;
    RigidBody* bodyB;
  };
  void deliver(const EnterEvent& e, bool sideA, const Sides& sides);

  void error(const std::string& text) { world.log().errorOnce(text); }
};

// ---- registration --------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::addBody(RigidBody& body) {
  if (body.rec_) return;
  auto rec = std::make_unique<BodyRec>();
  rec->body = &body;
  rec->slot = impl_->bodies.size();
  rec->tag.body = rec.get();
  body.rec_ = rec.get();
  body.physics_ = this;
  impl_->bodies.push_back(std::move(rec));
  impl_->ownersDirty = true;  // colliders below it now belong to it
}

void PhysicsWorld::removeBody(RigidBody& body) {
  BodyRec* rec = body.rec_;
  body.rec_ = nullptr;
  body.physics_ = nullptr;
  if (!rec) return;
  rec->body = nullptr;
  auto& list = impl_->bodies;
  const std::size_t slot = rec->slot;
  impl_->deadBodies.push_back(std::move(list[slot]));
  if (slot + 1 != list.size()) {
    list[slot] = std::move(list.back());
    list[slot]->slot = slot;
  }
  list.pop_back();
  impl_->ownersDirty = true;
}

void PhysicsWorld::bodyChanged(RigidBody& body) {
  if (body.rec_) body.rec_->paramsDirty = true;
}

void PhysicsWorld::addCollider(Collider& collider) {
  if (collider.rec_) return;
  auto rec = std::make_unique<ColliderRec>();
  rec->collider = &collider;
  rec->id = impl_->nextId++;
  rec->slot = impl_->colliders.size();
  collider.rec_ = rec.get();
  collider.physics_ = this;
  impl_->colliders.push_back(std::move(rec));
}

void PhysicsWorld::removeCollider(Collider& collider) {
  ColliderRec* rec = collider.rec_;
  collider.rec_ = nullptr;
  collider.physics_ = nullptr;
  if (!rec) return;
  rec->collider = nullptr;
  auto& list = impl_->colliders;
  const std::size_t slot = rec->slot;
  impl_->deadColliders.push_back(std::move(list[slot]));
  if (slot + 1 != list.size()) {
    list[slot] = std::move(list.back());
    list[slot]->slot = slot;
  }
  list.pop_back();
}

void PhysicsWorld::colliderChanged(Collider& collider) {
  if (collider.rec_) collider.rec_->shapeDirty = true;
}

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setGravity(Vec3 gravity) {
  if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z)) return;
  impl_->gravity = gravity;
  impl_->dyn.setGravity(toBt(gravity));
  for (auto& b : impl_->bodies) b->paramsDirty = true;
}

// ---- shapes and placement ------------------------------------------------------------------

BodyRec* PhysicsWorld::Impl::resolveOwner(const ColliderRec& r, bool& isStatic) const {
  isStatic = false;
  RigidBody* rb = r.collider->object().getInParent<RigidBody>();
  if (!rb) {
    isStatic = true;
    return nullptr;
  }
  // A disabled body takes its colliders out with it.
  return rb->isActiveAndEnabled() ? rb->rec_ : nullptr;
}

bool PhysicsWorld::Impl::buildShape(ColliderRec& r) {
  const Collider& c = *r.collider;
  const Vec3 scale = glm::abs(c.transform().lossyScale());
  r.builtScale = c.transform().lossyScale();
  r.trigger = c.isTrigger();
  r.slices.clear();  // their objects left the world with detach()
  if (r.shape) {
    retired.push_back({std::move(r.shape), std::move(r.meshArray), std::move(r.meshVertices), std::move(r.meshIndices),
                       std::move(r.edgeInfo)});
  }
  r.shape.reset();
  r.meshArray.reset();
  r.edgeInfo.reset();
  r.meshVertices.clear();
  r.meshIndices.clear();
  const std::string& name = c.object().name();

  if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    const Vec3 half = glm::max(box->size() * scale * 0.5F, Vec3{kMinExtent});
    auto shape = std::make_unique<btBoxShape>(toBt(half));
    // Bullet keeps the margin inside the box; thin boxes need a thin one.
    const float smallest = std::min({half.x, half.y, half.z});
    shape->setMargin(std::min(0.04F, 0.2F * smallest));
    r.volume = 8.0F * half.x * half.y * half.z;
    r.shape = std::move(shape);
    return true;
  }
  if (const auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
    const int axis = static_cast<int>(cap->direction());
    float across = 0.0F;
    for (int i = 0; i < 3; ++i) {
      if (i != axis) across = std::max(across, scale[i]);
    }
    const float radius = std::max(kMinExtent, cap->radius() * across);
    const float height = std::max(2.0F * radius, cap->height() * scale[axis]);
    const float cylinder = height - 2.0F * radius;
    switch (cap->direction()) {
      case CapsuleDirection::X: r.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder); break;
      case CapsuleDirection::Y: r.shape = std::make_unique<btCapsuleShape>(radius, cylinder); break;
      case CapsuleDirection::Z: r.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder); break;
    }
    r.volume = 3.14159265F * radius * radius * (cylinder + 4.0F / 3.0F * radius);
    return true;
  }
  if (const auto* meshCollider = dynamic_cast<const MeshCollider*>(&c)) {
    const Mesh* mesh = meshCollider->mesh().get();
    if (!mesh || mesh->indices.size() < 3) {
      error("Mesh collider on \"" + name + "\" has no triangles; it takes no part in physics");
      return false;
    }
    if (mesh->indices.size() % 3 != 0) {
      error("Mesh collider on \"" + name + "\" has an index count that is not a multiple of 3; it takes no part in physics");
      return false;
    }
    if (mesh->indices.size() / 3 > kMaxMeshTriangles) {
      error("Mesh collider on \"" + name + "\" has " + std::to_string(mesh->indices.size() / 3) +
            " triangles, more than the physics world takes in one mesh (" + std::to_string(kMaxMeshTriangles) +
            "); it takes no part in physics");
      return false;
    }
    for (const std::uint32_t i : mesh->indices) {
      if (i >= mesh->positions.size()) {
        error("Mesh collider on \"" + name + "\" has an index past its vertices; it takes no part in physics");
        return false;
      }
    }
    r.meshVertices.reserve(mesh->positions.size() * 3);
    for (const Vec3& p : mesh->positions) {
      const Vec3 s = p * c.transform().lossyScale();
      if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.z)) {
        error("Mesh collider on \"" + name + "\" has a vertex that is not a finite number; it takes no part in physics");
        r.meshVertices.clear();
        return false;
      }
      r.meshVertices.insert(r.meshVertices.end(), {s.x, s.y, s.z});
    }
    r.meshIndices.assign(mesh->indices.begin(), mesh->indices.end());
    r.meshArray = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(r.meshIndices.size() / 3), r.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(mesh->positions.size()), r.meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    auto shape = std::make_unique<btBvhTriangleMeshShape>(r.meshArray.get(), true);
    r.edgeInfo = std::make_unique<btTriangleInfoMap>();
    btGenerateInternalEdgeInfo(shape.get(), r.edgeInfo.get());
    r.shape = std::move(shape);
    sliceMesh(r);
    r.volume = 1.0F;
    return true;
  }
  error("Collider on \"" + name + "\" has a shape the physics world does not know; it takes no part in physics");
  return false;
}

void PhysicsWorld::Impl::sliceMesh(ColliderRec& r) {
  const int triangles = static_cast<int>(r.meshIndices.size() / 3);
  if (triangles < 2 * kSliceTriangles) return;
  const btTriangleInfoMap& whole = *r.edgeInfo;
  for (int first = 0; first < triangles; first += kSliceTriangles) {
    const int count = std::min(kSliceTriangles, triangles - first);
    MeshSlice slice;
    slice.array = std::make_unique<btTriangleIndexVertexArray>(
        count, r.meshIndices.data() + 3 * first, static_cast<int>(3 * sizeof(int)),
        static_cast<int>(r.meshVertices.size() / 3), r.meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    slice.edges = std::make_unique<btTriangleInfoMap>();
    btTriangleInfoMap& edges = *slice.edges;
    edges.m_convexEpsilon = whole.m_convexEpsilon;
    edges.m_planarEpsilon = whole.m_planarEpsilon;
    edges.m_equalVertexThreshold = whole.m_equalVertexThreshold;
    edges.m_edgeDistanceThreshold = whole.m_edgeDistanceThreshold;
    edges.m_maxEdgeAngleThreshold = whole.m_maxEdgeAngleThreshold;
    edges.m_zeroAreaThreshold = whole.m_zeroAreaThreshold;
    // Keyed by triangle number within its (single) part: the slice counts from its first.
    for (int i = 0; i < count; ++i) {
      if (const btTriangleInfo* info = whole.find(btHashInt(first + i))) edges.insert(btHashInt(i), *info);
    }
    slice.shape = std::make_unique<btBvhTriangleMeshShape>(slice.array.get(), true);
    slice.shape->setTriangleInfoMap(slice.edges.get());
    r.slices.push_back(std::move(slice));
  }
}

void PhysicsWorld::Impl::detach(ColliderRec& r) {
  if (r.object) {
    dyn.removeCollisionObject(r.object.get());
    r.object.reset();
  }
  for (auto& o : r.sliceObjects) dyn.removeCollisionObject(o.get());
  r.sliceObjects.clear();
  if (r.owner) {
    auto drop = [&](std::vector<ColliderRec*>& v) { v.erase(std::remove(v.begin(), v.end(), &r), v.end()); };
    if (r.place == Place::BodySolid) {
      drop(r.owner->solids);
      r.owner->structureDirty = true;
    } else {
      drop(r.owner->triggers);
    }
  }
  r.owner = nullptr;
  r.place = Place::None;
  r.childIndex = -1;
}

void PhysicsWorld::Impl::attach(ColliderRec& r, BodyRec* owner, bool isStatic) {
  if (!r.shape || (!owner && !isStatic)) return;
  const std::string& name = r.collider->object().name();
  if (owner && dynamic_cast<const btBvhTriangleMeshShape*>(r.shape.get())) {
    error("Mesh collider on \"" + name + "\" is part of a rigid body; mesh colliders are static only");
    return;
  }
  r.version = r.collider->transform().version();
  if (isStatic) {
    r.tag = ObjectTag{nullptr, &r};
    auto place = [&](btCollisionShape* shape) {
      auto obj = std::make_unique<btCollisionObject>();
      obj->setCollisionShape(shape);
      int flags = btCollisionObject::CF_STATIC_OBJECT;
      if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      if (r.edgeInfo) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;  // see smoothEdges
      obj->setCollisionFlags(flags);
      obj->setWorldTransform(shapePose(*r.collider));
      obj->setUserPointer(&r.tag);
      dyn.addCollisionObject(obj.get(), kStaticGroup, kBodyGroup);
      obj->forceActivationState(ISLAND_SLEEPING);  // never moves by itself; kept out of AABB updates
      return obj;
    };
    if (r.slices.empty()) {
      r.object = place(r.shape.get());
    } else {
      for (MeshSlice& slice : r.slices) r.sliceObjects.push_back(place(slice.shape.get()));
    }
    r.place = Place::Static;
    return;
  }
  r.owner = owner;
  if (!r.trigger) {
    r.place = Place::BodySolid;
    owner->solids.push_back(&r);
    owner->structureDirty = true;
    return;
  }
  r.place = Place::BodyTrigger;
  owner->triggers.push_back(&r);
  auto obj = std::make_unique<btCollisionObject>();
  obj->setCollisionShape(r.shape.get());
  obj->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  r.tag = ObjectTag{owner, &r};
  obj->setUserPointer(&r.tag);
  const btTransform bodyPose = poseOf(owner->body->transform());
  refreshLocal(*owner, r, bodyPose.inverse());
  obj->setWorldTransform(bodyPose * r.local);
  dyn.addCollisionObject(obj.get(), kBodyGroup, kStaticGroup | kBodyGroup);
  obj->forceActivationState(DISABLE_DEACTIVATION);
  r.object = std::move(obj);
}

void PhysicsWorld::Impl::reconcile(ColliderRec& r) {
  bool isStatic = false;
  BodyRec* owner = resolveOwner(r, isStatic);
  const Place want = isStatic ? Place::Static : owner ? (r.collider->isTrigger() ? Place::BodyTrigger : Place::BodySolid) : Place::None;
  const bool needShape = r.shapeDirty || (r.shape && r.collider->transform().lossyScale() != r.builtScale);
  r.shapeDirty = false;
  r.ownerDirty = false;
  if (!needShape && want == r.place && owner == r.owner) return;
  // A shape that could not be built stays out until the collider changes.
  if (!needShape && !r.shape && r.broken) return;
  detach(r);
  if (needShape || !r.shape) r.broken = !buildShape(r);
  attach(r, owner, isStatic);
}

void PhysicsWorld::Impl::refreshLocal(BodyRec& b, ColliderRec& r, const btTransform& bodyPoseInv) const {
  btTransform local = bodyPoseInv * shapePose(*r.collider);
  if (r.place == Place::BodySolid) local.setOrigin(local.getOrigin() - b.com);
  r.local = local;
  r.version = r.collider->transform().version();
  // Versions add up along the parent chain, so the difference counts the writes between.
  r.versionInBody = r.version - b.body->transform().version();
  r.parentInBody = r.collider->object().parent();
  b.scale = b.body->transform().localScale();
}

void PhysicsWorld::Impl::rebuildBody(BodyRec& b) {
  RigidBody& body = *b.body;
  if (!b.rb) {
    btRigidBody::btRigidBodyConstructionInfo info(1.0F, nullptr, nullptr);
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserPointer(&b.tag);
    // Gravity is set per body so it can be switched off per body.
    b.rb->setFlags((b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY) & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    b.rb->setDamping(0.0F, 0.0F);  // drag is applied by us, without Bullet's clamp to 1
  }
  if (b.inWorld) {
    dyn.removeRigidBody(b.rb.get());
    b.inWorld = false;
  }
  const btTransform objectPose = poseOf(body.transform());
  const btTransform inv = objectPose.inverse();

  // The centre of mass sits at the volume-weighted middle of the solid shapes.
  b.com = btVector3(0, 0, 0);
  btScalar totalVolume = 0;
  for (ColliderRec* r : b.solids) {
    const btTransform local = inv * shapePose(*r->collider);
    const btScalar w = std::max<btScalar>(r->volume, 1e-6F);
    b.com += local.getOrigin() * w;
    totalVolume += w;
  }
  if (totalVolume > 0) b.com /= totalVolume;

  auto compound = std::make_unique<btCompoundShape>(b.solids.size() > 4, static_cast<int>(b.solids.size()));
  for (std::size_t i = 0; i < b.solids.size(); ++i) {
    ColliderRec& r = *b.solids[i];
    refreshLocal(b, r, inv);
    r.childIndex = static_cast<int>(i);
    compound->addChildShape(r.local, r.shape.get());
  }
  for (ColliderRec* r : b.triggers) refreshLocal(b, *r, inv);
  b.rb->setCollisionShape(compound.get());
  b.compound = std::move(compound);  // the old one goes only after Bullet has let go of it

  const bool kinematic = body.isKinematic();
  int flags = b.rb->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  b.rb->setCollisionFlags(flags);
  b.kinematicInWorld = kinematic;

  btTransform pose = objectPose;
  pose.setOrigin(objectPose * b.com);
  b.rb->setWorldTransform(pose);
  b.rb->setInterpolationWorldTransform(pose);
  applyParams(b);
  const int mask = b.solids.empty() ? 0 : (kStaticGroup | kBodyGroup);
  dyn.addRigidBody(b.rb.get(), kBodyGroup, mask);
  b.rb->forceActivationState(DISABLE_DEACTIVATION);
  b.inWorld = true;
  b.version = body.transform().version();
  b.structureDirty = false;
}

void PhysicsWorld::Impl::applyParams(BodyRec& b) {
  const RigidBody& body = *b.body;
  btRigidBody& rb = *b.rb;
  if (body.isKinematic()) {
    rb.setMassProps(0, btVector3(0, 0, 0));
    rb.setGravity(btVector3(0, 0, 0));
  } else {
    const btScalar mass = body.mass();
    btVector3 inertia(0, 0, 0);
    if (!b.solids.empty()) {
      b.compound->calculateLocalInertia(mass, inertia);
    } else {
      inertia = btVector3(1, 1, 1) * (mass * 0.1F);  // a half-unit sphere
    }
    rb.setMassProps(mass, inertia);
    rb.setGravity(body.useGravity() ? toBt(gravity) : btVector3(0, 0, 0));
  }
  rb.setLinearFactor(toBt(linearFactor(body.constraints())));
  rb.setAngularFactor(toBt(angularFactor(body.constraints())));
  rb.updateInertiaTensor();
  b.paramsDirty = false;
}

// ---- stepping ------------------------------------------------------------------------------

void PhysicsWorld::Impl::sync(double dt) {
  // Bodies that left: their colliders find a new place below.
  for (auto& b : deadBodies) {
    std::vector<ColliderRec*> parts = b->solids;
    parts.insert(parts.end(), b->triggers.begin(), b->triggers.end());
    for (ColliderRec* r : parts) {
      detach(*r);
      r->ownerDirty = true;
    }
    if (b->inWorld) dyn.removeRigidBody(b->rb.get());
    b->inWorld = false;
  }
  for (auto& r : deadColliders) detach(*r);

  for (auto& rp : colliders) {
    ColliderRec& r = *rp;
    if (ownersDirty || r.ownerDirty || r.shapeDirty) {
      reconcile(r);
      continue;
    }
    if (r.place != Place::Static) continue;
    // Game code moved a static collider, or one of its parents; it may also have been put
    // under a body, or been scaled.
    const std::uint64_t v = r.collider->transform().version();
    if (v == r.version) continue;
    if (r.collider->transform().lossyScale() != r.builtScale || r.collider->attachedRigidbody()) {
      reconcile(r);
      continue;
    }
    r.version = v;
    const btTransform pose = shapePose(*r.collider);
    if (r.object) {
      r.object->setWorldTransform(pose);
      dyn.updateSingleAabb(r.object.get());
    }
    for (auto& o : r.sliceObjects) {
      o->setWorldTransform(pose);
      dyn.updateSingleAabb(o.get());
    }
  }
  ownersDirty = false;

  if (!deadColliders.empty() || !deadBodies.empty()) {
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [](const PairEntry& p) { return !p.a->collider || !p.b->collider; }),
                pairs.end());
  }

  for (auto& b : bodies) {
    const bool wantKinematic = b->body->isKinematic();
    if (b->structureDirty || !b->inWorld || (b->inWorld && wantKinematic != b->kinematicInWorld)) {
      rebuildBody(*b);
    } else if (b->paramsDirty) {
      applyParams(*b);
    }
    syncBody(*b, dt);
  }
  // Nothing refers to the dead records or the replaced shapes any more.
  deadColliders.clear();
  deadBodies.clear();
  retired.clear();
}

void PhysicsWorld::Impl::syncBody(BodyRec& b, double dt) {
  RigidBody& body = *b.body;
  btRigidBody& rb = *b.rb;
  const Transform& t = body.transform();
  const std::uint64_t v = t.version();
  const auto h = static_cast<btScalar>(dt);
  body.previousPosition_ = t.position();
  body.previousRotation_ = t.rotation();

  btTransform objectPose;
  bool teleported = false;
  b.movedByTarget = body.hasMoveTarget_ || body.hasRotationTarget_;
  if (b.movedByTarget) {
    objectPose = poseOf(t);
    if (body.hasMoveTarget_) objectPose.setOrigin(toBt(body.moveTarget_));
    if (body.hasRotationTarget_) objectPose.setRotation(toBt(body.rotationTarget_));
    body.hasMoveTarget_ = false;
    body.hasRotationTarget_ = false;
  } else if (v != b.version) {
    objectPose = poseOf(t);
    teleported = true;
  }
  b.version = v;
  if (b.movedByTarget || teleported) {
    btTransform pose = objectPose;
    pose.setOrigin(objectPose * b.com);
    rb.setWorldTransform(pose);
    // A kinematic body travels to its new pose (Bullet derives its velocity from the previous
    // one), so what it meets is pushed; a dynamic body is placed there.
    if (!body.isKinematic()) rb.setInterpolationWorldTransform(pose);
  }

  if (body.isKinematic()) {
    body.pendingAcceleration_ = body.pendingVelocityChange_ = Vec3{0.0F};
    body.pendingAngularAcceleration_ = body.pendingAngularVelocityChange_ = Vec3{0.0F};
    b.startVelocity = toVec((rb.getWorldTransform().getOrigin() - rb.getInterpolationWorldTransform().getOrigin()) / h);
  } else {
    const Vec3 lf = linearFactor(body.constraints());
    const Vec3 af = angularFactor(body.constraints());
    Vec3 lv = body.velocity_ + body.pendingVelocityChange_ + body.pendingAcceleration_ * static_cast<float>(dt);
    Vec3 av = body.angularVelocity_ + body.pendingAngularVelocityChange_ +
              body.pendingAngularAcceleration_ * static_cast<float>(dt);
    body.pendingAcceleration_ = body.pendingVelocityChange_ = Vec3{0.0F};
    body.pendingAngularAcceleration_ = body.pendingAngularVelocityChange_ = Vec3{0.0F};
    lv *= lf / (1.0F + body.drag() * static_cast<float>(dt));
    av *= af / (1.0F + body.angularDrag() * static_cast<float>(dt));
    rb.setLinearVelocity(toBt(lv));
    rb.setAngularVelocity(toBt(av));
    b.startVelocity = lv;
  }

  // Colliders below the body that game code moved relative to it, and the carried triggers.
  const btTransform objectNow(rb.getWorldTransform().getRotation(), rb.getWorldTransform() * -b.com);
  const btTransform inv = objectNow.inverse();
  // A rescaled body moves its parts' scaled offsets.
  const bool rescaled = t.localScale() != b.scale;
  auto movedInBody = [&](const ColliderRec& r) {
    return rescaled || r.collider->transform().version() - v != r.versionInBody ||
           r.collider->object().parent() != r.parentInBody;
  };
  bool childMoved = false;
  for (ColliderRec* r : b.solids) {
    if (!movedInBody(*r)) continue;
    const btTransform before = r->local;
    refreshLocal(b, *r, inv);
    if (!(before == r->local)) {
      b.compound->updateChildTransform(r->childIndex, r->local, false);
      childMoved = true;
    }
  }
  if (childMoved) b.compound->recalculateLocalAabb();
  for (ColliderRec* r : b.triggers) {
    if (movedInBody(*r)) refreshLocal(b, *r, inv);
    r->object->setWorldTransform(objectNow * r->local);
  }
}

void PhysicsWorld::Impl::writeBack() {
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    RigidBody& body = *b.body;
    btRigidBody& rb = *b.rb;
    body.stepped_ = true;
    if (body.isKinematic() && !b.movedByTarget) {
      body.stepVersion_ = body.transform().version();
      continue;
    }
    const btTransform& pose = rb.getWorldTransform();
    const btVector3 origin = pose * -b.com;
    body.transform().setWorldPoseFromPhysics(toVec(origin), toQuat(pose.getRotation()));
    b.version = body.transform().version();
    body.stepVersion_ = b.version;
    if (!body.isKinematic()) {
      body.velocity_ = toVec(rb.getLinearVelocity());
      body.angularVelocity_ = toVec(rb.getAngularVelocity());
    }
  }
}

void PhysicsWorld::Impl::collectPairs() {
  scratch.clear();
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    for (int p = 0; p < points; ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      ColliderRec* c0 = colliderAt(m->getBody0(), pt.m_index0);
      ColliderRec* c1 = colliderAt(m->getBody1(), pt.m_index1);
      if (!c0 || !c1 || c0 == c1 || !c0->collider || !c1->collider) continue;
      const bool trigger = c0->trigger || c1->trigger;
      if (pt.getDistance() > (trigger ? btScalar(0) : kContactSlop)) continue;
      PairEntry e;
      e.aIsBody0 = c0->id < c1->id;
      e.a = e.aIsBody0 ? c0 : c1;
      e.b = e.aIsBody0 ? c1 : c0;
      e.lo = e.a->id;
      e.hi = e.b->id;
      e.manifold = m;
      e.trigger = trigger;
      if (!scratch.empty() && scratch.back().sameKey(e)) continue;
      scratch.push_back(e);
    }
  }
  std::sort(scratch.begin(), scratch.end());
  scratch.erase(std::unique(scratch.begin(), scratch.end(), [](const PairEntry& x, const PairEntry& y) { return x.sameKey(y); }),
                scratch.end());

  // New pairs are the enters of this step.
  auto old = pairs.begin();
  for (const PairEntry& e : scratch) {
    while (old != pairs.end() && *old < e) ++old;
    if (old != pairs.end() && old->sameKey(e)) continue;
    EnterEvent ev;
    ev.a = e.a;
    ev.b = e.b;
    ev.trigger = e.trigger;
    ev.velocityA = e.a->owner ? e.a->owner->startVelocity : Vec3{0.0F};
    ev.velocityB = e.b->owner ? e.b->owner->startVelocity : Vec3{0.0F};
    if (!e.trigger) {
      const btPersistentManifold* m = e.manifold;
      for (int p = 0; p < m->getNumContacts(); ++p) {
        const btManifoldPoint& pt = m->getContactPoint(p);
        // Bullet's normal points from body 1 towards body 0.
        const btVector3 normal = e.aIsBody0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
        const btVector3& onB = e.aIsBody0 ? pt.m_positionWorldOnB : pt.m_positionWorldOnA;
        ev.contacts.push_back({toVec(onB), toVec(normal), static_cast<float>(pt.getDistance())});
      }
    }
    events.push_back(std::move(ev));
  }
  pairs.swap(scratch);
}

void PhysicsWorld::step(double dt) {
  Impl& m = *impl_;
  ++m.steps;
  m.sync(dt);
  m.dyn.stepSimulation(static_cast<btScalar>(dt), 0);
  m.writeBack();
  m.collectPairs();
}

// ---- callbacks -----------------------------------------------------------------------------

void PhysicsWorld::Impl::deliver(const EnterEvent& e, bool sideA, const Sides& sides) {
  Collider* selfCollider = sideA ? sides.a : sides.b;
  Collider* otherCollider = sideA ? sides.b : sides.a;
  RigidBody* selfBody = sideA ? sides.bodyA : sides.bodyB;
  RigidBody* otherBody = sideA ? sides.bodyB : sides.bodyA;

  SceneObject* targets[2] = {&selfCollider->object(), nullptr};
  if (selfBody && &selfBody->object() != targets[0]) targets[1] = &selfBody->object();

  Collision collision;
  if (!e.trigger) {
    collision.collider = otherCollider;
    collision.object = &otherCollider->object();
    collision.rigidbody = otherBody;
    collision.thisCollider = selfCollider;
    collision.relativeVelocity = sideA ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
    collision.contacts = e.contacts;
    if (!sideA) {
      // The list was made for side a: swap to points on a with normals towards b.
      for (ContactPoint& cp : collision.contacts) {
        cp.point += cp.normal * cp.separation;
        cp.normal = -cp.normal;
      }
    }
  }

  for (SceneObject* target : targets) {
    if (!target) continue;
    // Components added by a handler wait for the next enter; none is removed mid-frame.
    const std::size_t count = target->components().size();
    for (std::size_t i = 0; i < count && i < target->components().size(); ++i) {
      Component* c = target->components()[i].get();
      if (!c->isActiveAndEnabled()) continue;
      if (e.trigger) {
        c->onTriggerEnter(*otherCollider);
      } else {
        c->onCollisionEnter(collision);
      }
    }
  }
}

void PhysicsWorld::dispatchEvents() {
  Impl& m = *impl_;
  // Handlers cannot add events (only a step does), so the list is stable here.
  for (const EnterEvent& e : m.events) {
    // A collider switched off by an earlier handler (or since the step) takes no part.
    if (!Impl::takesPart(e.a) || !Impl::takesPart(e.b)) continue;
    const Impl::Sides sides{e.a->collider, e.b->collider, e.a->owner ? e.a->owner->body : nullptr,
                            e.b->owner ? e.b->owner->body : nullptr};
    m.deliver(e, true, sides);
    m.deliver(e, false, sides);
  }
  m.events.clear();
}

// ---- summary and installation --------------------------------------------------------------

PhysicsSummary PhysicsWorld::summary() const {
  const Impl& m = *impl_;
  PhysicsSummary s;
  s.steps = m.steps;
  for (const auto& b : m.bodies) {
    if (b->inWorld) ++s.bodies;
  }
  for (const auto& c : m.colliders) {
    if (c->place != Place::None) ++s.colliders;
  }
  for (const PairEntry& p : m.pairs) {
    if (!p.a->collider || !p.b->collider) continue;
    (p.trigger ? s.overlaps : s.contacts) += 1;
    s.pairs.push_back({p.a->collider->object().name(), p.b->collider->object().name(), p.trigger});
  }
  return s;
}

PhysicsWorld& installPhysics(World& world) {
  if (auto* existing = world.service<PhysicsWorld>()) return *existing;
  PhysicsWorld& pw = world.provide(std::make_unique<PhysicsWorld>(world));
  world.setPhysics(std::make_unique<PhysicsRelay>(pw));
  // Whatever is already live joins now.
  for (RigidBody* b : world.findObjectsOfType<RigidBody>()) {
    if (b->isActiveAndEnabled()) pw.addBody(*b);
  }
  for (Collider* c : world.findObjectsOfType<Collider>()) {
    if (c->isActiveAndEnabled()) pw.addCollider(*c);
  }
  return pw;
}

}  // namespace gallop
