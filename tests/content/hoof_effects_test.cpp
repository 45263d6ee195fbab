// The hoof effects: one footstep for each hoof that comes down, louder on landing; dust and
// prints that stay within their pools over a whole race; none of it in a headless race.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/game_session.h"
#include "content/game_scenes.h"
#include "content/hoof_effects.h"
#include "content/horse_rig.h"
#include "content/race_parts.h"
#include "menu/menu_manager.h"
#include "platform/world.h"
#include "support/race_fixture.h"
#include "support/temp_dir.h"
#include "support/test_session.h"

namespace gallop {
namespace {

constexpr double kFrame = 1.0 / 60.0;

std::shared_ptr<const AudioClip> testClip(const char* name) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->samples.assign(200, 0);
  return c;
}

// A horse figure walking straight ahead with the effects listening to it.
struct Paddock {
  World world;
  SceneObject* horse = nullptr;
  HorseGait* gait = nullptr;
  HoofEffects* effects = nullptr;
  AudioSource* source = nullptr;

  Paddock() {
    world.build([&] {
      horse = &world.createObject("Horse");
      HorseLook look = raceAssets().playerLook;
      look.coat = raceAssets().horseSkins.front();
      gait = buildShowHorse(*horse, look, false).gait;
      SceneObject& fx = world.createObject("HoofEffects");
      effects = &fx.add<HoofEffects>();
      effects->heard = gait;
      source = &fx.createChild("Footstep").add<AudioSource>();
      effects->footstepSources = {source};
      effects->footstepClips = {testClip("step a"), testClip("step b")};
    });
  }

  // Frames at `speed` ("Speed" units); returns how many hooves came down.
  int run(float speed, int frames) {
    int contacts = 0;
    for (int f = 0; f < frames; ++f) {
      Vec3 p = horse->transform().position();
      p.z += 3.0F * speed * static_cast<float>(kFrame);
      horse->transform().setPosition(p);
      world.step(kFrame);
      contacts += static_cast<int>(gait->contacts().size());
    }
    return contacts;
  }
};

TEST(HoofEffects, EachHoofThatComesDownPlaysOneFootstep) {
  for (const float speed : {0.5F, 1.3F, 3.7F, 6.0F}) {
    SCOPED_TRACE(speed);
    Paddock p;
    const int contacts = p.run(speed, 300);
    EXPECT_GT(contacts, 8);
    EXPECT_EQ(p.effects->footstepsPlayed(), contacts);
    EXPECT_FLOAT_EQ(p.source->volume(), p.effects->footstepVolume);
    // Every footfall on the ground left a print.
    EXPECT_EQ(p.effects->printsMade(), contacts);
  }
  // Standing still: not a sound.
  Paddock still;
  EXPECT_EQ(still.run(0.0F, 200), 0);
  EXPECT_EQ(still.effects->footstepsPlayed(), 0);
}

TEST(HoofEffects, OnlyTheHeardHorseMakesFootstepsAndLandingsAreLouder) {
  Paddock p;
  p.run(0.0F, 1);
  HoofContact landing{HorseLeg::LeftFore, Vec3{0.0F}, true};
  p.effects->hoofDown(*p.gait, landing);
  EXPECT_EQ(p.effects->footstepsPlayed(), 1);
  EXPECT_FLOAT_EQ(p.source->volume(), p.effects->landingVolume);
  EXPECT_GT(p.effects->landingVolume, p.effects->footstepVolume);

  // Another horse's hooves raise dust but make no sound.
  HorseGait& other = p.world.createObject("Other").add<HorseGait>();
  p.effects->hoofDown(other, HoofContact{HorseLeg::RightHind, Vec3{0.0F}, false});
  EXPECT_EQ(p.effects->footstepsPlayed(), 1);
  EXPECT_EQ(p.effects->printsMade(), 2);
}

TEST(HoofEffects, DustAndPrintsFadeAndKeepToTheirPools) {
  Paddock p;
  p.effects->printLife = 30.0F;  // long enough for one horse to go round the whole ring
  p.run(6.0F, 60 * 40);
  EXPECT_GT(p.effects->dustMade(), HoofEffects::kDustPool);
  EXPECT_GT(p.effects->printsMade(), HoofEffects::kPrintPool);
  EXPECT_LE(p.effects->liveDust(), HoofEffects::kDustPool);
  EXPECT_EQ(p.effects->livePrints(), HoofEffects::kPrintPool);  // a full ring
  EXPECT_EQ(p.effects->printMesh().triangleCount(), static_cast<std::size_t>(2 * HoofEffects::kPrintPool));
  EXPECT_EQ(p.effects->printMesh().positions.size(), static_cast<std::size_t>(4 * HoofEffects::kPrintPool));
  // Fresh prints point at the first column of the fading texture; old ones further right.
  float lowest = 1.0F, highest = 0.0F;
  for (const Vec2& uv : p.effects->printMesh().uvs) {
    lowest = std::min(lowest, uv.x);
    highest = std::max(highest, uv.x);
  }
  EXPECT_LT(lowest, 1.0F / HoofEffects::kFadeSteps);
  EXPECT_GT(highest, 0.5F);

  // Standing, the dust settles and the prints fade out.
  p.run(0.0F, static_cast<int>((p.effects->printLife + 3.0F) / kFrame));
  EXPECT_EQ(p.effects->liveDust(), 0);
  EXPECT_EQ(p.effects->livePrints(), 0);
  EXPECT_EQ(p.effects->dustMesh().triangleCount(), 0U);
  EXPECT_EQ(p.effects->printMesh().triangleCount(), 0U);
}

// ---- in the race -------------------------------------------------------------------------------

std::unique_ptr<GameSession> session(const test::TempDir& dir, std::optional<bool> effects) {
  SessionOptions options = test::testSessionOptions(dir / "save.db");
  options.effects = effects;
  std::string error;
  auto s = GameSession::open(options, error);
  EXPECT_TRUE(s) << error;
  return s;
}

TEST(HoofEffects, AHeadlessRaceHasNoneUnlessAsked) {
  test::resetRaceStatics();
  test::TempDir dir;
  auto plain = session(dir, std::nullopt);
  ASSERT_TRUE(plain);
  MenuManager::currentLevel = 2;
  plain->world().loadSceneNow(kRaceScene);
  EXPECT_EQ(plain->world().findObjectOfType<HoofEffects>(), nullptr);
  test::resetRaceStatics();
}

TEST(HoofEffects, AWholeRaceOfSixHorsesStaysWithinThePools) {
  test::resetRaceStatics();
  test::TempDir dir;
  auto s = session(dir, true);
  ASSERT_TRUE(s);
  World& w = s->world();
  MenuManager::currentLevel = 12;
  w.loadSceneNow(kRaceScene);
  HoofEffects* fx = w.findObjectOfType<HoofEffects>();
  ASSERT_NE(fx, nullptr);
  ASSERT_NE(fx->heard, nullptr);
  ASSERT_FALSE(fx->footstepSources.empty());
  if (fx->footstepClips.empty()) fx->footstepClips = {testClip("step")};
  int peakDust = 0, peakPrints = 0;
  for (int f = 0; f < 60 * 70; ++f) {
    w.step(kFrame);
    peakDust = std::max(peakDust, fx->liveDust());
    peakPrints = std::max(peakPrints, fx->livePrints());
    ASSERT_LE(fx->dustMesh().triangleCount(), static_cast<std::size_t>(8 * HoofEffects::kDustPool));
    ASSERT_LE(fx->printMesh().triangleCount(), static_cast<std::size_t>(2 * HoofEffects::kPrintPool));
  }
  // The field ran: the player's hooves were heard, and the pools went round.
  EXPECT_GT(fx->footstepsPlayed(), 100);
  EXPECT_GT(fx->printsMade(), HoofEffects::kPrintPool);
  EXPECT_LE(peakDust, HoofEffects::kDustPool);
  EXPECT_EQ(peakPrints, HoofEffects::kPrintPool);
  test::resetRaceStatics();
}

}  // namespace
}  // namespace gallop
