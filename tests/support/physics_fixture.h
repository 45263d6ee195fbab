#pragma once
// A world with physics installed, 50 Hz frames (one physics step each), a flat mesh ground
// and a component that records the trigger and collision enters its object receives.
#include <functional>
#include <string>
#include <vector>

#include "platform/mesh.h"
#include "platform/physics/physics.h"
#include "platform/world.h"

namespace gallop::test {

struct EnterRecord {
  bool trigger = false;
  std::string self;      // the receiving object
  std::string other;     // the other collider's object
  std::string otherTag;
  Vec3 relativeVelocity{0.0F};
  std::vector<ContactPoint> contacts;
};

// Records every enter delivered to its object.
class EnterRecorder : public Component {
 public:
  std::vector<EnterRecord> enters;
  std::function<void(Collider&)> onTrigger;  // optional extra reaction

  void onTriggerEnter(Collider& other) override;
  void onCollisionEnter(const Collision& collision) override;
  int triggerCount() const;
  int collisionCount() const;
};

// A square grid of triangles in the XZ plane at height 0, `cells` by `cells`, `size` across.
MeshRef flatGroundMesh(float size = 40.0F, int cells = 8);

class PhysicsFixture {
 public:
  static constexpr double kFrame = 0.02;

  PhysicsFixture();

  World& world() { return world_; }
  PhysicsWorld& physics() { return *physics_; }

  void frame(int frames = 1) { world_.stepFrames(frames, kFrame); }

  SceneObject& object(std::string name, Vec3 position = Vec3{0.0F}, std::string tag = "Untagged",
                      SceneObject* parent = nullptr);
  // A static mesh ground at height 0 named "Ground", with a recorder.
  SceneObject& ground(float size = 40.0F);
  // A box with a rigid body and a recorder.
  SceneObject& body(std::string name, Vec3 position, Vec3 size = Vec3{1.0F}, bool gravity = true);
  // A static box trigger with a recorder.
  SceneObject& trigger(std::string name, Vec3 position, Vec3 size = Vec3{1.0F});

  std::vector<std::string> errors();

 private:
  World world_;
  PhysicsWorld* physics_;
};

}  // namespace gallop::test
