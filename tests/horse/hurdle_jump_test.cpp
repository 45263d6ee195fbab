// The player's horse galloping on root motion over a hurdle: the real physics world, the
// horse's graph and the track's hurdle triggers.
#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "support/horse_fixture.h"
#include "track/track_triggers.h"

namespace gallop::test {
namespace {

// A 1 m hurdle across the track at `z`: its body trigger, and above it, out of reach of a
// horse that does not jump, the clear trigger.
struct Hurdle {
  static constexpr float kHeight = 1.0F;
  static constexpr float kThickness = 0.2F;
  static constexpr float kClearFrom = 1.7F;  // above the horse's back (1.6 m)
  static constexpr float kClearTo = 5.0F;

  Hurdle(HorseWorld& w, float z) : near(z - kThickness * 0.5F) {
    SceneObject& root = w.world().createObject("Hurdle");
    root.transform().setPosition({0.0F, 0.0F, z});
    Animator& fall = root.add<Animator>();
    fall.setEnabled(false);  // the hurdle's fall animation, started when it is knocked over

    SceneObject& bodyObject = w.world().createObject("HurdleBody", &root);
    bodyBox =
        &bodyObject.add<BoxCollider>(Vec3{6.0F, kHeight, kThickness}, Vec3{0.0F, kHeight * 0.5F, 0.0F}, true);
    body = &bodyObject.add<JumpingHence>();
    bodyNext = &w.world().createObject("NextHurdleMarker", &root);
    body->NextTrigger = bodyNext;

    SceneObject& clearObject = w.world().createObject("HurdleClear", &root);
    const float h = kClearTo - kClearFrom;
    clearBox =
        &clearObject.add<BoxCollider>(Vec3{6.0F, h, 0.6F}, Vec3{0.0F, kClearFrom + h * 0.5F, 0.0F}, true);
    clear = &clearObject.add<JumpingHence1>();
    plusOne = &w.world().createObject("PlusOne", &root);
    plusOne->setActive(false);
    clear->NextTrigger = plusOne;
  }

  float near;  // z of the face the horse meets
  BoxCollider* bodyBox;
  JumpingHence* body;
  SceneObject* bodyNext;
  BoxCollider* clearBox;
  JumpingHence1* clear;
  SceneObject* plusOne;
};

struct JumpCase {
  const char* name;
  float pressDistance;  // from the horse's nose to the hurdle
  bool jump;
  bool counted;  // the clear trigger counts a cleared hurdle
  bool knocked;  // the body trigger is touched
};

class HurdleJump : public ::testing::TestWithParam<JumpCase> {};

TEST_P(HurdleJump, AJumpAFewMetresOutClearsTheHurdle) {
  const float kPressDistance = GetParam().pressDistance;
  constexpr float kHurdleZ = 45.0F;
  HorseWorld w;
  GController::gc = &w.race();
  Hurdle hurdle(w, kHurdleZ);

  // Gallop up to the press point.
  w.begin();
  float nose = 0.0F;
  for (int i = 0; i < 60 * 10; ++i) {
    w.frame();
    nose = w.horseObject().transform().position().z + HorseWorld::kHorseLength * 0.5F;
    if (nose >= hurdle.near - kPressDistance) break;
  }
  ASSERT_GE(nose, hurdle.near - kPressDistance);
  ASSERT_LT(nose, hurdle.near - kPressDistance + 0.5F);
  EXPECT_TRUE(w.anim().currentState(0).isName("Locomotion"));
  EXPECT_NEAR(w.body()->velocity().z, 3.7F * kHorseRootSpeedPerSpeed, 0.5F);

  if (GetParam().jump) w.input().tap("Jump");
  bool wentUp = false;
  for (int i = 0; i < 90; ++i) {
    w.frame();
    wentUp = wentUp || w.horseObject().transform().position().y > 1.0F;
  }
  EXPECT_EQ(wentUp, GetParam().jump);

  const bool counted = GetParam().counted;
  EXPECT_EQ(w.race().hurdlesTouched, counted ? 1 : 0);
  EXPECT_EQ(hurdle.clearBox->enabled(), !counted);
  EXPECT_EQ(hurdle.plusOne->activeSelf(), counted);  // shown for a moment
  // Knocking the hurdle uses its body trigger up and hides the next marker.
  const bool knocked = GetParam().knocked;
  EXPECT_EQ(hurdle.bodyBox->enabled(), !knocked);
  EXPECT_EQ(hurdle.bodyNext->activeSelf(), !knocked);

  // Either way the horse is down again, past the hurdle and galloping on.
  EXPECT_GT(w.horseObject().transform().position().z, kHurdleZ + 5.0F);
  EXPECT_NEAR(w.horseObject().transform().position().y, 0.0F, 0.1F);
  EXPECT_TRUE(w.anim().currentState(0).isName("Locomotion"));
}

INSTANTIATE_TEST_SUITE_P(Press, HurdleJump,
                         ::testing::Values(JumpCase{"ThreeMetres", 3.0F, true, true, false},
                                           JumpCase{"EarlyAtSixMetres", 6.0F, true, true, false},
                                           JumpCase{"LateAtOneAndAHalf", 1.5F, true, true, false},
                                           // Mistimed: high enough to count, but the hurdle is hit.
                                           JumpCase{"TooLateAtHalfAMetre", 0.5F, true, true, true},
                                           JumpCase{"TooEarlyAtEightMetres", 8.0F, true, true, true},
                                           JumpCase{"RanThrough", 3.0F, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gallop::test
