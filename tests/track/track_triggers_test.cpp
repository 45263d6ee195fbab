/*
 * Tagged racers are moved through trigger volumes, or into solid blocks, and the tests read the
 * effects on hurdles, race counters, sounds, bars, prompts and the time scale. The racer's tag
 * decides whether a script reacts, so tests pair the tag that counts with one that must change
 * nothing or less. Repeated crossings then separate the triggers that fire once from those that
 * stay ready. Where a script works on race objects, w.race() is called before any racer crosses.
 */
#include "track/track_triggers.h"

#include <gtest/gtest.h>

#include "horse/horse_controller.h"
#include "platform/anim/animator.h"
#include "platform/audio.h"
#include "platform/physics/physics.h"
#include "platform/ui.h"
#include "race/race_controller.h"
#include "support/track_fixture.h"

namespace gallop {
namespace {

using test::TrackWorld;

// A hurdle as the tracks hold it: "Hurdles" > "Hurdle" (with its fall animation, off until
// knocked) > "Body" (the body trigger).
struct Hurdle {
  // Members are initialised in this declaration order, and later ones use earlier ones: hurdle
  // takes group as its parent, body and fall need hurdle, trigger needs body. Reordering the
  // fields would use a reference before it is bound.
  SceneObject& group;
  SceneObject& hurdle;
  SceneObject& body;
  Animator& fall;
  JumpingHence& trigger;

  explicit Hurdle(TrackWorld& w)
      : group(w.object("Hurdles")),
        hurdle(w.object("Hurdle", "Untagged", &group)),
        body(w.volume("Body", {0.0F, 0.0F, 0.0F}, "Untagged", &hurdle)),
        fall(hurdle.add<Animator>()),
        trigger(body.add<JumpingHence>()) {
    fall.setEnabled(false);
  }
};

TEST(JumpingHence, AHorseKnocksTheHurdleOverOnce) {
  struct Case {
    const char* tag;
    int sounds;
  };
  // Both kinds of horse knock the hurdle over in the same way; only the "IsHorse" one is heard.
  for (const Case c : {Case{"IsHorse", 1}, Case{"IsAiHorse", 0}}) {
    SCOPED_TRACE(c.tag);
    TrackWorld w;
    w.race();
    Hurdle h(w);
    SceneObject& next = w.object("Clear trigger");
    h.trigger.NextTrigger = &next;
    SceneObject& horse = w.racer("Horse", c.tag);

    w.cross(horse, h.body);
    EXPECT_TRUE(h.fall.enabled());
    EXPECT_FALSE(h.body.get<BoxCollider>()->enabled());
    EXPECT_FALSE(next.activeSelf());
    EXPECT_EQ(w.race().hurdleSound->playCount(), c.sounds);

    // Switched back on by hand, the object shows whether the trigger fires again, since a second
    // firing would switch it off. The first knock disabled the body's collider, so the second
    // crossing has no effect.
    next.setActive(true);
    w.cross(horse, h.body);
    EXPECT_TRUE(next.activeSelf());
    EXPECT_EQ(w.race().hurdleSound->playCount(), c.sounds);
    EXPECT_TRUE(w.errors().empty());
  }
}

TEST(JumpingHence, WithoutNextTriggerLogsTheGrandparent) {
  for (const char* tag : {"IsHorse", "IsAiHorse"}) {
    SCOPED_TRACE(tag);
    TrackWorld w;
    w.race();
    Hurdle h(w);
    // With NextTrigger unset, no unrelated object may be switched off in its place.
    SceneObject& bystander = w.object("Bystander");
    w.cross(w.racer("Horse", tag), h.body);
    // The logged text is the name two levels above the trigger: Body, then Hurdle, then Hurdles.
    // It is an ordinary log entry, so the error list stays empty and the hurdle still falls.
    EXPECT_EQ(w.loggedCount("Hurdles"), 1);
    EXPECT_TRUE(h.fall.enabled());
    EXPECT_TRUE(bystander.activeSelf());
    EXPECT_TRUE(w.errors().empty());
  }
}

TEST(JumpingHence, OtherTagsLeaveTheHurdleStanding) {
  TrackWorld w;
  w.race();
  Hurdle h(w);
  // "Player" is the tag the stamina pickup and the tutorial volumes react to, but hurdles do not.
  w.cross(w.racer("Horse", "Player"), h.body);
  EXPECT_FALSE(h.fall.enabled());
  EXPECT_TRUE(h.body.get<BoxCollider>()->enabled());
  EXPECT_EQ(w.race().hurdleSound->playCount(), 0);
}

TEST(JumpingHence1, ThePlayerClearingCountsOnceAndShowsForOneAndAHalfSeconds) {
  TrackWorld w;
  w.race();
  SceneObject& clear = w.volume("Clear", {0.0F, 0.0F, 0.0F});
  auto& trigger = clear.add<JumpingHence1>();
  SceneObject& plus = w.object("Plus one");
  plus.setActive(false);
  trigger.NextTrigger = &plus;

  w.cross(w.racer("Rival", "IsAiHorse"), clear);  // an opponent changes nothing
  EXPECT_EQ(w.race().gc->hurdlesTouched, 0);
  EXPECT_FALSE(plus.activeSelf());

  SceneObject& horse = w.racer("Horse", "IsHorse");
  // Entering and leaving are separate steps here, so the count, the display and the collider are
  // checked while the horse is still inside.
  w.enter(horse, clear);
  EXPECT_EQ(w.race().gc->hurdlesTouched, 1);
  EXPECT_TRUE(plus.activeSelf());
  EXPECT_FALSE(clear.get<BoxCollider>()->enabled());
  w.leave(horse);
  w.cross(horse, clear);
  EXPECT_EQ(w.race().gc->hurdlesTouched, 1);

  // The two runs bracket the end of the 1.5 s display. The crossings above already used frames
  // while it was showing, and the three frames subtracted here allow for that.
  w.runScaled(1.4 - 3 * TrackWorld::kFrame);
  EXPECT_TRUE(plus.activeSelf());
  w.runScaled(0.12);
  EXPECT_FALSE(plus.activeSelf());
}

TEST(JumpingHence1, AFreezeHoldsTheDisplay) {
  TrackWorld w;
  w.race();
  SceneObject& clear = w.volume("Clear", {0.0F, 0.0F, 0.0F});
  SceneObject& plus = w.object("Plus one");
  clear.add<JumpingHence1>().NextTrigger = &plus;
  w.enter(w.racer("Horse", "IsHorse"), clear);
  w.world().time().setTimeScale(GController::kPromptScale);
  // Five seconds would outlast the 1.5 s display more than three times over, but at the prompt's
  // time scale hardly any game time passes, and the display is timed in game time.
  w.world().runFor(5.0, TrackWorld::kFrame);
  EXPECT_TRUE(plus.activeSelf());
  w.world().time().setTimeScale(1.0);
  // Back at normal speed, 1.6 s covers the whole display time, even if none of it had elapsed
  // during the freeze.
  w.runScaled(1.6);
  EXPECT_FALSE(plus.activeSelf());
}

TEST(JumpingHence2, TheTutorialHurdleCountsAndPopsUpTutPlus1) {
  TrackWorld w;
  w.race();
  SceneObject& clear = w.volume("Clear", {0.0F, 0.0F, 0.0F});
  // No NextTrigger is set: this variant shows the race controller's own TutPlus1.
  clear.add<JumpingHence2>();
  w.cross(w.racer("Rival", "IsAiHorse"), clear);
  EXPECT_FALSE(w.race().TutPlus1->activeSelf());

  SceneObject& horse = w.racer("Horse", "IsHorse");
  w.cross(horse, clear);
  w.cross(horse, clear);
  EXPECT_EQ(w.race().gc->hurdlesTouched, 1);
  EXPECT_TRUE(w.race().TutPlus1->activeSelf());
  w.runScaled(1.5);
  EXPECT_FALSE(w.race().TutPlus1->activeSelf());
}

TEST(staminaboost, RefillsTheBarPlaysAndDisappears) {
  TrackWorld w;
  w.race();
  SceneObject& pickup = w.volume("Apple", {0.0F, 0.0F, 0.0F});
  pickup.add<staminaboost>();
  Image& bar = w.object("Stamina").add<Image>();
  bar.setFillAmount(0.2F);
  SceneObject& horse = w.racer("PlayerHorse", "Player");
  // Only its stamina bar matters here; the controller itself is not run.
  auto& controller = horse.add<HorseController>();
  controller.setEnabled(false);
  // The pickup is never handed the bar. It has to reach it through the controller of the horse
  // that entered.
  controller.Stamina = &bar;

  // The rival goes first, to show that it neither uses up the pickup nor refills the player's bar.
  w.cross(w.racer("Rival", "IsAiHorse"), pickup);
  EXPECT_FLOAT_EQ(bar.fillAmount(), 0.2F);
  EXPECT_TRUE(pickup.activeSelf());

  w.cross(horse, pickup);
  EXPECT_FLOAT_EQ(bar.fillAmount(), 1.0F);
  EXPECT_EQ(w.race().appleBoost->playCount(), 1);
  EXPECT_FALSE(pickup.activeSelf());
  // A full bar would hide a second refill, so it is lowered before the horse crosses the spot
  // again.
  bar.setFillAmount(0.5F);
  w.cross(horse, pickup);
  EXPECT_FLOAT_EQ(bar.fillAmount(), 0.5F);
  EXPECT_EQ(w.race().appleBoost->playCount(), 1);
}

TEST(Failed, EveryObstacleHitTakesAThirdOffTheBar) {
  TrackWorld w;
  Image& health = w.object("Health").add<Image>();
  // Failed counts hits on solid blocks, not entries into trigger volumes, so this racer gets a
  // non-kinematic body.
  SceneObject& horse = w.racer("PlayerHorse", "Player", /*kinematic=*/false);
  auto& counter = horse.add<Failed>();
  counter.healthimage = &health;
  SceneObject& rock = w.block("Rock", {0.0F, 0.0F, 0.0F}, "Obstacle");
  // The fence stands 20 units from the rock, so that crossing one does not touch the other.
  SceneObject& fence = w.block("Fence", {20.0F, 0.0F, 0.0F}, "Untagged");

  w.cross(horse, fence);
  EXPECT_EQ(counter.Counter, 0);
  EXPECT_FLOAT_EQ(health.fillAmount(), 1.0F);

  // Each hit takes 0.3335: 1 - 0.3335 = 0.6665, then 0.333. A third step would give -0.0005, so
  // the bar rests at 0, while Counter goes on to 4.
  const float expected[] = {0.6665F, 0.333F, 0.0F, 0.0F};
  for (int hit = 0; hit < 4; ++hit) {
    w.cross(horse, rock);
    EXPECT_EQ(counter.Counter, hit + 1);
    EXPECT_NEAR(health.fillAmount(), expected[hit], 1e-5F) << "hit " << hit + 1;
  }
}

TEST(TutorialTriggers, ThePlayerOpensThePromptAndFreezesTheGame) {
  struct Case {
    bool second;  // tutorial2Sc, else tutorial3Sc
  };
  for (const Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.second ? "tutorial2Sc" : "tutorial3Sc");
    TrackWorld w;
    w.race();
    SceneObject& volume = w.volume("Tutorial", {0.0F, 0.0F, 0.0F});
    if (c.second) {
      volume.add<tutorial2Sc>();
    } else {
      volume.add<tutorial3Sc>();
    }
    SceneObject* prompt = c.second ? w.race().tut2 : w.race().tut3;

    w.cross(w.racer("Rival", "IsAiHorse"), volume);
    EXPECT_FALSE(prompt->activeSelf());
    EXPECT_EQ(w.world().time().timeScale(), 1.0);

    SceneObject& horse = w.racer("PlayerHorse", "Player");
    // Unlike the hurdles and the pickup, these volumes must work on every visit, so the same horse
    // enters twice.
    for (int visit = 0; visit < 2; ++visit) {
      w.enter(horse, volume);
      EXPECT_TRUE(prompt->activeSelf());
      // The jump button comes up with tutorial2Sc only; tutorial3Sc leaves it hidden.
      EXPECT_EQ(w.race().jumpbtn->activeSelf(), c.second);
      EXPECT_DOUBLE_EQ(w.world().time().timeScale(), 0.00001);
      // The race controller closes the prompt; the trigger stays ready for another visit.
      prompt->setActive(false);
      // Prompt, button and time scale are all put back, so the second visit's checks pass only if
      // the trigger sets them again.
      w.race().jumpbtn->setActive(false);
      w.world().time().setTimeScale(1.0);
      w.leave(horse);
    }
  }
}

}  // namespace
}  // namespace gallop
