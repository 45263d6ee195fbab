#pragma once
// A small world around the player's horse: in-memory services, physics, a ground slab, the
// horse with its animator, rigid body, colliders, HashIDs and HUD stamina bar, and a race
// controller that is wired but never started (its start would run the whole race intro),
// so its tilt, tutorial and blur calls can be watched.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/horse_graph.h"
#include "horse/hash_ids.h"
#include "horse/horse_controller.h"
#include "horse/rider.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/race_controller.h"

namespace gallop::test {

class HorseWorld {
 public:
  static constexpr double kFrame = 1.0 / 60.0;
  // The horse's box: 0.8 wide, 1.6 tall, 2 long, standing on its root.
  static constexpr float kHorseLength = 2.0F;
  static constexpr float kHorseHeight = 1.6F;

  struct Options {
    bool playerControlled = true;
    bool rootMotion = true;
    bool physics = true;                         // a physics world with a ground, and the horse's colliders
    std::shared_ptr<const AnimatorGraph> graph;  // none: the player horse's graph
  };

  HorseWorld();
  explicit HorseWorld(Options options);

  World& world() { return world_; }
  Input& input() { return world_.input(); }
  Log& log() { return world_.log(); }

  // The horse (tag "Player", with a child collider tagged "IsHorse").
  SceneObject& horseObject() { return *horse_; }
  HorseController& horse() { return *controller_; }
  Animator& anim() { return *anim_; }
  RigidBody* body() { return body_; }  // always there; simulated with `physics`
  Image& stamina() { return *stamina_; }
  HashIDs& ids() { return *ids_; }

  // The race controller and the objects it shows and hides.
  GController& race() { return *race_; }
  SceneObject& buttons() { return *buttons_; }
  SceneObject& tilthigh() { return *tilthigh_; }
  SceneObject& tut2() { return *tut2_; }

  // A rider child of the horse, of kind T (Rider or RiderControllerMounted), on the rider
  // graph unless another is given.
  template <class T>
  T& addRider(std::string name = "Rider", std::shared_ptr<const AnimatorGraph> graph = nullptr) {
    SceneObject& o = world_.createObject(std::move(name), horse_);
    o.add<Animator>(graph ? std::move(graph) : buildRiderGraph());
    return o.add<T>();
  }

  // Builds nothing more; runs the first frame so every start step has run.
  void begin() { frame(); }
  void frame(int frames = 1) { world_.stepFrames(frames, kFrame); }
  void frameOf(double unscaledSeconds) { world_.step(unscaledSeconds); }
  void runFor(double seconds) { world_.runFor(seconds, kFrame); }

  std::vector<std::string> errors();

 private:
  void build(const Options& options);

  World world_;
  SceneObject* horse_ = nullptr;
  HorseController* controller_ = nullptr;
  Animator* anim_ = nullptr;
  RigidBody* body_ = nullptr;
  HashIDs* ids_ = nullptr;
  Image* stamina_ = nullptr;
  GController* race_ = nullptr;
  SceneObject* buttons_ = nullptr;
  SceneObject* tilthigh_ = nullptr;
  SceneObject* tut2_ = nullptr;
};

}  // namespace gallop::test
