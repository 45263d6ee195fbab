// The player's horse and its rider, laid out as the race scene holds them:
//
//   Player   (tag "Player")     GController.horseAndrider, hidden until the race begins:
//                               body, solid box, animator on root motion, HashIDs,
//                               HorseController, race clock, progress bar
//     HorseHull (tag "IsHorse") the box the hurdles know the horse by
//     PlayerBody                the horse's barrel, its skin (GController.playerBody); the
//                               neck, head, tail and legs hang from it, posed by HorseGait;
//                               Seat (RidersLink), LeftIK, RightIK, LeftKnee, RightKnee and
//                               the stirrups move with it
//     Rider                     the seated jockey with its own animator, posed by RiderPose
//     CameraTarget
//     RiderCamera               the rider's own view (hidden until the player chooses it)
//
// The finish lines record the name of the object whose collider is tagged "Player" and read
// the race clock on it, so that object is called exactly "Player" and carries the clock.
#include <algorithm>
#include <memory>
#include <string>

#include "content/horse_graph.h"
#include "content/horse_rig.h"
#include "content/race_parts.h"
#include "horse/hash_ids.h"
#include "horse/horse_controller.h"
#include "horse/rider.h"
#include "menu/menu_manager.h"
#include "platform/anim/animator.h"
#include "platform/log.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/world.h"
#include "race/race_clock.h"
#include "track/camera_view.h"

namespace gallop {

namespace {

// The horse's box: 0.8 m wide, 1.6 m tall, 2 m long, standing on its root. The jump clip
// and the hurdles' trigger volumes are sized for this box.
constexpr Vec3 kHorseBox{0.8F, 1.6F, 2.0F};
constexpr float kHorseMass = 500.0F;

// Tight enough for the lap ovals' bends at a sprint: 15 × 3 = 45 degrees a second at full
// deflection, a 23 m circle at 18 m/s and a 14 m one at the gallop.
constexpr float kTurnSpeed = 15.0F;

// Where the follow camera looks: the rider's back rather than the hooves.
constexpr Vec3 kCameraTarget{0.0F, 1.5F, 0.0F};

// The rider's view: a little wider than the follow camera's, and a near plane close enough
// for the hands on the reins.
constexpr float kRiderFieldOfView = 72.0F;
constexpr float kRiderNearClip = 0.08F;
constexpr Vec3 kRiderEyes{0.0F, 0.78F, 0.14F};  // above and ahead of the seat
constexpr float kRiderLookDown = 17.0F;

// Graphs are read-only and shared by every race of the process.
const std::shared_ptr<const AnimatorGraph>& horseGraph() {
  static const std::shared_ptr<const AnimatorGraph> graph = buildHorseGraph();
  return graph;
}
const std::shared_ptr<const AnimatorGraph>& riderGraph() {
  static const std::shared_ptr<const AnimatorGraph> graph = buildRiderGraph();
  return graph;
}

Transform* anchor(World& world, SceneObject& horse, const char* name, Vec3 at) {
  SceneObject& o = world.createObject(name, &horse);
  o.transform().setLocalPosition(at);
  return &o.transform();
}

MaterialRef chosenSkin(World& world) {
  const auto& skins = raceAssets().horseSkins;
  const int chosen = MenuManager::currentMat;
  if (chosen >= 0 && static_cast<std::size_t>(chosen) < skins.size()) return skins[static_cast<std::size_t>(chosen)];
  world.log().errorOnce("buildPlayerHorse: no horse skin " + std::to_string(chosen) + ", the first is used");
  return skins.empty() ? nullptr : skins.front();
}

// Sits the rider on the horse before the race begins: mounted on the horse's side, and its
// "Mounted" layer already on the horse rather than climbing on at the start.
void seat(Rider& rider, Animator& riderAnim, HorseController& horse, World& world) {
  rider.horse = &horse;
  rider.anim = &riderAnim;
  rider.Mount(false);
  const int layer = riderAnim.layerIndex("Mounted");
  if (layer < 0) {
    world.log().errorOnce("buildPlayerHorse: the rider's graph has no layer \"Mounted\"");
    return;
  }
  riderAnim.play("OnHorse", layer);
}

}  // namespace

PlayerHorseParts buildPlayerHorse(World& world, SceneObject& parent, const PlayerHorseWiring& wiring) {
  PlayerHorseParts parts;

  SceneObject& horse = world.createObject("Player", &parent);
  horse.setActive(false);  // GController.gamestart shows it
  horse.setTag("Player");
  parts.root = &horse;
  horse.transform().setPosition(wiring.start.position);
  horse.transform().setRotation(wiring.start.rotation);

  RigidBody& body = horse.add<RigidBody>();
  body.setMass(kHorseMass);
  // The horse stays upright; it turns by its controller, not by contacts.
  body.setConstraints(RigidbodyConstraints::FreezeRotation);
  horse.add<BoxCollider>(kHorseBox, Vec3{0.0F, kHorseBox.y * 0.5F, 0.0F});

  // A little inside the solid box and clear of the ground, so only what the horse runs into
  // meets it.
  SceneObject& hull = world.createObject("HorseHull", &horse);
  hull.setTag("IsHorse");
  hull.add<BoxCollider>(Vec3{kHorseBox.x - 0.1F, kHorseBox.y - 0.2F, kHorseBox.z - 0.1F},
                        Vec3{0.0F, kHorseBox.y * 0.5F + 0.1F, 0.0F});

  Animator& anim = horse.add<Animator>(horseGraph());
  anim.setApplyRootMotion(true);  // the clips carry the horse
  horse.add<HashIDs>();

  HorseController& controller = horse.add<HorseController>();
  controller.PlayerControlled = true;
  controller.horseType = HorseController::HorseMeshType::Horse1;
  controller.TurnSpeed = kTurnSpeed;
  controller.gController = wiring.controller;
  controller.Stamina = wiring.staminaBar;
  parts.controller = &controller;

  horse.add<TimerController>();
  RaceProgress& run = horse.add<RaceProgress>();
  run.course = wiring.course;
  run.raceLength = wiring.raceLength;

  distance& progress = horse.add<distance>();
  progress.progressbarr = wiring.progressBar;
  if (wiring.progressMarkers.size() != progress.points.size()) {
    world.log().errorOnce("buildPlayerHorse: " + std::to_string(wiring.progressMarkers.size()) +
                          " progress markers, six expected");
  }
  const std::size_t markers = std::min(wiring.progressMarkers.size(), progress.points.size());
  std::copy_n(wiring.progressMarkers.begin(), markers, progress.points.begin());

  HorseLook dress = raceAssets().playerLook;
  dress.coat = chosenSkin(world);
  const HorseRigParts rig = buildHorseRig(horse, dress);
  rig.body->setName("PlayerBody");
  parts.body = rig.body;

  const LimbTargets targets = addLimbTargets(rig);
  controller.RidersLink = targets.ridersLink;
  controller.LeftIK = targets.leftHand;
  controller.RightIK = targets.rightHand;
  controller.LeftKnee = targets.leftKnee;
  controller.RightKnee = targets.rightKnee;

  // The third-person rider, as the follow camera sees the race. The controller steers the
  // horse itself, so it is handed the rider's animator rather than looking for it.
  SceneObject& riderObject = world.createObject("Rider", &horse);
  Animator& riderAnim = riderObject.add<Animator>(riderGraph());
  Rider& rider = riderObject.add<Rider>();
  const JockeyParts jockey = buildJockey(riderObject, rig, targets, dress);
  seat(rider, riderAnim, controller, world);
  controller.RiderAnimator = &riderAnim;

  parts.cameraTarget = anchor(world, horse, "CameraTarget", kCameraTarget);

  // Made after the rider, so it is placed each frame after the rider is posed.
  SceneObject& eyes = world.createObject("RiderCamera", &horse);
  eyes.setActive(false);
  Camera& view = eyes.add<Camera>();
  view.fieldOfView = kRiderFieldOfView;
  view.nearClip = kRiderNearClip;
  RiderEyes& placing = eyes.add<RiderEyes>();
  placing.seat = targets.ridersLink;
  // Over the withers, high enough to look over the horse's head, and behind the shoulders of
  // the jockey crouched at the gallop, so the arms reach up into the view from its bottom edge
  // to the hands on the reins.
  placing.eyes = kRiderEyes;
  placing.lookDown = kRiderLookDown;
  if (jockey.pose) {
    // The head and the body would fill the view from inside; the arms and the hands on the
    // reins stay in it.
    const std::vector<Transform*> inside{jockey.pose->head, jockey.pose->torso};
    for (Transform* t : inside) {
      if (!t) continue;
      for (Renderer* r : t->object().getAllInChildren<Renderer>(true)) {
        if (&r->object() == &t->object() || r->object().name() == "Cap") parts.riderBody.push_back(r);
      }
    }
  }
  parts.riderCamera = &view;
  return parts;
}

}  // namespace gallop
