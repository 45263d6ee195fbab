// Physics on Bullet. (Simulation to follow; this first cut keeps the API linkable.)
#include "platform/physics/physics.h"

namespace gallop {

namespace physics_detail {
struct BodyRec {};
struct ColliderRec {};
}  // namespace physics_detail

struct PhysicsWorld::Impl {
  explicit Impl(World& w) : world(w) {}
  World& world;
  Vec3 gravity{0.0F, -9.81F, 0.0F};
  long long steps = 0;
};

namespace {
class PhysicsRelay final : public PhysicsStepper {
 public:
  explicit PhysicsRelay(PhysicsWorld& pw) : pw_(pw) {}
  void step(double dt) override { pw_.step(dt); }
  void dispatchEvents() override { pw_.dispatchEvents(); }

 private:
  PhysicsWorld& pw_;
};
}  // namespace

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::step(double /*dt*/) { ++impl_->steps; }
void PhysicsWorld::dispatchEvents() {}
Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }
void PhysicsWorld::setGravity(Vec3 gravity) { impl_->gravity = gravity; }
PhysicsSummary PhysicsWorld::summary() const {
  PhysicsSummary s;
  s.steps = impl_->steps;
  return s;
}
void PhysicsWorld::addBody(RigidBody& /*body*/) {}
void PhysicsWorld::removeBody(RigidBody& body) { body.physics_ = nullptr; }
void PhysicsWorld::bodyChanged(RigidBody& /*body*/) {}
void PhysicsWorld::addCollider(Collider& /*collider*/) {}
void PhysicsWorld::removeCollider(Collider& collider) { collider.physics_ = nullptr; }
void PhysicsWorld::colliderChanged(Collider& /*collider*/) {}

PhysicsWorld& installPhysics(World& world) {
  if (auto* existing = world.service<PhysicsWorld>()) return *existing;
  PhysicsWorld& pw = world.provide(std::make_unique<PhysicsWorld>(world));
  world.setPhysics(std::make_unique<PhysicsRelay>(pw));
  return pw;
}

}  // namespace gallop
