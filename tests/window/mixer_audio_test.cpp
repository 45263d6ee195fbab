// The mixer backend on SDL's silent "dummy" device: sources on channels of their own, volumes
// through the categories and the global volume, the pauses, and a race heard through it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/game_session.h"
#include "app/script.h"
#include "app/front/mixer_audio.h"
#include "app/desktop/window_runner.h"
#include "content/sounds.h"
#include "platform/audio_limiter.h"
#include "platform/world.h"
#include "window/window_support.h"

namespace gallop::test {
namespace {

std::shared_ptr<const AudioClip> tone(const char* name, double seconds) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->sampleRate = 22050;
  clip->samples.assign(static_cast<std::size_t>(seconds * clip->sampleRate), 1000);
  return clip;
}

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.audio().setBackend(makeMixerAudioBackend(world_.log()));
    if (!mixerState(backend()).device) GTEST_SKIP() << "no audio device, not even SDL's dummy one";
  }
  AudioBackend& backend() { return world_.audio().backend(); }
  AudioSource& source(const std::shared_ptr<const AudioClip>& clip, AudioCategory category = AudioCategory::Effects,
                      bool loop = false) {
    AudioSource& s = world_.createObject(clip->name).add<AudioSource>();
    s.clip = clip;
    s.category = category;
    s.loop = loop;
    return s;
  }
  int channel(const AudioSource& s) { return mixerChannelOf(backend(), s); }
  int volumeOf(const AudioSource& s) { return Mix_Volume(channel(s), -1); }

  World world_;
};

// Effects and music each get channels of their own; what a channel plays at follows the
// source, its category and the global volume.
TEST_F(MixerTest, SourcesPlayOnTheirOwnChannelsAtTheirHeardVolume) {
  AudioSource& music = source(tone("music", 5.0), AudioCategory::Music, true);
  AudioSource& knock = source(tone("knock", 5.0));
  AudioSource& chime = source(tone("chime", 5.0));
  for (AudioSource* s : {&music, &knock, &chime}) s->play();

  ASSERT_GE(channel(music), 0);
  EXPECT_LT(channel(music), kMusicChannels) << "music off its own channels";
  EXPECT_GE(channel(knock), kMusicChannels);
  EXPECT_GE(channel(chime), kMusicChannels);
  EXPECT_NE(channel(knock), channel(chime));

  struct Step {
    const char* what;
    std::function<void()> apply;
    int music, knock;  // mixer volumes, 0…128, before the headroom
  };
  const Step steps[] = {
      {"own volumes", [&] { music.setVolume(0.25F); knock.setVolume(0.5F); }, 32, 64},
      {"music switched off", [&] { world_.audio().setCategoryVolume(AudioCategory::Music, 0.0F); }, 0, 64},
      {"sound switched off", [&] { world_.audio().setVolume(0.0F); }, 0, 0},
      {"both back on", [&] {
         world_.audio().setVolume(1.0F);
         world_.audio().setCategoryVolume(AudioCategory::Music, 1.0F);
       }, 32, 64},
      {"effects at half", [&] { world_.audio().setCategoryVolume(AudioCategory::Effects, 0.5F); }, 32, 32},
      {"the player's music volume at half", [&] { setMixerPlayerVolume(backend(), AudioCategory::Music, 0.5F); },
       16, 32},
      {"the music switched off under it", [&] { world_.audio().setCategoryVolume(AudioCategory::Music, 0.0F); }, 0,
       32},
      {"and on again: the player's volume still holds", [&] {
         world_.audio().setCategoryVolume(AudioCategory::Music, 1.0F);
       }, 16, 32},
      {"the player's effects volume off", [&] { setMixerPlayerVolume(backend(), AudioCategory::Effects, 0.0F); }, 16,
       0},
  };
  // The channels are mixed with the master bus's headroom, which its limiter makes up.
  const auto mixed = [](int volume) {
    return static_cast<int>(std::lround(static_cast<float>(volume) * MasterLimiter::kHeadroom));
  };
  for (const Step& s : steps) {
    s.apply();
    EXPECT_EQ(volumeOf(music), mixed(s.music)) << s.what;
    EXPECT_EQ(volumeOf(knock), mixed(s.knock)) << s.what;
  }

  // Playing again restarts on one channel; stopping frees it; a destroyed source goes quiet.
  const int before = mixerState(backend()).playing;
  knock.play();
  EXPECT_EQ(mixerState(backend()).playing, before);
  knock.stop();
  EXPECT_EQ(channel(knock), -1);
  chime.object().destroy();
  world_.step(1.0 / 60.0);
  EXPECT_EQ(mixerState(backend()).playing, 1) << "only the music is left";
}

// Each clip is converted once however often it plays; a one-shot ends, a loop does not.
TEST_F(MixerTest, ClipsAreConvertedOnceAndLoopsKeepPlaying) {
  const auto shortClip = tone("blip", 0.05);
  AudioSource& once = source(shortClip);
  AudioSource& again = source(shortClip);
  AudioSource& loop = source(shortClip, AudioCategory::Effects, true);
  for (int i = 0; i < 3; ++i) {
    once.play();
    again.play();
  }
  loop.play();
  EXPECT_EQ(mixerState(backend()).clipsConverted, 1);
  EXPECT_EQ(mixerState(backend()).plays, 7);
  SDL_Delay(400);  // the dummy device plays in real time
  EXPECT_EQ(channel(once), -1) << "a one-shot played on past its end";
  EXPECT_GE(channel(loop), 0) << "the loop stopped";
}

// The game's pause and the app going to the background each hold every channel; a sound
// started while paused waits, silent, and plays from its start when the pause ends.
TEST_F(MixerTest, PausesHoldEveryChannel) {
  AudioSource& music = source(tone("music", 5.0), AudioCategory::Music, true);
  music.setVolume(0.5F);
  music.play();
  world_.audio().setPaused(true);
  AudioSource& late = source(tone("late", 5.0));
  late.play();
  EXPECT_EQ(mixerState(backend()).playing, 0);
  EXPECT_EQ(mixerState(backend()).paused, 2);
  EXPECT_EQ(volumeOf(late), std::lround(128 * MasterLimiter::kHeadroom)) << "the waiting sound keeps its volume for later";
  world_.audio().setPaused(false);
  EXPECT_EQ(mixerState(backend()).playing, 2);

  // A result sting plays on through the game's pause, but not while the app is away.
  AudioSource& sting = source(tone("sting", 5.0));
  sting.ignoresPause = true;
  world_.audio().setPaused(true);
  sting.play();
  EXPECT_EQ(mixerState(backend()).playing, 1);
  EXPECT_EQ(Mix_Paused(channel(sting)), 0);
  world_.audio().setPaused(false);
  sting.stop();

  setMixerBackground(backend(), true);
  EXPECT_EQ(mixerState(backend()).playing, 0);
  // The game's own pause going off does not bring sound back while the app is away.
  world_.audio().setPaused(true);
  world_.audio().setPaused(false);
  EXPECT_EQ(mixerState(backend()).playing, 0);
  setMixerBackground(backend(), false);
  EXPECT_EQ(mixerState(backend()).playing, 2);
}

// Without a sound device the game says so once, on the console, and runs silent.
TEST(MixerWithoutDevice, OneLineAndSilence) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  World world;
  ::testing::internal::CaptureStderr();
  world.audio().setBackend(makeMixerAudioBackend(world.log()));
  const std::string said = ::testing::internal::GetCapturedStderr();
  if (old) {
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
  EXPECT_FALSE(mixerState(world.audio().backend()).device);
  EXPECT_NE(said.find("no sound device"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_TRUE(world.log().texts().empty()) << "the game's own log changed";
  AudioSource& s = world.createObject("s").add<AudioSource>();
  s.clip = tone("t", 0.1);
  s.play();
  world.step(1.0 / 60.0);
  EXPECT_TRUE(s.isPlaying());
}

// A race in the window, heard through the mixer: its music on a music channel, its effects
// beside it, and all of it held by the pause the race's end turns on.
TEST(MixerRace, ARaceIsHeardThroughTheMixer) {
  WindowSession game;
  std::string error;
  ASSERT_TRUE(game.open(testWindow(320, 180), testSession(3), error)) << error;
  GameSession* session = &game.session();
  AudioBackend& mixer = session->world().audio().backend();
  if (!mixerState(mixer).device) GTEST_SKIP() << "no audio device, not even SDL's dummy one";
  const auto run = [&](const std::string& text) { return game.script(text); };
  // Heard, not looked at: the frames draw nothing.
  game.runner().setUndrawn(true);
  ASSERT_EQ(run("until-scene menu 30\nframes 5\n"), 0);
  EXPECT_GE(mixerState(mixer).playing, 1) << "the menu is silent";
  ASSERT_EQ(run("menu Start\nframes 3\nmenu SelectHorse\nframes 3\nlevel 2\nstart-level\nuntil-scene race 30\n"
                "autopilot nojump\nwait 12\n"),
            0);
  SceneObject* music = session->world().find("Sounds");
  ASSERT_TRUE(music);
  music = music->findPath("GameplayMusic");
  ASSERT_TRUE(music);
  const int ch = mixerChannelOf(mixer, *music->get<AudioSource>());
  EXPECT_GE(ch, 0) << "no race music";
  EXPECT_LT(ch, kMusicChannels);
  const MixerState racing = mixerState(mixer);
  EXPECT_GT(racing.plays, 2) << "no hurdle heard being knocked";
  EXPECT_LE(racing.clipsConverted, racing.plays);
  EXPECT_GT(racing.playing, 0);

  // The end: the race's sound is held by the pause, and its result sting plays over it.
  ASSERT_EQ(run("until-end 600\nframes 10\n"), 0);
  // A full-screen ad over the results sends the app to the background; its close brings it back.
  game.framesUntil([&] { return !session->world().appPaused(); }, 600);
  ASSERT_FALSE(session->world().appPaused());
  SceneObject* sounds = session->world().find("Sounds");
  const int musicChannel = mixerChannelOf(mixer, *sounds->findPath("GameplayMusic")->get<AudioSource>());
  ASSERT_GE(musicChannel, 0);
  EXPECT_NE(Mix_Paused(musicChannel), 0) << "the race music goes on past the race's end";
  int stings = 0;
  for (const char* name : {"WinSting", "FailSting"}) {
    const AudioSource& sting = *sounds->findPath(name)->get<AudioSource>();
    if (sting.playCount() == 0) continue;
    ++stings;
    // (On a busy machine it may have played to its end already: the device keeps real time.)
    const int ch = mixerChannelOf(mixer, sting);
    if (ch >= 0) {
      EXPECT_EQ(Mix_Paused(ch), 0) << name << " held by the pause it is meant to play over";
    }
  }
  EXPECT_EQ(stings, 1) << "the end of the race is not marked by its sting";
}

}  // namespace
}  // namespace gallop::test
