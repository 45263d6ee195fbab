#pragma once
// The horse and jockey figures: smooth low-poly parts on child objects, posed every frame by
// HorseGait (the horse) and RiderPose (the jockey). Every horse in the game — the player's,
// the opponents, the intro field and the garage horse — is built here.
#include <array>
#include <vector>

#include "horse/horse_gait.h"
#include "platform/object.h"
#include "platform/render.h"

namespace gallop {

class RiderPose;

// How one horse and its rider are dressed.
struct HorseLook {
  MaterialRef coat;    // body, neck, head, legs (the garage's skins, or an opponent's)
  MaterialRef points;  // mane, tail and hooves
  MaterialRef cloth;   // the saddle cloth, with the racer's number; none: no saddle
  MaterialRef silks;   // the jockey's jacket and cap
};

// Shared materials and meshes of the figures.
struct HorseRigAssets {
  MeshRef barrel, neck, mane, head, tail, foreUpper, foreLower, hindUpper, hindLower, hoof, saddle, cloth;
  MeshRef pelvis, torso, headBall, cap, upperArm, forearm, hand, thigh, shin, rein;
  MaterialRef leather, reins, skin, breeches, boots;
  // Lengths of the leg segments, hip to joint and joint to the sole of the hoof.
  float foreUpperLength = 0.0F, foreLowerLength = 0.0F, hindUpperLength = 0.0F, hindLowerLength = 0.0F;
  float upperArmLength = 0.0F, forearmLength = 0.0F, thighLength = 0.0F, shinLength = 0.0F;
};
const HorseRigAssets& horseRigAssets();

// Points colours that go with each of the garage's coats (mane and tail darker, or lighter).
const std::vector<std::pair<MaterialRef, MaterialRef>>& coatPoints();

struct HorseRigParts {
  SceneObject* body = nullptr;     // the barrel; its renderer is the coat the others follow
  SceneObject* saddle = nullptr;   // where the rider sits (on the body, so it moves with it)
  SceneObject* withers = nullptr;  // where the reins meet, on the neck
  SceneObject* head = nullptr;     // the bit rings hang from it
  HorseGait* gait = nullptr;
  HorseCoat* coat = nullptr;
};

// Builds the horse's parts under `parent` (facing +Z, hooves on its origin) and the
// components that pose and dress them. `bodyKind` is the kind of the barrel's renderer (the
// race and the garage look for the skinned one).
HorseRigParts buildHorseRig(SceneObject& parent, const HorseLook& look,
                            RendererKind bodyKind = RendererKind::Skinned);

struct JockeyParts {
  SceneObject* pelvis = nullptr;
  RiderPose* pose = nullptr;
};

// Builds a jockey under `rider` (the rider's own object, a child of the horse), seated on
// `horse`'s saddle with its hands and feet on limb targets it adds to the horse: "LeftIK",
// "RightIK" (the reins) and stirrups under "LeftKnee" / "RightKnee". The targets' transforms
// are returned through the pointers given, for the horse controller's fields.
struct LimbTargets {
  Transform* ridersLink = nullptr;
  Transform* leftHand = nullptr;
  Transform* rightHand = nullptr;
  Transform* leftKnee = nullptr;
  Transform* rightKnee = nullptr;
  Transform* leftFoot = nullptr;
  Transform* rightFoot = nullptr;
  Transform* leftBit = nullptr;  // where the reins end, either side of the mouth
  Transform* rightBit = nullptr;
  Transform* leftReinGuide = nullptr;  // where the reins lie on the neck's crest
  Transform* rightReinGuide = nullptr;
};
LimbTargets addLimbTargets(const HorseRigParts& horse);
JockeyParts buildJockey(SceneObject& rider, const HorseRigParts& horse, const LimbTargets& targets,
                        const HorseLook& look);

// A whole racer for show (intro, garage): horse and, with `withRider`, a jockey.
HorseRigParts buildShowHorse(SceneObject& parent, const HorseLook& look, bool withRider,
                             RendererKind bodyKind = RendererKind::Skinned);

// Makes a show horse's jockey (buildShowHorse with a rider) get on in front of the camera: it
// starts on foot a few steps off the horse's `rightSide`, walks into the mount zone there and
// climbs into the saddle. Nothing of it meets the physics. Returns the scaled seconds from
// the first frame until the rider sits in the saddle; 0 when the horse has no jockey.
float walkUpAndMount(SceneObject& showHorse, bool rightSide);

}  // namespace gallop
