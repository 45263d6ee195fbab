#include "track/scenery.h"

#include <gtest/gtest.h>

#include "platform/math.h"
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
  const Quat expected = angleAxis(90.0F, kUp) * angleAxis(-90.0F, kForward);
  EXPECT_LT(angleBetween(icon.transform().rotation() * kUp, expected * kUp), 0.5F);
  EXPECT_LT(angleBetween(icon.transform().rotation() * kRight, expected * kRight), 0.5F);
}

TEST(lightOffScript, LightGoesAtOrBelowTheMemoryThreshold) {
  struct Case {
    int memoryMB;
    bool lightKept;
  };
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
  w.frame(2);
  EXPECT_EQ(w.errors().size(), 1U);
}

}  // namespace
}  // namespace gallop
