#pragma once
// Audio model: generated PCM clips, sources on scene objects, and the global pause and
// volume. The backend is the recording one in headless runs and tests, SDL2_mixer in the window.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"

namespace gallop {

struct AudioClip {
  std::string name;
  int sampleRate = 22050;
  std::vector<std::int16_t> samples;  // mono
  double seconds() const {
    return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
  }
};

class AudioSource;
class Time;

// What a source is heard as. Each category has its own volume, so the music switch and the
// sound switch each silence only their own kind.
enum class AudioCategory { Effects, Music };
inline constexpr int kAudioCategoryCount = 2;
const char* categoryName(AudioCategory category);

// What the device side sees. Sources call it; the global state is passed along.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void play(const AudioSource& source) = 0;
  virtual void stop(const AudioSource& source) = 0;
  virtual void volumeChanged(const AudioSource& /*source*/) {}
  virtual void globalChanged(bool /*paused*/, float /*volume*/) {}
  virtual void categoryChanged(AudioCategory /*category*/, float /*volume*/) {}
  virtual void sourceGone(const AudioSource& /*source*/) {}
};

// Records what would be heard; used headless and in tests.
class RecordingAudioBackend final : public AudioBackend {
 public:
  struct Event {
    std::string kind;  // "play" or "stop"
    std::string clip;
    float volume;
    bool globalPaused;
    AudioCategory category = AudioCategory::Effects;
  };
  void play(const AudioSource& source) override;
  void stop(const AudioSource& source) override;
  void globalChanged(bool paused, float /*volume*/) override { paused_ = paused; }
  const std::vector<Event>& events() const { return events_; }

 private:
  std::vector<Event> events_;
  bool paused_ = false;
};

class Audio {
 public:
  // Playback time follows `time`'s unscaled clock.
  explicit Audio(const Time& time);
  void setBackend(std::unique_ptr<AudioBackend> backend);
  AudioBackend& backend() { return *backend_; }

  bool paused() const { return paused_; }
  void setPaused(bool paused);
  float volume() const { return volume_; }
  void setVolume(float volume);
  float categoryVolume(AudioCategory category) const;
  void setCategoryVolume(AudioCategory category, float volume);

  // Unscaled seconds during which the global pause was off: what has been heard. A paused
  // sound does not run on to its end unheard.
  double playbackTime() const;

 private:
  const Time& time_;
  std::unique_ptr<AudioBackend> backend_;
  bool paused_ = false;
  float volume_ = 1.0F;
  float categories_[kAudioCategoryCount] = {1.0F, 1.0F};
  double pausedTotal_ = 0.0;  // unscaled seconds spent paused, before the current pause
  double pausedAt_ = 0.0;     // playback time when the current pause began
};

class AudioSource : public Component {
 public:
  std::shared_ptr<const AudioClip> clip;
  AudioCategory category = AudioCategory::Effects;
  bool loop = false;
  bool playOnAwake = false;
  // Plays on through the global pause (a race's result sting, heard over the frozen race).
  // The app going to the background still silences it.
  bool ignoresPause = false;

  // The source's own volume, 0…1, as the game sets it.
  float volume() const { return volume_; }
  void setVolume(float v);
  // What reaches the speaker: own × category × global volume.
  float heardVolume() const;
  void play();
  void stop();
  // Playing and not past the clip's end (looping sources play until stopped). Time runs in
  // unscaled seconds while the global pause is off (Audio::playbackTime), or all along for
  // a source that ignores the pause.
  bool isPlaying() const;
  int playCount() const { return playCount_; }

  void awake() override;
  void onDestroy() override;

 private:
  double clock() const;  // the time its playback follows
  float volume_ = 1.0F;
  bool playing_ = false;
  double startedAt_ = 0.0;
  int playCount_ = 0;
};

}  // namespace gallop
