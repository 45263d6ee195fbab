#include "content/ghost_horse.h"

#include <memory>
#include <string>

#include "content/horse_graph.h"
#include "content/horse_rig.h"
#include "content/player_settings.h"
#include "content/race_parts.h"
#include "platform/anim/anim_graph.h"
#include "platform/anim/animator.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/world.h"
#include "race/ghost.h"
#include "race/race_clock.h"
#include "race/records.h"

namespace gallop {

namespace {

// Pale and see-through: drawn after the solid scene, never hiding the player's own horse.
MaterialRef ghostMaterial() {
  static const MaterialRef m = makeMaterial("ghost", Color{0.80F, 0.90F, 1.0F, 0.38F});
  return m;
}

// What the ghost's figure needs of the horse's graph: standing, the gallop at "Speed" and the
// jump, with no root motion (the track carries it) and none of the racing horse's state
// behaviours (it has no controller and no body for them).
std::shared_ptr<const AnimatorGraph> buildGhostGraph() {
  AnimGraphBuilder b("Ghost");
  b.boolean("Jumping").floating("Speed");
  auto base = b.layer("Base Layer");
  base.state("Idle").tag("Idle").clip(AnimClip{"Idle", 2.0F, true, {}});
  base.state("Locomotion").tag("Locomotion").clip(AnimClip{"Gallop", 0.6F, true, {}});
  base.state("Jump").tag("Jump").clip(AnimClip{"Jump", kHorseJumpLength, false, {}});
  base.defaultState("Idle");
  constexpr float kMoving = 0.1F;
  base.transition("Idle", "Locomotion").greater("Speed", kMoving).duration(0.2F);
  base.transition("Locomotion", "Idle").less("Speed", kMoving).duration(0.3F);
  base.transition("Idle", "Jump").when("Jumping");
  base.transition("Locomotion", "Jump").when("Jumping");
  base.transition("Jump", "Locomotion").exitTime(1.0F).duration(0.1F);
  return b.build();
}

const std::shared_ptr<const AnimatorGraph>& ghostGraph() {
  static const std::shared_ptr<const AnimatorGraph> graph = buildGhostGraph();
  return graph;
}

}  // namespace

GhostRecorder& addGhostRecorder(SceneObject& player) {
  GhostRecorder& r = player.add<GhostRecorder>();
  r.anim = player.get<Animator>();
  r.clock = player.get<TimerController>();
  return r;
}

GhostRunner* addGhost(World& world, SceneObject& parent, const GhostRecorder& race, int level) {
  Records& records = Records::of(world);
  // Ghosts race where the run allows them (a window, or a script that asks) and the player
  // has not turned them off on the options screen.
  if (!records.ghostEnabled() || !playerSettings(world).ghost) return nullptr;
  const auto record = records.level(level);
  if (!record || record->ghost.empty()) return nullptr;
  std::string error;
  auto track = GhostTrack::decode(record->ghost, &error);
  if (!track || track->empty()) {
    world.log().error("The ghost of level " + std::to_string(level) + " is not raced: " + error);
    return nullptr;
  }

  SceneObject& root = world.createObject("Ghost", &parent);
  GhostRunner& runner = root.add<GhostRunner>();
  runner.race = &race;
  runner.track = std::move(*track);

  // No body and no collider: nothing meets it, and it meets nothing.
  SceneObject& figure = world.createObject("GhostHorse", &root);
  figure.setActive(false);  // shown when the race starts
  figure.transform().setPosition(runner.track.at(0.0F).position);
  figure.transform().setRotation(yawRotation(runner.track.at(0.0F).yaw));
  Animator& anim = figure.add<Animator>(ghostGraph());
  anim.setApplyRootMotion(false);  // the track carries it
  HorseLook look;
  look.coat = look.points = look.cloth = look.silks = ghostMaterial();
  buildShowHorse(figure, look, true);
  // Saddle, jockey and tack come in the rig's own colours: all of it goes pale.
  for (Renderer* r : figure.getAllInChildren<Renderer>(true)) {
    for (MaterialRef& m : r->materials) m = ghostMaterial();
  }
  runner.figure = &figure;
  runner.anim = &anim;
  return &runner;
}

}  // namespace gallop
