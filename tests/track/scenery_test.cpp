/*
 * Each test puts a scenery script into a fresh TrackWorld, sets its public fields before the first
 * frame runs, lets time pass and then reads what the script left behind: a rotation, the active
 * flag of a light, texture offsets or logged errors. Scripts whose light or renderer is absent are
 * expected to report that once, however many frames follow.
 */
#include "track/scenery.h"

#include <gtest/gtest.h>

#include "platform/math.h"
#include "platform/render.h"
#include "support/track_fixture.h"

namespace gallop {
namespace {

using test::TrackWorld;

TEST(rotationIcon, NegativeSpeedTurnsBackwardsAboutItsOwnZ) {
  TrackWorld w;
  SceneObject& icon = w.object("Icon");
  icon.transform().setLocalRotation(angleAxis(90.0F, kUp));  // own Z differs from world Z
  icon.add<rotationIcon>().speed = -90;
  w.runScaled(1.0);
  // The factor on the right turns in the icon's own frame. Swapping the two would describe a turn
  // about world Z.
  const Quat expected = angleAxis(90.0F, kUp) * angleAxis(-90.0F, kForward);
  // One axis alone would miss any turn about that axis, so two are compared.
  EXPECT_LT(angleBetween(icon.transform().rotation() * kUp, expected * kUp), 0.5F);
  EXPECT_LT(angleBetween(icon.transform().rotation() * kRight, expected * kRight), 0.5F);
}

TEST(lightOffScript, LightGoesAtOrBelowTheMemoryThreshold) {
  struct Case {
    int memoryMB;
    bool lightKept;
  };
  // 2035 and 2036 sit on either side of the limit: 2035 still switches the light off, 2036 keeps
  // it.
  for (const Case c : {Case{1024, false}, Case{2035, false}, Case{2036, true}, Case{8192, true}}) {
    TrackWorld w;
    w.world().system().overrideMemoryMB(c.memoryMB);
    SceneObject& light = w.object("Light");
    w.object("Switch").add<lightOffScript>().Light = &light;
    w.frame();
    EXPECT_EQ(light.activeSelf(), c.lightKept) << c.memoryMB;
  }
}

TEST(lightOffScript, UnsetLightIsReportedNotDereferenced) {
  TrackWorld w;
  w.world().system().overrideMemoryMB(1000);
  w.object("Switch").add<lightOffScript>();
  // The second frame would expose a report that repeats every frame.
  w.frame(2);
  EXPECT_EQ(w.errors().size(), 1U);
}

TEST(TextureScrollers, ScrollTheirOwnCopyAlongU) {
  TrackWorld w;
  // A material whose main texture is bound to another property than "_MainTex" tells the two
  // scrollers apart.
  auto shared = makeMaterial("Water");
  shared->mainTextureProperty = "_BaseMap";
  SceneObject& a = w.object("River");
  a.add<Renderer>(RendererKind::Mesh, nullptr, shared);
  a.add<MoveOffset>();  // default speed 0.5
  SceneObject& b = w.object("Clouds");
  b.add<Renderer>(RendererKind::Mesh, nullptr, shared);
  b.add<OffsetMat>().scrollSpeed = 2.0F;
  SceneObject& c = w.object("Still");
  c.add<Renderer>(RendererKind::Mesh, nullptr, shared);
  c.add<OffsetMat>();  // default speed 0: no scrolling

  w.runScaled(1.0);
  // Offsets follow the world's clock, so the expected values are computed from it: at 1.02 s,
  // speed 0.5 gives 0.51 and speed 2 gives 2.04.
  const double now = w.world().time().time();
  const Material& ma = *a.get<Renderer>()->material();
  const Material& mb = *b.get<Renderer>()->material();
  EXPECT_NEAR(ma.textureOffset("_MainTex").x, now * 0.5, 1e-4);
  EXPECT_EQ(ma.textureOffset("_MainTex").y, 0.0F);
  // MoveOffset writes to "_MainTex" by name, even when the material's main texture is bound
  // elsewhere; OffsetMat follows the binding.
  EXPECT_EQ(ma.textureOffset("_BaseMap"), Vec2(0.0F));
  EXPECT_NEAR(mb.textureOffset("_BaseMap").x, now * 2.0, 1e-4);
  EXPECT_EQ(mb.textureOffset("_MainTex"), Vec2(0.0F));
  EXPECT_EQ(c.get<Renderer>()->material()->mainTextureOffset(), Vec2(0.0F));
  // The shared asset is untouched.
  EXPECT_TRUE(shared->textureOffsets().empty());
  EXPECT_TRUE(w.errors().empty());
}

TEST(TextureScrollers, WithoutARendererReportOnce) {
  TrackWorld w;
  w.object("Bare").add<MoveOffset>();
  w.frame(3);
  EXPECT_EQ(w.errors().size(), 1U);
}

}  // namespace
}  // namespace gallop
