#include "platform/audio.h"

#include <algorithm>

#include "platform/world.h"

namespace gallop {

void RecordingAudioBackend::play(const AudioSource& source) {
  events_.push_back({"play", source.clip ? source.clip->name : "", source.volume(), paused_});
}

void RecordingAudioBackend::stop(const AudioSource& source) {
  events_.push_back({"stop", source.clip ? source.clip->name : "", source.volume(), paused_});
}

Audio::Audio() : backend_(std::make_unique<RecordingAudioBackend>()) {}

void Audio::setBackend(std::unique_ptr<AudioBackend> backend) {
  if (backend) backend_ = std::move(backend);
  backend_->globalChanged(paused_, volume_);
}

void Audio::setPaused(bool paused) {
  paused_ = paused;
  backend_->globalChanged(paused_, volume_);
}

void Audio::setVolume(float volume) {
  volume_ = std::clamp(volume, 0.0F, 1.0F);
  backend_->globalChanged(paused_, volume_);
}

void AudioSource::setVolume(float v) {
  volume_ = std::clamp(v, 0.0F, 1.0F);
  world().audio().backend().volumeChanged(*this);
}

void AudioSource::play() {
  playing_ = true;
  startedAt_ = world().time().unscaledTime();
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
  return object().world().time().unscaledTime() - startedAt_ < clip->seconds();
}

void AudioSource::awake() {
  if (playOnAwake) play();
}

void AudioSource::onDestroy() {
  if (playing_) world().audio().backend().sourceGone(*this);
}

}  // namespace gallop
