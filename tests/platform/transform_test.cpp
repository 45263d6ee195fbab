// Transforms: local and world poses through the hierarchy, directions, rotations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/world.h"

namespace gallop {
namespace {

// Checks the world-space values a transform derives from its parents. The first tests use poses
// small enough to work out by hand and compare them through a tolerance. The parameterised ones
// build a line of objects, apply a list of writes and moves, and after each step compare the
// transform's answers with the chain functions, which recompute them from local values alone. That
// comparison is bit for bit, so the chain functions must do their arithmetic in the same order as
// the transform. The last group checks that version numbers grow when an object changes parent.
void expectNear(Vec3 a, Vec3 b, float eps = 1e-4F) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(TransformTest, WorldPoseComposesThroughParents) {
  World world;
  auto& parent = world.createObject("parent");
  parent.transform().setPosition({10, 0, 0});
  parent.transform().setEulerAngles({0, 90, 0});
  parent.transform().setLocalScale({2, 2, 2});
  auto& child = parent.createChild("child");
  child.transform().setLocalPosition({0, 0, 1});

  // Parent faces +X after a quarter turn right; its scale doubles the offset.
  expectNear(parent.transform().forward(), {1, 0, 0});
  // The local offset of 1 along Z doubles to 2, the quarter turn carries it onto +X, and the
  // parent's 10 makes 12.
  expectNear(child.transform().position(), {12, 0, 0});
  expectNear(parent.transform().transformPoint({0, 1, 1}), {12, 2, 0});
  expectNear(parent.transform().inverseTransformPoint({12, 2, 0}), {0, 1, 1});

  // A world position written on a child is converted back through the parent: {10, 5, 0} less {10,
  // 0, 0} leaves 5 up, which the turn about Y does not change and the scale of 2 halves to 2.5.
  child.transform().setPosition({10, 5, 0});
  expectNear(child.transform().localPosition(), {0, 2.5F, 0});
}

TEST(TransformTest, DirectionsAndRotateAboutAnAxis) {
  World world;
  auto& o = world.createObject("o");
  expectNear(o.transform().forward(), kForward);
  expectNear(o.transform().right(), kRight);
  expectNear(o.transform().up(), kUp);
  o.transform().rotate(kUp, 90.0F);
  expectNear(o.transform().forward(), {1, 0, 0});
  expectNear(o.transform().right(), {0, 0, -1});
  // The axis is taken in the object's own frame. Turning about the world's X instead would leave a
  // forward of {1, 0, 0} where it is.
  o.transform().rotate(kRight, -90.0F);  // pitch up about its own right
  expectNear(o.transform().forward(), {0, 1, 0});
}

TEST(TransformTest, LookRotationAndSlerp) {
  // The direction goes in at length 1.41 rather than 1, so the expected forward is normalised
  // before comparing.
  const Quat q = lookRotation({1, 0, 1}, kUp);
  expectNear(q * kForward, glm::normalize(Vec3{1, 0, 1}));
  expectNear(q * kUp, kUp);
  // Looking straight up still yields a valid rotation.
  expectNear(lookRotation(kUp, kUp) * kForward, kUp);

  const Quat a = identityRotation();
  const Quat b = angleAxis(90.0F, kUp);
  expectNear(slerp(a, b, 0.5F) * kForward, glm::normalize(Vec3{1, 0, 1}));
  expectNear(slerp(a, b, 2.0F) * kForward, {1, 0, 0});  // clamped
}

TEST(TransformTest, EulerAnglesRoundTrip) {
  World world;
  auto& o = world.createObject("o");
  // A pitch of 10 is well inside plus or minus 90, so the same three angles can be read back.
  // Nearer the poles or beyond them, other triples describe the same rotation. The yaw must return
  // as 200, not as -160.
  o.transform().setEulerAngles({10, 200, 30});
  const Vec3 e = o.transform().eulerAngles();
  EXPECT_NEAR(e.x, 10, 1e-3);
  EXPECT_NEAR(e.y, 200, 1e-3);
  EXPECT_NEAR(e.z, 30, 1e-3);
}

TEST(TransformTest, WritesBumpTheVersionOfTheObjectAndItsChildren) {
  World world;
  auto& parent = world.createObject("parent");
  auto& child = parent.createChild("child");
  const auto before = child.transform().version();
  // The child itself is not written after its version was read, so any growth comes from the
  // parent's write.
  parent.transform().setPosition({1, 2, 3});
  EXPECT_GT(child.transform().version(), before);
}

TEST(TransformTest, ReparentingKeepsTheWorldPose) {
  World world;
  auto& a = world.createObject("a");
  a.transform().setPosition({5, 0, 0});
  auto& b = world.createObject("b");
  b.transform().setPosition({1, 1, 1});
  // Keeping the world pose means the local position is rewritten: {1, 1, 1} less the new parent's
  // {5, 0, 0} gives {-4, 1, 1}.
  b.setParent(&a);
  expectNear(b.transform().position(), {1, 1, 1});
  expectNear(b.transform().localPosition(), {-4, 1, 1});
  EXPECT_EQ(a.child(0), &b);
}


// ---- kept world values ----------------------------------------------------------------------

// World values derived straight through the parent chain from the local ones: what a
// transform must give whether it kept them or not, to the bit.
Vec3 chainPoint(const Transform& t, Vec3 v) {
  // Scale, then rotation, then offset takes the point from this object's space into its parent's.
  // The recursion repeats that upwards until an object has no parent.
  v = t.localRotation() * (t.localScale() * v) + t.localPosition();
  const SceneObject* p = t.object().parent();
  return p ? chainPoint(p->transform(), v) : v;
}
// The local position is already in the parent's space, so the walk starts at the parent and the
// object's own rotation and scale play no part.
Vec3 chainPosition(const Transform& t) {
  const SceneObject* p = t.object().parent();
  return p ? chainPoint(p->transform(), t.localPosition()) : t.localPosition();
}
// Normalises at each level below the root, not once at the end. Rounding differs between the two,
// which would show in a bitwise comparison.
Quat chainRotation(const Transform& t) {
  const SceneObject* p = t.object().parent();
  return p ? glm::normalize(chainRotation(p->transform()) * t.localRotation()) : t.localRotation();
}
// Multiplies component by component and ignores rotation, so with uneven scales above a rotated
// child it can differ from the scale held in the matrix.
Vec3 chainScale(const Transform& t) {
  const SceneObject* p = t.object().parent();
  return p ? chainScale(p->transform()) * t.localScale() : t.localScale();
}
// Products are grouped from the root down, (M0 * M1) * M2. Float products grouped another way can
// differ in their last bits.
Mat4 chainMatrix(const Transform& t) {
  const SceneObject* p = t.object().parent();
  return p ? chainMatrix(p->transform()) * t.localMatrix() : t.localMatrix();
}

// Stricter than ==, since 0.0 and -0.0 count as different. It compares raw bytes, so T should have
// no padding.
template <class T>
bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Every object's world values, read twice (the second read comes from what was kept), against
// the chain derivation.
void expectChainValues(const std::vector<SceneObject*>& objects, const std::string& when) {
  for (const SceneObject* o : objects) {
    const Transform& t = o->transform();
    for (int pass = 0; pass < 2; ++pass) {
      // A failed bit comparison prints only true or false, so the trace supplies the step, the
      // object and which read it was.
      SCOPED_TRACE(when + ", " + o->name() + (pass ? ", kept" : ", first read"));
      EXPECT_TRUE(sameBits(t.position(), chainPosition(t)));
      EXPECT_TRUE(sameBits(t.rotation(), chainRotation(t)));
      EXPECT_TRUE(sameBits(t.lossyScale(), chainScale(t)));
      EXPECT_TRUE(sameBits(t.localToWorld(), chainMatrix(t)));
      EXPECT_TRUE(sameBits(t.forward(), chainRotation(t) * kForward));
      EXPECT_TRUE(sameBits(t.transformPoint({0.3F, -1.0F, 2.0F}), chainPoint(t, {0.3F, -1.0F, 2.0F})));
    }
  }
}

enum class Write { LocalPosition, LocalRotation, LocalScale, Position, Rotation, Translate, ReparentTo, ReparentToRoot };

// Both indices refer to the chain as it was built. They keep naming the same object after a move,
// whatever its depth has become.
struct WriteStep {
  Write write;
  int target;     // index into the chain
  int other = 0;  // the new parent for ReparentTo
};

struct ChainCase {
  const char* name;
  int depth;  // objects in one line, each the child of the one before
  std::vector<WriteStep> steps;
};

class KeptWorldValues : public ::testing::TestWithParam<ChainCase> {};

TEST_P(KeptWorldValues, MatchTheChainDerivationAfterEveryWrite) {
  const ChainCase& c = GetParam();
  World world;
  std::vector<SceneObject*> chain;
  for (int i = 0; i < c.depth; ++i) {
    SceneObject& o = i == 0 ? world.createObject("n0") : chain.back()->createChild("n" + std::to_string(i));
    // Starts at 1, so the division below is defined and each level gets a different pose.
    const auto f = static_cast<float>(i + 1);
    o.transform().setLocalPosition({0.37F * f, -0.21F + 0.1F * f, 1.13F / f});
    o.transform().setLocalEulerAngles({7.0F * f, -23.0F + 11.0F * f, 3.0F * f});
    // Objects 2, 5 and 8 are mirrored along Z, which brings negative scales into the chain.
    o.transform().setLocalScale({1.0F + 0.1F * f, 0.9F, i % 3 == 2 ? -1.0F : 1.05F});
    chain.push_back(&o);
  }
  // A second child at every level, so siblings and side branches are checked too.
  std::vector<SceneObject*> all = chain;
  for (int i = 0; i < c.depth; ++i) {
    SceneObject& side = chain[static_cast<std::size_t>(i)]->createChild("side" + std::to_string(i));
    side.transform().setLocalPosition({-0.5F, 0.25F, 0.125F * static_cast<float>(i)});
    all.push_back(&side);
  }
  // Reading everything before the first write leaves kept values in place, so a write that fails
  // to renew them shows up in the next check.
  expectChainValues(all, "built");
  for (std::size_t k = 0; k < c.steps.size(); ++k) {
    const WriteStep& s = c.steps[k];
    Transform& t = chain[static_cast<std::size_t>(s.target)]->transform();
    // Grows with the step number, so two writes of the same kind in one case set different values.
    // The first step uses 2.
    const auto f = static_cast<float>(k + 2);
    switch (s.write) {
      case Write::LocalPosition: t.setLocalPosition({0.5F * f, 1.0F / f, -0.75F}); break;
      case Write::LocalRotation: t.setLocalRotation(eulerDegrees({13.0F * f, 41.0F, -9.0F * f})); break;
      case Write::LocalScale: t.setLocalScale({1.0F / f, 2.0F, 0.5F * f}); break;
      case Write::Position: t.setPosition({3.0F * f, -1.0F, 0.25F}); break;
      case Write::Rotation: t.setRotation(eulerDegrees({-5.0F, 17.0F * f, 2.0F})); break;
      case Write::Translate: t.translate({0.1F, 0.2F * f, -0.3F}); break;
      // The target takes everything below it along. The new parent must not be in that subtree at
      // this step, or the hierarchy would loop.
      case Write::ReparentTo: t.object().setParent(chain[static_cast<std::size_t>(s.other)]); break;
      case Write::ReparentToRoot: t.object().setParent(nullptr); break;
    }
    expectChainValues(all, "after step " + std::to_string(k + 1));
  }
}

// Step order matters in the sideways case: 6 moves under 2 and takes 7 with it, and only then can
// 4 go under 7, which until then was its own descendant. The line becomes 0, 1, 2, 6, 7, 4, 5,
// with 3 left as a side branch.
INSTANTIATE_TEST_SUITE_P(
    Chains, KeptWorldValues,
    ::testing::Values(
        ChainCase{"RootWrites", 3, {{Write::LocalPosition, 0}, {Write::LocalRotation, 0}, {Write::LocalScale, 0}}},
        ChainCase{"MiddleOfADeepChain", 9,
                  {{Write::LocalRotation, 4}, {Write::LocalPosition, 4}, {Write::LocalScale, 2}, {Write::Rotation, 7}}},
        ChainCase{"LeafThenAncestor", 6, {{Write::Position, 5}, {Write::LocalRotation, 1}, {Write::Translate, 5}}},
        ChainCase{"WorldWritesUnderScale", 5, {{Write::Position, 3}, {Write::Rotation, 3}, {Write::LocalScale, 1}}},
        ChainCase{"ReparentUpAndBack", 7,
                  {{Write::ReparentTo, 5, 1}, {Write::LocalRotation, 1}, {Write::ReparentTo, 5, 4}, {Write::LocalPosition, 4}}},
        ChainCase{"ReparentToRootThenMoveOldParent", 6,
                  {{Write::ReparentToRoot, 3}, {Write::LocalPosition, 2}, {Write::LocalRotation, 0}, {Write::Rotation, 4}}},
        ChainCase{"ReparentASubtreeSideways", 8,
                  {{Write::ReparentTo, 6, 2}, {Write::ReparentTo, 4, 7}, {Write::LocalScale, 6}, {Write::Translate, 2}}}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// ---- versions across a move to another parent -----------------------------------------------

struct ReparentCase {
  // Becomes part of the test's name, so it must be unique in the suite and hold only letters,
  // digits or underscores.
  const char* name;
  int oldParentWrites;  // writes to the old parent (the object starts under it)
  int newParentWrites;
  bool toRoot;
};

class ReparentVersion : public ::testing::TestWithParam<ReparentCase> {};

// A move adds two writes of the object's own; where the old chain had two more than the new
// one, a count summed along the chain would come back to the same value.
TEST_P(ReparentVersion, GrowsWhateverTheChainsCount) {
  const ReparentCase& c = GetParam();
  World world;
  SceneObject& oldParent = world.createObject("old");
  SceneObject& newParent = world.createObject("new");
  // These loops write the same zero position each time, so the two parents differ in their number
  // of writes but not in pose.
  for (int i = 0; i < c.oldParentWrites; ++i) oldParent.transform().setLocalPosition({0.0F, 0.0F, 0.0F});
  for (int i = 0; i < c.newParentWrites; ++i) newParent.transform().setLocalPosition({0.0F, 0.0F, 0.0F});
  SceneObject& o = oldParent.createChild("moved");
  SceneObject& below = o.createChild("below");
  const auto before = o.transform().version();
  const auto belowBefore = below.transform().version();
  o.setParent(c.toRoot ? nullptr : &newParent);
  EXPECT_GT(o.transform().version(), before);
  EXPECT_GT(below.transform().version(), belowBefore);
  // And on from there as before: writes to the new parent still count.
  const auto after = below.transform().version();
  // After a move to the root the new parent is no ancestor, so its writes say nothing about this
  // object.
  if (!c.toRoot) {
    newParent.transform().setLocalPosition({1.0F, 0.0F, 0.0F});
    EXPECT_GT(below.transform().version(), after);
  }
}

// With a count summed along the chain, 5 writes against 3 would give 3 + 2 = 5, no change, and 9
// against 1 would drop to 3. Equal or larger counts on the new side would grow even then.
INSTANTIATE_TEST_SUITE_P(Chains, ReparentVersion,
                         ::testing::Values(ReparentCase{"ToRootFromTwoWrites", 2, 0, true},
                                           ReparentCase{"TwoFewerWrites", 5, 3, false},
                                           ReparentCase{"ManyFewerWrites", 9, 1, false},
                                           ReparentCase{"SameWrites", 4, 4, false},
                                           ReparentCase{"MoreWrites", 1, 6, false}),
                         [](const ::testing::TestParamInfo<ReparentCase>& info) { return std::string(info.param.name); });


}  // namespace
}  // namespace gallop
