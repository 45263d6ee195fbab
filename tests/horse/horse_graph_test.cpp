// The horse's and the rider's animation graphs: parameters, the pace root motion gives, and
// the rider's mounting states.
#include <gtest/gtest.h>

#include "support/horse_fixture.h"

namespace gallop::test {
namespace {

// Checks the two animation graphs at two levels. The first test reads the built graphs directly
// and compares them with a table of names and kinds. The others run a graph through an animator: a
// HorseWorld steps the horse with its controller, while the rider's animator stands alone in a
// bare World and is driven only by its Mount flag. Distances, heights and state tags are read
// after stepping, so each test first runs until the state it measures from is reached.
struct ParamCase {
  const char* name;
  AnimParamKind kind;
};

// Both graphs must hold all of these with the same kind. Names are matched exactly, so a spelling
// such as "FowardPressed" has to stay the same here and in the graphs.
constexpr ParamCase kHorseParams[] = {
    {"Jumping", AnimParamKind::Bool},      {"Speed", AnimParamKind::Float},
    {"Horizontal", AnimParamKind::Float},  {"Shift", AnimParamKind::Bool},
    {"Galloping", AnimParamKind::Bool},    {"Trotting", AnimParamKind::Bool},
    {"Death", AnimParamKind::Trigger},     {"Swimming", AnimParamKind::Bool},
    {"Stand", AnimParamKind::Bool},        {"FowardPressed", AnimParamKind::Bool},
    {"Mount", AnimParamKind::Bool},        {"MountSide", AnimParamKind::Bool},
    {"Inclination", AnimParamKind::Float}, {"Falling", AnimParamKind::Bool},
    {"FallingBack", AnimParamKind::Bool},  {"Sleep", AnimParamKind::Bool},
    {"HorseAttack", AnimParamKind::Bool},  {"HorseInt", AnimParamKind::Int},
    {"HorseFloat", AnimParamKind::Float},
};

// Linear search by exact name; null means the graph has no such parameter, so callers assert on
// the result before reading its kind.
const AnimParam* param(const AnimatorGraph& g, std::string_view name) {
  for (const AnimParam& p : g.parameters()) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

TEST(HorseGraphTest, HasEveryParameterOfTheControllerAndNoProblems) {
  const auto horse = buildHorseGraph();
  const auto rider = buildRiderGraph();
  // The streamed message is evaluated only when the expectation fails, so front() is never called
  // on an empty list.
  EXPECT_TRUE(horse->problems().empty()) << horse->problems().front();
  EXPECT_TRUE(rider->problems().empty()) << rider->problems().front();
  for (const ParamCase& c : kHorseParams) {
    for (const AnimatorGraph* g : {horse.get(), rider.get()}) {
      const AnimParam* p = param(*g, c.name);
      ASSERT_NE(p, nullptr) << g->name() << " lacks " << c.name;
      EXPECT_EQ(p->kind, c.kind) << g->name() << " " << c.name;
    }
  }
  ASSERT_NE(param(*horse, "HorseType"), nullptr);
  EXPECT_EQ(param(*horse, "HorseType")->kind, AnimParamKind::Int);
  ASSERT_NE(param(*horse, "IdleIndex"), nullptr);
  EXPECT_EQ(param(*horse, "IdleIndex")->kind, AnimParamKind::Int);
}

TEST(HorseGraphTest, TheParameterIdsAreTheGraphsOwn) {
  HorseWorld w;
  w.begin();
  const HashIDs& h = w.ids();
  for (const int id :
       {h.jumpHash, h.speedHash, h.horizontalHash, h.shiftHash, h.galopingHash, h.trottingHash, h.deathHash,
        h.SwimHash, h.standHash, h.fowardHash, h.mountHash, h.mountSide, h.inclinationHash, h.fallingHash,
        h.fallingBackHash, h.sleepHash, h.attackHash, h.IntHash, h.FloatHash}) {
    EXPECT_TRUE(w.anim().hasParameter(id)) << id;
  }
}

// The pace the gallop's root motion gives for the controller's two gaits.
struct PaceCase {
  const char* name;
  bool sprint;
  float metresPerSecond;
};

class Pace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(Pace, RootMotionFollowsSpeed) {
  HorseWorld::Options o;
  o.physics = false;  // no ground friction in the way: the clip alone sets the pace
  HorseWorld w(o);
  // Pressed before the first second runs, so the measured second starts at sprint pace already.
  if (GetParam().sprint) w.input().press("LeftShift");
  w.runFor(1.0);
  ASSERT_TRUE(w.anim().currentState(0).isName("Locomotion"));
  // Measured from here rather than from the start, which keeps the run-up out of the distance.
  // Over exactly one second the metres covered equal the pace: a gallop passes from 11.05 to
  // 11.15.
  const float z0 = w.horseObject().transform().position().z;
  w.runFor(1.0);
  EXPECT_NEAR(w.horseObject().transform().position().z - z0, GetParam().metresPerSecond, 0.05F);
}

INSTANTIATE_TEST_SUITE_P(Gaits, Pace,
                         ::testing::Values(PaceCase{"Gallop", false, 11.1F}, PaceCase{"Sprint", true, 18.0F}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HorseGraphTest, TheJumpArcPeaksAboutTwoMetresUpAndComesBackDown) {
  HorseWorld::Options o;
  o.physics = false;
  HorseWorld w(o);
  w.runFor(1.0);
  w.input().tap("Jump");
  float peak = 0.0F;
  int airborne = 0;
  for (int i = 0; i < 120; ++i) {
    w.frame();
    const float y = w.horseObject().transform().position().y;
    peak = std::max(peak, y);
    // Counts frames clearly off the ground; divided by 60 below they become seconds, so 60 such
    // frames would read as 1.0 s.
    if (y > 0.3F) ++airborne;
  }
  EXPECT_NEAR(peak, kHorseJumpPeak, 0.1F);
  EXPECT_NEAR(w.horseObject().transform().position().y, 0.0F, 0.2F);
  EXPECT_NEAR(static_cast<float>(airborne) / 60.0F, kHorseJumpLength, 0.1F);
  EXPECT_TRUE(w.anim().currentState(0).isName("Locomotion"));
}

TEST(RiderGraphTest, MountingAndUnmountingPlayOnTheMountedLayer) {
  World world;
  SceneObject& o = world.createObject("Rider");
  Animator& a = o.add<Animator>(buildRiderGraph());
  const int layer = a.layerIndex("Mounted");
  ASSERT_GE(layer, 0);
  world.step();
  EXPECT_FALSE(a.currentState(layer).isTag("Mounting"));
  a.setBool("Mount", true);
  world.step();
  EXPECT_TRUE(a.currentState(layer).isTag("Mounting"));
  // The extra 0.05 s carries the animator past the end of the mounting state.
  world.runFor(kRiderMountLength + 0.05);
  EXPECT_TRUE(a.currentState(layer).isTag("Mounted"));
  a.setBool("Mount", false);
  world.step();
  EXPECT_TRUE(a.currentState(layer).isTag("Unmounting"));
  world.runFor(kRiderUnmountLength + 0.05);
  EXPECT_FALSE(a.currentState(layer).isTag("Unmounting"));
  EXPECT_FALSE(a.currentState(layer).isTag("Mounting"));
}

}  // namespace
}  // namespace gallop::test
