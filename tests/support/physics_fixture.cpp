/*
 * Supplies a physics world, helpers that make common test objects, and a component that logs the
 * enters its object receives. A test creates objects, steps frames, then reads each
 * EnterRecorder's list. Objects made by ground, body and trigger carry a recorder already, while
 * object gives a bare one.
 */
#include "support/physics_fixture.h"

#include <algorithm>

namespace gallop::test {

void EnterRecorder::onTriggerEnter(Collider& other) {
  // A trigger enter brings just the other collider, so velocity stays zero and contacts empty. The
  // record is stored before the hook runs, so the hook can already find it in `enters`.
  enters.push_back({true, object().name(), other.object().name(), other.object().tag(), Vec3{0.0F}, {}});
  if (onTrigger) onTrigger(other);
}

void EnterRecorder::onCollisionEnter(const Collision& c) {
  enters.push_back({false, object().name(), c.object->name(), c.object->tag(), c.relativeVelocity, c.contacts});
}

int EnterRecorder::triggerCount() const {
  return static_cast<int>(std::count_if(enters.begin(), enters.end(), [](const EnterRecord& e) { return e.trigger; }));
}

int EnterRecorder::collisionCount() const {
  // A record is either a trigger or a collision, so what is left after the triggers are the
  // collisions.
  return static_cast<int>(enters.size()) - triggerCount();
}

MeshRef flatGroundMesh(float size, int cells) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "ground";
  // With size 40 and 8 cells the step is 5 and vertices run from -20 to 20 on both axes, 9 by 9 of
  // them. `cells` must be at least 1, as it divides the size.
  const float step = size / static_cast<float>(cells);
  const float origin = -size * 0.5F;
  for (int z = 0; z <= cells; ++z) {
    for (int x = 0; x <= cells; ++x) {
      mesh->positions.push_back({origin + static_cast<float>(x) * step, 0.0F, origin + static_cast<float>(z) * step});
    }
  }
  const auto row = static_cast<std::uint32_t>(cells + 1);
  for (std::uint32_t z = 0; z < static_cast<std::uint32_t>(cells); ++z) {
    for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(cells); ++x) {
      // Index of the cell's corner with the lowest x and z. With 8 cells a row holds 9 vertices,
      // so cell x 2, z 1 starts at 11 and gives triangles 11, 20, 12 and 12, 20, 21.
      const std::uint32_t i = z * row + x;
      // Counter-clockwise seen from above, so the faces point up.
      mesh->indices.insert(mesh->indices.end(), {i, i + row, i + 1, i + 1, i + row, i + row + 1});
    }
  }
  return mesh;
}

PhysicsFixture::PhysicsFixture() : physics_(&installPhysics(world_)) {}

SceneObject& PhysicsFixture::object(std::string name, Vec3 position, std::string tag, SceneObject* parent) {
  SceneObject& o = world_.createObject(std::move(name), parent);
  o.setTag(std::move(tag));
  o.transform().setPosition(position);
  return o;
}

SceneObject& PhysicsFixture::ground(float size) {
  SceneObject& g = object("Ground", Vec3{0.0F}, "Ground");
  g.add<MeshCollider>(flatGroundMesh(size));
  g.add<EnterRecorder>();
  return g;
}

SceneObject& PhysicsFixture::body(std::string name, Vec3 position, Vec3 size, bool gravity) {
  SceneObject& o = object(std::move(name), position);
  auto& rb = o.add<RigidBody>();
  rb.setUseGravity(gravity);
  o.add<BoxCollider>(size);
  o.add<EnterRecorder>();
  return o;
}

SceneObject& PhysicsFixture::trigger(std::string name, Vec3 position, Vec3 size) {
  SceneObject& o = object(std::move(name), position);
  // The last argument makes the box a trigger. With no rigid body added, it stays where it is
  // placed.
  o.add<BoxCollider>(size, Vec3{0.0F}, true);
  o.add<EnterRecorder>();
  return o;
}

std::vector<std::string> PhysicsFixture::errors() {
  std::vector<std::string> out;
  for (const auto& l : world_.log().captured()) {
    if (l.level == LogLevel::Error) out.push_back(l.text);
  }
  return out;
}

}  // namespace gallop::test
