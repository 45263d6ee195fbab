// Animator parameters: typed values with defaults, addressed by name or by hash id.
#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "platform/world.h"

namespace gallop {
namespace {

// One parameter of each kind. The defaults of the first three differ from false and zero, so a
// default that was not applied can be told from an empty value. The trigger takes no default.
std::shared_ptr<const AnimatorGraph> paramGraph() {
  AnimGraphBuilder b("Params");
  b.boolean("Run", true).floating("Speed", 1.5F).integer("HorseInt", 2).trigger("Death");
  b.layer("Base Layer").state("Idle");
  return b.build();
}

struct AnimParamsTest : ::testing::Test {
  World world;
  // Created from world, so it must be declared after it: members are initialised in declaration
  // order. The world owns the animator, and this reference is good as long as the world lives.
  Animator& anim = world.createObject("Horse").add<Animator>(paramGraph());
};

TEST(AnimHash, IsFnv1aAndStable) {
  // Known FNV-1a 32-bit values: ids computed once and kept must match forever.
  EXPECT_EQ(animHash(""), static_cast<int>(2166136261U));
  // The hash is an unsigned 32-bit value, but ids are int. Values above INT_MAX, like this one,
  // turn negative in the cast and keep their bits.
  EXPECT_EQ(animHash("a"), static_cast<int>(0xe40c292cU));
  EXPECT_EQ(animHash("foobar"), static_cast<int>(0xbf9cf968U));
  // Checked at compile time, so ids can be constants. A literal and a string_view must agree, or
  // the terminating zero of the literal has been hashed as well.
  static_assert(animHash("Speed") == animHash(std::string_view("Speed")));
  EXPECT_NE(animHash("Jumping"), animHash("jumping"));
}

TEST_F(AnimParamsTest, DefaultsComeFromTheGraph) {
  EXPECT_TRUE(anim.getBool("Run"));
  EXPECT_FLOAT_EQ(anim.getFloat("Speed"), 1.5F);
  EXPECT_EQ(anim.getInteger("HorseInt"), 2);
  // A trigger is read through getBool and is false until it is set.
  EXPECT_FALSE(anim.getBool("Death"));
}

TEST_F(AnimParamsTest, IdAndNameAddressTheSameValue) {
  const int speed = animHash("Speed");
  // Written by id and read by name, then the other way round. Both must reach one stored value,
  // with no separate copy per way of addressing.
  anim.setFloat(speed, 3.7F);
  EXPECT_FLOAT_EQ(anim.getFloat("Speed"), 3.7F);
  anim.setFloat("Speed", 6.0F);
  EXPECT_FLOAT_EQ(anim.getFloat(speed), 6.0F);

  anim.setBool(animHash("Run"), false);
  EXPECT_FALSE(anim.getBool("Run"));
  anim.setInteger("HorseInt", 1);
  EXPECT_EQ(anim.getInteger(animHash("HorseInt")), 1);
  anim.setTrigger(animHash("Death"));
  EXPECT_TRUE(anim.getBool("Death"));
  anim.resetTrigger("Death");
  EXPECT_FALSE(anim.getBool("Death"));
}

TEST_F(AnimParamsTest, MissingParametersReadFalseAndIgnoreWrites) {
  anim.setBool("Shift", true);
  anim.setFloat("Inclination", 2.0F);
  anim.setInteger("IdleIndex", 3);
  anim.setTrigger("Mount");
  EXPECT_FALSE(anim.getBool("Shift"));
  EXPECT_FLOAT_EQ(anim.getFloat("Inclination"), 0.0F);
  EXPECT_EQ(anim.getInteger("IdleIndex"), 0);
  EXPECT_FALSE(anim.hasParameter("Shift"));
  // The four writes to unknown names must not have created parameters, so the count is still that
  // of the graph.
  EXPECT_EQ(anim.parameters().size(), 4U);
  // Expected for a rider graph that lacks some of the horse's parameters: not an error.
  EXPECT_TRUE(world.log().captured().empty());
}

TEST_F(AnimParamsTest, WritesOfTheWrongKindAreIgnoredAndReportedOnce) {
  // The same wrong write twice, to show that the report is made once per parameter and not once
  // per call.
  anim.setBool("Speed", true);
  anim.setBool("Speed", true);
  anim.setFloat("Run", 1.0F);
  EXPECT_FLOAT_EQ(anim.getFloat("Speed"), 1.5F);
  EXPECT_TRUE(anim.getBool("Run"));
  // A bool read of a float gives false rather than reinterpreting it.
  EXPECT_FALSE(anim.getBool("Speed"));
  const auto lines = world.log().texts();
  // Three wrong writes give two lines, one for "Speed" and one for "Run". The bool read of "Speed"
  // above came before the log was fetched and added none.
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0], "Animator on \"Horse\": parameter \"Speed\" is a float, not a bool");
}

TEST_F(AnimParamsTest, NewGraphStartsFromItsDefaults) {
  anim.setFloat("Speed", 9.0F);
  // The new graph has the same parameter names, yet the 9.0 is not carried over: values restart
  // from the defaults even when names match.
  anim.setGraph(paramGraph());
  EXPECT_FLOAT_EQ(anim.getFloat("Speed"), 1.5F);
}

TEST(AnimParamsNoGraph, EverythingReadsEmpty) {
  World world;
  Animator& anim = world.createObject("Bare").add<Animator>();
  anim.setBool("Run", true);
  EXPECT_FALSE(anim.getBool("Run"));
  // An unknown layer gives -1, not 0, since 0 is a usable index, as the state lookup below shows
  // by asking for layer 0.
  EXPECT_EQ(anim.layerIndex("Base Layer"), -1);
  EXPECT_EQ(anim.layerCount(), 0);
  world.stepFrames(3);  // stepping without a graph is harmless
  EXPECT_FALSE(anim.currentState(0).valid());
}

}  // namespace
}  // namespace gallop
