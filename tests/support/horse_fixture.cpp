/*
 * Builds a horse wired to a race controller whose object is inactive, and keeps raw pointers to
 * the pieces for the accessors to hand out. The controller and HUD objects come before the horse,
 * because the horse's controller is given pointers to them. No frame has run when the constructor
 * returns, so a test can set its own state before calling begin.
 */
#include "support/horse_fixture.h"

namespace gallop::test {

HorseWorld::HorseWorld() : HorseWorld(Options{}) {}

HorseWorld::HorseWorld(Options options) { build(options); }

void HorseWorld::build(const Options& options) {
  if (options.physics) {
    installPhysics(world_);
    SceneObject& ground = world_.createObject("Ground");
    // The slab is 1 thick and centred at -0.5, so its top lies at height 0. Along z it reaches
    // from 150 - 200 = -50 to 350, mostly ahead of the horse.
    ground.add<BoxCollider>(Vec3{200.0F, 1.0F, 400.0F}, Vec3{0.0F, -0.5F, 150.0F});
  }

  // The race controller stays inactive: only its operations are used.
  SceneObject& raceObject = world_.createObject("GameController");
  raceObject.setActive(false);
  race_ = &raceObject.add<GController>();
  SceneObject& hud = world_.createObject("Hud");
  buttons_ = &world_.createObject("Buttons", &hud);
  race_->Buttons = buttons_;
  race_->btnhigh = &world_.createObject("btnhigh", &hud);
  tilthigh_ = &world_.createObject("tilthigh", &hud);
  race_->tilthigh = tilthigh_;
  tut2_ = &world_.createObject("tut2", &hud);
  tut2_->setActive(false);
  race_->tut2 = tut2_;
  race_->speed_effect = &world_.createObject("speed_effect", &hud);
  race_->speed_effect->setActive(false);
  stamina_ = &world_.createObject("Stamina", &hud).add<Image>();

  horse_ = &world_.createObject("Horse");
  horse_->setTag("Player");
  body_ = &horse_->add<RigidBody>();
  body_->setMass(500.0F);
  body_->setConstraints(RigidbodyConstraints::FreezeRotation);
  // Without a simulation, root motion moves a kinematic body's transform directly.
  body_->setKinematic(!options.physics);
  if (options.physics) {
    horse_->add<BoxCollider>(Vec3{0.8F, kHorseHeight, kHorseLength}, Vec3{0.0F, kHorseHeight * 0.5F, 0.0F});
    // The hurdles know the horse by this collider.
    SceneObject& hull = world_.createObject("HorseHull", horse_);
    hull.setTag("IsHorse");
    // The hull is 1.4 tall and centred at 0.9, so it spans heights 0.2 to 1.6: flush with the top
    // of the body box, but clear of the ground.
    hull.add<BoxCollider>(Vec3{0.7F, kHorseHeight - 0.2F, kHorseLength - 0.1F},
                          Vec3{0.0F, kHorseHeight * 0.5F + 0.1F, 0.0F});
  }
  anim_ = &horse_->add<Animator>(options.graph ? options.graph : buildHorseGraph());
  anim_->setApplyRootMotion(options.rootMotion);
  ids_ = &horse_->add<HashIDs>();
  controller_ = &horse_->add<HorseController>();
  controller_->PlayerControlled = options.playerControlled;
  controller_->gController = race_;
  controller_->Stamina = stamina_;
}

std::vector<std::string> HorseWorld::errors() {
  std::vector<std::string> out;
  for (const auto& l : world_.log().captured()) {
    if (l.level == LogLevel::Error) out.push_back(l.text);
  }
  return out;
}

}  // namespace gallop::test
