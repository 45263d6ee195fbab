// One physics step, event dispatch included, of a race-sized scene: six horses running over
// a mesh ground among 400 static colliders and triggers (fences, hurdles, pickups, markers).
#include <benchmark/benchmark.h>

#include "platform/physics/physics.h"
#include "platform/world.h"

namespace gallop {
namespace {

// Times a fixed scene that each benchmark function builds afresh: the Race constructor lays out
// ground, posts, trigger volumes and horses in a World, and the timed loop then advances it.
// drive() must come before each step, because it restores the horses' forward speed and sends them
// back before the track ends, so the load stays alike however many iterations are run. One
// benchmark steps the physics world and dispatches its events directly, the other goes through
// World::step.
constexpr int kHorses = 6;
constexpr int kStatics = 400;
constexpr float kTrackLength = 400.0F;

// Flat square grid centred on the origin, neighbouring cells sharing vertices. Size 480 with 48
// cells gives a step of 10, 2401 vertices and 4608 triangles. cells divides size, so it must be
// above zero.
MeshRef groundMesh(float size, int cells) {
  auto mesh = std::make_shared<Mesh>();
  const float step = size / static_cast<float>(cells);
  for (int z = 0; z <= cells; ++z) {
    for (int x = 0; x <= cells; ++x) {
      mesh->positions.push_back({-size * 0.5F + static_cast<float>(x) * step, 0.0F,
                                 -size * 0.5F + static_cast<float>(z) * step});
    }
  }
  const auto row = static_cast<std::uint32_t>(cells + 1);
  for (std::uint32_t z = 0; z < static_cast<std::uint32_t>(cells); ++z) {
    for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(cells); ++x) {
      // With row = 49, z = 1 and x = 0 give i = 49 and the triangles 49, 98, 50 and 50, 98, 99;
      // this order makes both right-hand normals point up.
      const std::uint32_t i = z * row + x;
      mesh->indices.insert(mesh->indices.end(), {i, i + row, i + 1, i + 1, i + row, i + row + 1});
    }
  }
  return mesh;
}

struct EnterCounter : Component {
  long long enters = 0;
  void onTriggerEnter(Collider& /*other*/) override { ++enters; }
  void onCollisionEnter(const Collision& /*collision*/) override { ++enters; }
};

struct Race {
  World world;
  PhysicsWorld* physics = nullptr;
  std::vector<RigidBody*> horses;
  std::vector<EnterCounter*> counters;
  long long enters() const {
    long long n = 0;
    for (const EnterCounter* c : counters) n += c->enters;
    return n;
  }

  Race() {
    physics = &installPhysics(world);
    SceneObject& ground = world.createObject("Ground");
    ground.add<MeshCollider>(groundMesh(kTrackLength * 1.2F, 48));
    // Half solid posts beside the lanes, half trigger volumes across them.
    for (int i = 0; i < kStatics; ++i) {
      // Runs from -200 at i = 0 to 199 at i = 399, one unit apart, so posts and hurdles alternate
      // along the whole track.
      const float z = -kTrackLength * 0.5F + kTrackLength * static_cast<float>(i) / kStatics;
      SceneObject& o = world.createObject(i % 2 == 0 ? "Post" : "Hurdle");
      if (i % 2 == 0) {
        o.transform().setPosition({(i % 4 == 0 ? -8.0F : 8.0F), 1.0F, z});
        o.add<BoxCollider>(Vec3{0.3F, 2.0F, 0.3F});
      } else {
        o.transform().setPosition({0.0F, 0.6F, z});
        o.add<BoxCollider>(Vec3{12.0F, 1.2F, 0.4F}, Vec3{0.0F}, true);
      }
    }
    for (int h = 0; h < kHorses; ++h) {
      SceneObject& horse = world.createObject("Opponent" + std::to_string(h + 1));
      horse.setTag("AIjump");
      horse.transform().setPosition({-5.0F + 2.0F * static_cast<float>(h), 0.8F, -kTrackLength * 0.5F + 1.0F});
      auto& rb = horse.add<RigidBody>();
      // Leaves only the turn about Y free, so contacts cannot tip a horse over.
      rb.setConstraints(RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
      rb.setAngularDrag(25.0F);
      horse.add<BoxCollider>(Vec3{0.8F, 1.5F, 2.0F});
      SceneObject& hitbox = world.createObject("Hitbox", &horse);
      hitbox.setTag("IsAiHorse");
      hitbox.add<BoxCollider>(Vec3{0.6F, 0.6F, 0.6F}, Vec3{0.0F, 0.5F, 1.0F});
      counters.push_back(&horse.add<EnterCounter>());
      horses.push_back(&rb);
    }
    world.stepFrames(10, 0.02);  // wake everything and let the horses settle
  }

  // What the waypoint movers do every frame, and a lap reset at the end of the track.
  void drive() {
    for (RigidBody* rb : horses) {
      Transform& t = rb->transform();
      // Past z = 180 a horse goes back to -199, keeping its lane and height.
      if (t.position().z > kTrackLength * 0.45F) {
        Vec3 p = t.position();
        p.z = -kTrackLength * 0.5F + 1.0F;
        t.setPosition(p);
      }
      const Vec3 v = rb->velocity();
      // Keeping v.y lets falling and ground contact carry on; the fixed x and z undo whatever
      // sideways push or slowing the last step's contacts caused.
      rb->setVelocity({0.0F, v.y, 12.0F});
    }
  }
};

void BM_PhysicsStep(benchmark::State& state) {
  Race race;
  // Enters counted while the scene settled are subtracted below, so the average covers the timed
  // steps only.
  const long long before = race.enters();
  for (auto _ : state) {
    race.drive();
    race.physics->step(Time::kFixedStep);
    race.physics->dispatchEvents();
  }
  const PhysicsSummary s = race.physics->summary();
  state.counters["bodies"] = s.bodies;
  state.counters["colliders"] = s.colliders;
  state.counters["enters_per_step"] =
      benchmark::Counter(static_cast<double>(race.enters() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

// The same scene through whole 50 Hz frames of the world (one physics step each).
void BM_RaceFrame(benchmark::State& state) {
  Race race;
  for (auto _ : state) {
    race.drive();
    race.world.step(0.02);
  }
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gallop
