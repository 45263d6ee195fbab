// Stand-in for the player's horse until content/player_horse.cpp is in: a player-controlled
// horse with its body, colliders, animator, race clock and progress bar. Remove this file
// when player_horse.cpp lands.
#if !__has_include("player_horse.cpp")

#include "content/horse_graph.h"
#include "content/race_parts.h"
#include "horse/hash_ids.h"
#include "horse/horse_controller.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/world.h"
#include "race/race_clock.h"

namespace gallop {

// Assembles the horse under parent from the start pose and references in wiring, and returns
// pointers to the pieces a caller needs later. The horse is still inactive on return, so the
// caller has to activate it.
PlayerHorseParts buildPlayerHorse(World& /*world*/, SceneObject& parent, const PlayerHorseWiring& wiring) {
  const RaceAssets& assets = raceAssets();
  PlayerHorseParts parts;
  SceneObject& horse = parent.createChild("Player");
  horse.setActive(false);
  horse.setTag("Player");
  horse.transform().setPosition(wiring.start.position);
  horse.transform().setRotation(wiring.start.rotation);

  RigidBody& body = horse.add<RigidBody>();
  body.setMass(500.0F);
  body.setConstraints(RigidbodyConstraints::FreezeRotation);
  horse.add<BoxCollider>(Vec3{0.8F, 1.6F, 2.2F}, Vec3{0.0F, 0.8F, 0.0F});
  // The second box sits on a child with its own tag, so code that looks at tags can tell it from
  // the root's "Player" box. Its first vector is a little smaller on every axis, 0.7 against 0.8
  // in x.
  SceneObject& hull = horse.createChild("Hull");
  hull.setTag("IsHorse");
  hull.add<BoxCollider>(Vec3{0.7F, 1.4F, 2.1F}, Vec3{0.0F, 0.9F, 0.0F});

  horse.add<Animator>(buildHorseGraph()).setApplyRootMotion(true);
  horse.add<HashIDs>();
  HorseController& controller = horse.add<HorseController>();
  controller.PlayerControlled = true;
  controller.gController = wiring.controller;
  controller.Stamina = wiring.staminaBar;
  horse.add<TimerController>();
  distance& progress = horse.add<distance>();
  progress.progressbarr = wiring.progressBar;
  // Stops at the shorter of the two lists: with 5 points and 3 markers, points 3 and 4 keep the
  // value they had.
  for (std::size_t i = 0; i < progress.points.size() && i < wiring.progressMarkers.size(); ++i) {
    progress.points[i] = wiring.progressMarkers[i];
  }

  SceneObject& bodyObject = horse.createChild("Body");
  // front() needs a non-empty list; raceAssets() fills it with four skins, Chestnut first.
  bodyObject.add<Renderer>(RendererKind::Skinned, assets.horse, assets.horseSkins.front());
  bodyObject.createChild("Rider").add<Renderer>(RendererKind::Skinned, assets.riderMesh, assets.rider);

  parts.root = &horse;
  parts.body = &bodyObject;
  parts.controller = &controller;
  parts.cameraTarget = &horse.transform();
  return parts;
}

}  // namespace gallop

#endif
