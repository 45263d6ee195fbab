// After the results' sting the panel is not left silent: the menu's tune comes in under it,
// held by the music switch like every tune.
#include <gtest/gtest.h>

#include "content/race_sounds.h"
#include "platform/audio.h"
#include "race/progress.h"
#include "support/test_session.h"

namespace gallop::test {
namespace {

TEST(ResultsMusic, TheTuneComesInAfterTheStingWithinTheMusicSwitch) {
  for (const bool musicOn : {true, false}) {
    ScriptedSession s;
    ASSERT_TRUE(s.ok());
    ASSERT_EQ(s.script("until-scene menu\n"), 0);
    // The store's music key holds 1 for a player who switched the music off.
    s.world().store().setInt(progress::kMusic, musicOn ? 0 : 1);
    ASSERT_EQ(s.script("menu Start\nframes 2\nmenu SelectHorse\nframes 2\nlevel 1\nframes 2\nstart-level\n"
                       "until-scene race\nautopilot on\nuntil-end 200\nframes 2\n"),
              0);
    SceneObject* sounds = s.world().find("Sounds");
    ASSERT_NE(sounds, nullptr);
    const AudioSource* music = sounds->findPath("ResultsMusic")->get<AudioSource>();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->playCount(), 0) << "the sting has its moment alone";
    ASSERT_EQ(s.script("wait 7\n"), 0);
    EXPECT_EQ(music->playCount(), 1);
    EXPECT_TRUE(music->isPlaying()) << "the results are silent after their sting";
    EXPECT_TRUE(music->loop);
    EXPECT_EQ(music->category, AudioCategory::Music);
    EXPECT_FLOAT_EQ(music->volume(), RaceSounds::kResultsMusicVolume);
    EXPECT_FLOAT_EQ(s.world().audio().categoryVolume(AudioCategory::Music), musicOn ? 1.0F : 0.0F)
        << "music switched " << (musicOn ? "on" : "off");
  }
}

}  // namespace
}  // namespace gallop::test
