/*
 * Holds the global pause and volumes, plays sources against them, and reports changes to a
 * replaceable backend. A source keeps only a playing flag and its start time; whether its clip has
 * run out is worked out on demand from the clock. That clock stands still during the global pause
 * unless the source ignores it.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/time.h"
#include "platform/world.h"

namespace gallop {

const char* categoryName(AudioCategory category) {
  return category == AudioCategory::Music ? "music" : "effects";
}

void RecordingAudioBackend::play(const AudioSource& source) {
  events_.push_back({"play", source.clip ? source.clip->name : "", source.volume(), paused_, source.category});
}

void RecordingAudioBackend::stop(const AudioSource& source) {
  events_.push_back({"stop", source.clip ? source.clip->name : "", source.volume(), paused_, source.category});
}

Audio::Audio(const Time& time) : time_(time), backend_(std::make_unique<RecordingAudioBackend>()) {}

// Passing null keeps the current backend. Either way the pause state and volumes are sent again,
// but sources already playing are not replayed.
void Audio::setBackend(std::unique_ptr<AudioBackend> backend) {
  if (backend) backend_ = std::move(backend);
  backend_->globalChanged(paused_, volume_);
  for (int c = 0; c < kAudioCategoryCount; ++c) backend_->categoryChanged(static_cast<AudioCategory>(c), categories_[c]);
}

// Pausing at unscaled 10 with no earlier pause freezes this at 10; resuming at 14 makes
// pausedTotal_ 4, so at unscaled 15 it reads 11.
double Audio::playbackTime() const { return paused_ ? pausedAt_ : time_.unscaledTime() - pausedTotal_; }

void Audio::setPaused(bool paused) {
  if (paused != paused_) {
    if (paused) {
      // Must be read before paused_ flips, since playbackTime() branches on that flag.
      pausedAt_ = playbackTime();
    } else {
      pausedTotal_ = time_.unscaledTime() - pausedAt_;
    }
    paused_ = paused;
  }
  backend_->globalChanged(paused_, volume_);
}

float Audio::categoryVolume(AudioCategory category) const {
  const int c = static_cast<int>(category);
  return c >= 0 && c < kAudioCategoryCount ? categories_[c] : 0.0F;
}

void Audio::setCategoryVolume(AudioCategory category, float volume) {
  const int c = static_cast<int>(category);
  if (c < 0 || c >= kAudioCategoryCount) return;
  categories_[c] = std::isnan(volume) ? 0.0F : std::clamp(volume, 0.0F, 1.0F);
  backend_->categoryChanged(category, categories_[c]);
}

void Audio::setVolume(float volume) {
  volume_ = std::isnan(volume) ? 0.0F : std::clamp(volume, 0.0F, 1.0F);
  backend_->globalChanged(paused_, volume_);
}

void AudioSource::setVolume(float v) {
  volume_ = std::isnan(v) ? 0.0F : std::clamp(v, 0.0F, 1.0F);
  world().audio().backend().volumeChanged(*this);
}

float AudioSource::heardVolume() const {
  const Audio& audio = object().world().audio();
  return volume_ * audio.categoryVolume(category) * audio.volume();
}

double AudioSource::clock() const {
  const Audio& audio = object().world().audio();
  return ignoresPause ? object().world().time().unscaledTime() : audio.playbackTime();
}

void AudioSource::play() {
  playing_ = true;
  startedAt_ = clock();
  ++playCount_;
  world().audio().backend().play(*this);
}

void AudioSource::stop() {
  if (!playing_) return;
  playing_ = false;
  world().audio().backend().stop(*this);
}

bool AudioSource::isPlaying() const {
  if (!playing_) return false;
  if (loop || !clip) return true;
  // Running out does not clear playing_, so a later stop() still reaches the backend.
  return clock() - startedAt_ < clip->seconds();
}

void AudioSource::awake() {
  if (playOnAwake) play();
}

void AudioSource::onDestroy() {
  if (playing_) world().audio().backend().sourceGone(*this);
}

}  // namespace gallop
