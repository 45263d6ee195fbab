#include "track/track_triggers.h"

#include <cmath>
#include <string>

#include "horse/horse_controller.h"
#include "platform/anim/animator.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/physics/physics.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "race/race_controller.h"

namespace gallop {
namespace {

GController* raceController(Log& log, const char* who) {
  GController* gc = GController::gc.get();
  if (!gc) log.errorOnce(std::string(who) + ": GController.gc is not set");
  return gc;
}

// A trigger acts once: its own box collider is switched off for the rest of the race. A
// trigger whose box is already off ignores entries still being delivered from the same step.
bool alreadyUsed(const Component& trigger) {
  // The collider's enabled state doubles as the used flag, so no separate field is kept. Without a
  // BoxCollider this returns false, and the trigger can act again.
  const BoxCollider* box = trigger.get<BoxCollider>();
  return box && !box->enabled();
}

void useUp(Component& trigger, const char* who) {
  if (BoxCollider* box = trigger.get<BoxCollider>()) {
    box->setEnabled(false);
  } else {
    trigger.log().errorOnce(std::string(who) + ": no BoxCollider on " + trigger.object().name());
  }
}

void setShown(SceneObject* object, bool shown, Log& log, const char* field) {
  if (object) {
    object->setActive(shown);
  } else {
    log.errorOnce(std::string(field) + " is not set");
  }
}

void play(AudioSource* source, Log& log, const char* field) {
  if (source) {
    source->play();
  } else {
    log.errorOnce(std::string("GController.") + field + " is not set");
  }
}

void openPrompt(SceneObject* prompt, Log& log, const char* field, Time& time) {
  setShown(prompt, true, log, field);
  // Time is slowed even when the prompt object is unset. The scale is global, so it lasts until
  // other code sets it again, as Waypoint does at its start.
  time.setTimeScale(GController::kPromptScale);
}

}  // namespace

// ---- hurdles ----------------------------------------------------------------------------

void JumpingHence::onTriggerEnter(Collider& other) {
  if (alreadyUsed(*this)) return;
  // Both kinds of horse knock the hurdle over, but the sound is played for the "IsHorse" tag
  // alone.
  if (other.object().compareTag("IsHorse")) {
    knockOver(true);
  } else if (other.object().compareTag("IsAiHorse")) {
    knockOver(false);
  }
}

void JumpingHence::knockOver(bool withSound) {
  // The fall animation sits on the hurdle, which may be this trigger or one of its parents.
  if (Animator* fall = object().getInParent<Animator>()) {
    fall->setEnabled(true);
  } else {
    log().errorOnce("JumpingHence: no Animator on " + object().name() + " or its parents");
  }
  if (withSound) {
    if (GController* gc = raceController(log(), "JumpingHence")) {
      play(gc->hurdleSound, log(), "hurdleSound");
    }
  }
  // The trigger is spent even when the animator or controller was missing, so a badly wired hurdle
  // still reacts once.
  useUp(*this, "JumpingHence");
  if (NextTrigger) {
    NextTrigger->setActive(false);
  } else {
    const SceneObject* parent = object().parent();
    // Each step up is checked for null, because the hurdle may sit at or near the top of the scene
    // tree. The name only goes to the log.
    const SceneObject* grandparent = parent ? parent->parent() : nullptr;
    log().info(grandparent ? grandparent->name() : std::string("null"));
  }
}

void JumpingHence1::onTriggerEnter(Collider& other) {
  if (alreadyUsed(*this) || !other.object().compareTag("IsHorse")) return;
  useUp(*this, "JumpingHence1");
  setShown(NextTrigger, true, log(), "JumpingHence1: NextTrigger");
  // Despite its name, hurdlesTouched goes up when a clear volume is crossed, not when a hurdle is
  // knocked over.
  if (GController* gc = raceController(log(), "JumpingHence1")) ++gc->hurdlesTouched;
  // Hides NextTrigger again after kShowSeconds. The pop-up is shown and hidden even when no
  // controller was found to take the count.
  invoke("off", kShowSeconds, [this] { off(); });
}

void JumpingHence1::off() { setShown(NextTrigger, false, log(), "JumpingHence1: NextTrigger"); }

void JumpingHence2::onTriggerEnter(Collider& other) {
  if (alreadyUsed(*this) || !other.object().compareTag("IsHorse")) return;
  useUp(*this, "JumpingHence2");
  // The trigger is already spent by this point, so a crossing without a controller is not counted
  // and cannot be repeated. Here the pop-up belongs to the controller, so nothing is shown either.
  GController* gc = raceController(log(), "JumpingHence2");
  if (!gc) return;
  ++gc->hurdlesTouched;
  setShown(gc->TutPlus1, true, log(), "GController.TutPlus1");
  invoke("off", kShowSeconds, [this] { off(); });
}

void JumpingHence2::off() {
  // The controller is looked up again instead of being kept from the crossing, so the delayed call
  // copes with it having gone in the meantime.
  if (GController* gc = raceController(log(), "JumpingHence2")) {
    setShown(gc->TutPlus1, false, log(), "GController.TutPlus1");
  }
}

// ---- pickup and obstacles ---------------------------------------------------------------

void staminaboost::onTriggerEnter(Collider& other) {
  if (!other.object().compareTag("Player")) return;
  // The tagged collider may be a child of the horse, so the search also goes up through its
  // parents.
  const HorseController* horse = other.object().getInParent<HorseController>();
  if (horse && horse->Stamina) {
    horse->Stamina->setFillAmount(1.0F);
  } else {
    log().errorOnce("staminaboost: the player has no HorseController with a Stamina bar");
  }
  if (GController* gc = raceController(log(), "staminaboost")) {
    play(gc->appleBoost, log(), "appleBoost");
  }
  // The pickup disappears even if the bar or the sound was missing, and being inactive keeps it
  // from being taken twice.
  object().setActive(false);
}

void Failed::update() {
  if (!healthimage) log().errorOnce("Failed: healthimage is not set");
}

namespace {

// A horse that runs into a rock is knocked aside, clear of it, on the side it hit. Left
// pressed against it, it would gallop on the spot with the rock showing through its body for
// as long as the player did not steer: nothing else ever moves it on.
void knockAside(SceneObject& horse, const SceneObject& rock, float horseHalfWidth) {
  const BoxCollider* box = rock.get<BoxCollider>();
  if (!box) return;
  Vec3 across = rock.transform().rotation() * kRight;
  across.y = 0.0F;
  if (glm::length(across) < 1e-4F) return;
  across = glm::normalize(across);
  const Vec3 at = horse.transform().position();
  const float side = glm::dot(at - rock.transform().position(), across);
  constexpr float kClearance = 0.15F;
  const float clear = box->size().x * 0.5F + horseHalfWidth + kClearance;
  if (std::fabs(side) >= clear) return;
  horse.transform().setPosition(at + across * ((side >= 0.0F ? clear : -clear) - side));
}

}  // namespace

void Failed::onCollisionEnter(const Collision& collision) {
  if (!collision.object || !collision.object->compareTag("Obstacle")) return;
  ++Counter;
  // The horse is the body this sensor rides on.
  SceneObject* horse = object().get<RigidBody>() ? &object() : object().parent();
  if (horse) {
    const BoxCollider* own = object().get<BoxCollider>();
    knockAside(*horse, *collision.object, own ? own->size().x * 0.5F : 0.5F);
  }
  if (!healthimage) {
    log().errorOnce("Failed: healthimage is not set");
    return;
  }
  healthimage->setFillAmount(healthimage->fillAmount() - kHitCost);
}

// ---- tutorial prompts -------------------------------------------------------------------

void tutorial2Sc::onTriggerEnter(Collider& other) {
  if (!other.object().compareTag("Player")) return;
  GController* gc = raceController(log(), "tutorial2Sc");
  // Without a controller the handler leaves before openPrompt, so the game is not frozen with no
  // prompt to show.
  if (!gc) return;
  setShown(gc->tut2, true, log(), "GController.tut2");
  openPrompt(gc->jumpbtn, log(), "GController.jumpbtn", time());
}

void tutorial3Sc::onTriggerEnter(Collider& other) {
  if (!other.object().compareTag("Player")) return;
  GController* gc = raceController(log(), "tutorial3Sc");
  if (!gc) return;
  openPrompt(gc->tut3, log(), "GController.tut3", time());
}

}  // namespace gallop
