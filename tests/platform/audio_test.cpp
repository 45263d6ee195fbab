// The audio model: playback time that stops with the global pause, and the music and
// effects categories with their own volumes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/world.h"

namespace gallop {
namespace {

// Runs sources in a hand-stepped World and checks how long they count as playing and how loud they
// are heard. The playback tests play a clip of known length, advance the world in 1/60 s frames
// and look just before and just after the moment it should end, with pauses in between. The
// category test reads volumes straight from the sources and swaps in a recording backend to see
// what the audio model reports to it.
constexpr double kFrame = 1.0 / 60.0;

// The clip's length comes from its buffer: seconds times the sample rate, with any fraction of a
// sample cut off by the cast.
std::shared_ptr<const AudioClip> clipOf(double seconds) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = "tone";
  clip->samples.resize(static_cast<std::size_t>(seconds * clip->sampleRate));
  return clip;
}

// The world owns the object and its source, so the returned reference must not be used after the
// world is gone.
AudioSource& sourceIn(World& world, double seconds, AudioCategory category = AudioCategory::Effects) {
  AudioSource& s = world.createObject("source").add<AudioSource>();
  s.clip = clipOf(seconds);
  s.category = category;
  return s;
}

TEST(AudioPlayback, APausedOneShotWaitsForTheResumeInsteadOfEndingUnheard) {
  World world;
  AudioSource& s = sourceIn(world, 1.0);
  world.step(kFrame);
  s.play();
  world.runFor(0.5, kFrame);
  world.audio().setPaused(true);
  world.runFor(3.0, kFrame);
  EXPECT_TRUE(s.isPlaying()) << "half of the clip is still to be heard";
  // The lone step before play() counts towards playback time, the 3 s under pause do not: 1/60 +
  // 0.5.
  EXPECT_NEAR(world.audio().playbackTime(), 0.5 + kFrame, 1e-9);

  world.audio().setPaused(false);
  // 0.5 s were heard before the pause, so this brings the 1 s clip to 0.9 s; the next run takes it
  // to 1.05 s, past its end.
  world.runFor(0.4, kFrame);
  EXPECT_TRUE(s.isPlaying());
  world.runFor(0.15, kFrame);
  EXPECT_FALSE(s.isPlaying());
}

TEST(AudioPlayback, ASoundStartedDuringThePauseBeginsWithTheResume) {
  World world;
  AudioSource& s = sourceIn(world, 0.5);
  world.step(kFrame);
  world.audio().setPaused(true);
  world.audio().setPaused(true);  // a second pause changes nothing
  s.play();
  world.runFor(2.0, kFrame);
  EXPECT_TRUE(s.isPlaying());
  world.audio().setPaused(false);
  world.audio().setPaused(false);
  // The two seconds under pause used up nothing of the 0.5 s clip: it still plays at 0.45 s and
  // has ended at 0.55 s.
  world.runFor(0.45, kFrame);
  EXPECT_TRUE(s.isPlaying());
  world.runFor(0.1, kFrame);
  EXPECT_FALSE(s.isPlaying());

  // A loop plays on until stopped, paused or not.
  s.loop = true;
  s.play();
  world.runFor(5.0, kFrame);
  EXPECT_TRUE(s.isPlaying());
  s.stop();
  EXPECT_FALSE(s.isPlaying());
}

// Records category volume reports only; starts and stops are ignored.
class CategoryLog final : public AudioBackend {
 public:
  void play(const AudioSource&) override {}
  void stop(const AudioSource&) override {}
  void categoryChanged(AudioCategory category, float volume) override { changes.push_back({category, volume}); }
  struct Change {
    AudioCategory category;
    float volume;
  };
  std::vector<Change> changes;
};

// A result sting plays on over the pause the results turn on, and ends when its clip does.
TEST(AudioPlayback, ASourceThatIgnoresThePausePlaysThroughIt) {
  World world;
  AudioSource& sting = sourceIn(world, 1.0);
  sting.ignoresPause = true;
  AudioSource& other = sourceIn(world, 1.0);
  world.step(kFrame);
  world.audio().setPaused(true);
  sting.play();
  other.play();
  world.runFor(0.9, kFrame);
  EXPECT_TRUE(sting.isPlaying());
  // 1.1 s have now passed since play() with the pause still on, more than the 1 s clip.
  world.runFor(0.2, kFrame);
  EXPECT_FALSE(sting.isPlaying()) << "the sting waited for a resume that is not coming";
  EXPECT_TRUE(other.isPlaying()) << "the paused sound ran on";
}

TEST(AudioCategories, EachCategorySilencesOnlyItsOwnSources) {
  World world;
  auto backend = std::make_unique<CategoryLog>();
  // Taken before the move below empties the pointer; it stays good while the audio model keeps
  // this backend.
  CategoryLog& log = *backend;
  world.audio().setBackend(std::move(backend));
  ASSERT_EQ(log.changes.size(), 2U) << "a new backend hears both categories' volumes";

  AudioSource& music = sourceIn(world, 1.0, AudioCategory::Music);
  AudioSource& effect = sourceIn(world, 1.0);
  music.setVolume(0.25F);
  effect.setVolume(0.5F);

  struct Case {
    const char* what;
    float effects, musicVolume, global;
    float heardMusic, heardEffect;
  };
  // The heard volume is the source's own times its category's times the global one: music at 0.25
  // * 1 * 0.5 gives 0.125. Category values are first brought into 0 to 1, so 7 counts as 1 and -2
  // as 0.
  const Case cases[] = {
      {"all on", 1.0F, 1.0F, 1.0F, 0.25F, 0.5F},
      {"sound switch off", 0.0F, 1.0F, 1.0F, 0.25F, 0.0F},
      {"music switch off", 1.0F, 0.0F, 1.0F, 0.0F, 0.5F},
      {"global volume halves both", 1.0F, 1.0F, 0.5F, 0.125F, 0.25F},
      {"out of range clamps", 7.0F, -2.0F, 1.0F, 0.0F, 0.5F},
      {"NaN silences", std::nanf(""), 1.0F, 1.0F, 0.25F, 0.0F},
  };
  for (const Case& c : cases) {
    world.audio().setCategoryVolume(AudioCategory::Effects, c.effects);
    world.audio().setCategoryVolume(AudioCategory::Music, c.musicVolume);
    world.audio().setVolume(c.global);
    EXPECT_FLOAT_EQ(music.heardVolume(), c.heardMusic) << c.what;
    EXPECT_FLOAT_EQ(effect.heardVolume(), c.heardEffect) << c.what;
    EXPECT_FLOAT_EQ(music.volume(), 0.25F) << c.what << ": the source keeps its own volume";
  }
  ASSERT_FALSE(log.changes.empty());
  // The loop sets Music after Effects, so the last report is the music volume of the last row,
  // back at 1 after the clamped 0 of the row before.
  EXPECT_EQ(log.changes.back().category, AudioCategory::Music);
  EXPECT_FLOAT_EQ(log.changes.back().volume, 1.0F);
}

}  // namespace
}  // namespace gallop
