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

// What the device side sees. Sources call it; the global state is passed along.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void play(const AudioSource& source) = 0;
  virtual void stop(const AudioSource& source) = 0;
  virtual void volumeChanged(const AudioSource& /*source*/) {}
  virtual void globalChanged(bool /*paused*/, float /*volume*/) {}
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
  Audio();
  void setBackend(std::unique_ptr<AudioBackend> backend);
  AudioBackend& backend() { return *backend_; }

  bool paused() const { return paused_; }
  void setPaused(bool paused);
  float volume() const { return volume_; }
  void setVolume(float volume);

 private:
  std::unique_ptr<AudioBackend> backend_;
  bool paused_ = false;
  float volume_ = 1.0F;
};

class AudioSource : public Component {
 public:
  std::shared_ptr<const AudioClip> clip;
  bool loop = false;
  bool playOnAwake = false;

  float volume() const { return volume_; }
  void setVolume(float v);
  void play();
  void stop();
  // Playing and not past the clip's end (looping sources play until stopped). Time runs in
  // unscaled seconds while the global pause is off.
  bool isPlaying() const;
  int playCount() const { return playCount_; }

  void awake() override;
  void onDestroy() override;

 private:
  float volume_ = 1.0F;
  bool playing_ = false;
  double startedAt_ = 0.0;
  int playCount_ = 0;
};

}  // namespace gallop
