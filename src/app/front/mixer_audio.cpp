/*
 * Turns the game's sound requests into SDL_mixer calls. A play request converts its clip if
 * needed, takes a mixer channel and records the source in two tables, one by channel and one by
 * source, through which later stop and volume requests find their way. The volumes and the two
 * reasons for silence, game pause and background, are kept here and applied again when one
 * changes. The device must be open before a sound plays; if opening fails, a backend that does
 * nothing takes its place. The free functions at the end reach the mixer through a dynamic cast.
 */
#include "app/front/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/audio_limiter.h"
#include "platform/log.h"

namespace gallop {

namespace {

constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;
constexpr int kChunkFrames = 1024;  // about 23 ms of latency at 44.1 kHz
constexpr int kFirstChannels = 24;
constexpr int kMostChannels = 256;

// Does nothing: the game without an audio device.
class SilentAudioBackend final : public AudioBackend {
 public:
  void play(const AudioSource& /*source*/) override {}
  void stop(const AudioSource& /*source*/) override {}
};

class MixerAudioBackend final : public AudioBackend {
 public:
  explicit MixerAudioBackend(Log& log) : log_(log) {}
  ~MixerAudioBackend() override;

  // Opens the device; false (and nothing left open) when there is none.
  bool open(std::string& error);

  void play(const AudioSource& source) override;
  void stop(const AudioSource& source) override;
  void volumeChanged(const AudioSource& source) override;
  void globalChanged(bool paused, float volume) override;
  void categoryChanged(AudioCategory category, float volume) override;
  void sourceGone(const AudioSource& source) override;

  void setBackground(bool background);
  void setPlayerVolume(AudioCategory category, float volume);
  MixerState state() const;
  int channelOf(const AudioSource& source) const;

 private:
  // The chunk points into pcm instead of copying it, so the buffer must outlive the chunk and must
  // not be resized once the chunk is made.
  struct Converted {
    std::shared_ptr<const AudioClip> clip;  // kept so its address is never another clip's
    std::vector<Uint8> pcm;                 // in the device's format
    Mix_Chunk* chunk = nullptr;
  };
  struct Channel {
    const AudioSource* source = nullptr;
    float volume = 1.0F;  // the source's own
    AudioCategory category = AudioCategory::Effects;
    bool ignoresPause = false;
  };

  Mix_Chunk* chunkFor(const std::shared_ptr<const AudioClip>& clip);
  int freeChannel(AudioCategory category);
  void release(int channel);
  void applyVolume(int channel);
  void applyPause();
  // The channel is to be silent now: the app is away, or the game paused and it minds that.
  bool held(const Channel& c) const { return background_ || (paused_ && !c.ignoresPause); }
  // Has to agree with the test in open that installs the limiter: headroom without the limiter
  // would only make everything quieter.
  bool limited() const { return format_ == AUDIO_S16SYS && deviceChannels_ == kDeviceChannels; }

  Log& log_;
  bool opened_ = false;
  int rate_ = kDeviceRate;
  Uint16 format_ = AUDIO_S16SYS;
  int deviceChannels_ = kDeviceChannels;
  // Keyed by address and not trimmed while the backend lives: a clip is converted once and holds
  // its memory until the end.
  std::map<const AudioClip*, Converted> clips_;
  // Indexed by mixer channel number, so its length must follow what Mix_AllocateChannels returns.
  std::vector<Channel> channels_;
  // A sound that ends by itself leaves its entry here until its source plays again, stops or goes,
  // or the channel is reused. An entry alone does not mean the source is sounding.
  std::map<const AudioSource*, int> playing_;
  bool paused_ = false;
  bool background_ = false;
  float volume_ = 1.0F;
  // A category added later needs its own 1.0F here and below, or it starts at 0 and is silent.
  float categories_[kAudioCategoryCount] = {1.0F, 1.0F};
  float players_[kAudioCategoryCount] = {1.0F, 1.0F};  // the options screen's volumes
  int plays_ = 0;
  MasterLimiter limiter_;  // touched only by the audio thread once the device runs
};

// SDL_mixer's last step on the mixed stream, on its audio thread.
void limitMix(void* limiter, Uint8* stream, int len) {
  // One frame is a 16-bit sample for each of two channels, 4 bytes, so a 4096-byte stream is 1024
  // frames.
  constexpr int kFrameBytes = kDeviceChannels * static_cast<int>(sizeof(std::int16_t));
  static_cast<MasterLimiter*>(limiter)->process(reinterpret_cast<std::int16_t*>(stream),
                                               static_cast<std::size_t>(len / kFrameBytes), kDeviceChannels);
}

// The order matters: the audio thread must let go of limiter_ and of the chunks before either is
// destroyed, and the chunks go before the pcm buffers they point into. A backend that never opened
// has nothing to undo.
MixerAudioBackend::~MixerAudioBackend() {
  if (!opened_) return;
  Mix_SetPostMix(nullptr, nullptr);
  Mix_HaltChannel(-1);
  for (auto& [key, c] : clips_) Mix_FreeChunk(c.chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerAudioBackend::open(std::string& error) {
  // SDL counts subsystem starts, so each failure below gives this one back. opened_ stays false
  // until the end, which keeps the destructor from closing things twice.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  if (Mix_OpenAudio(kDeviceRate, AUDIO_S16SYS, kDeviceChannels, kChunkFrames) != 0) {
    error = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  int channels = 0;
  // The device may run at another rate or channel count than the one asked for; clips are
  // converted to what is read here.
  if (Mix_QuerySpec(&rate_, &format_, &channels) == 0) {
    error = Mix_GetError();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  deviceChannels_ = channels;
  opened_ = true;
  // The master bus: headroom in the channels' volumes, brought back and held under full
  // scale here. Only the format it was asked for is limited; another device format plays
  // as mixed.
  if (format_ == AUDIO_S16SYS && channels == kDeviceChannels) {
    // Built before the hook is installed, because the audio thread may call limitMix right after.
    limiter_ = MasterLimiter(rate_);
    Mix_SetPostMix(limitMix, &limiter_);
  }
  channels_.resize(static_cast<std::size_t>(Mix_AllocateChannels(kFirstChannels)));
  Mix_ReserveChannels(kMusicChannels);
  return true;
}

// Returns null when there is nothing to play: no samples, no usable rate, or a failed conversion
// or load. Failures are not stored, so the clip's next play tries again.
Mix_Chunk* MixerAudioBackend::chunkFor(const std::shared_ptr<const AudioClip>& clip) {
  auto it = clips_.find(clip.get());
  if (it != clips_.end()) return it->second.chunk;
  if (clip->samples.empty() || clip->sampleRate <= 0) return nullptr;

  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip->sampleRate, format_, static_cast<Uint8>(deviceChannels_),
                        rate_) < 0) {
    log_.errorOnce("audio: clip '" + clip->name + "' cannot be converted: " + SDL_GetError());
    return nullptr;
  }
  Converted c;
  c.clip = clip;
  const auto bytes = clip->samples.size() * sizeof(std::int16_t);
  cvt.len = static_cast<int>(bytes);
  // SDL converts in place, so the buffer needs room for the largest size on the way. Mono at 22050
  // Hz going to 16-bit stereo at 44100 Hz grows fourfold: 1000 samples are 2000 bytes in and about
  // 8000 out.
  c.pcm.resize(bytes * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
  std::memcpy(c.pcm.data(), clip->samples.data(), bytes);
  cvt.buf = c.pcm.data();
  if (cvt.needed != 0) {
    if (SDL_ConvertAudio(&cvt) != 0) {
      log_.errorOnce("audio: clip '" + clip->name + "' cannot be converted: " + SDL_GetError());
      return nullptr;
    }
    // Cut to the converted length before the chunk takes the size, or leftover bytes would play as
    // a tail.
    c.pcm.resize(static_cast<std::size_t>(cvt.len_cvt));
  }
  c.chunk = Mix_QuickLoad_RAW(c.pcm.data(), static_cast<Uint32>(c.pcm.size()));
  if (!c.chunk) {
    log_.errorOnce("audio: clip '" + clip->name + "' cannot be loaded: " + Mix_GetError());
    return nullptr;
  }
  Mix_Chunk* chunk = c.chunk;
  // Moving the vector hands over its heap block, so the address inside the chunk stays valid.
  clips_.emplace(clip.get(), std::move(c));
  return chunk;
}

// Returns a channel the caller may take over, or -1 when none is free and the mixer cannot grow.
// Effects start their search above the music channels, and grow the mixer rather than borrow an
// idle one of those.
int MixerAudioBackend::freeChannel(AudioCategory category) {
  const auto isFree = [&](int ch) {
    const Channel& c = channels_[static_cast<std::size_t>(ch)];
    // SDL_mixer counts a paused channel as playing, so sounds held by a pause are not taken over.
    return c.source == nullptr || Mix_Playing(ch) == 0;
  };
  const int total = static_cast<int>(channels_.size());
  // Music keeps its own channels; when more music plays at once than they hold, it shares.
  if (category == AudioCategory::Music) {
    for (int ch = 0; ch < std::min(kMusicChannels, total); ++ch) {
      if (isFree(ch)) return ch;
    }
  }
  for (int ch = kMusicChannels; ch < total; ++ch) {
    if (isFree(ch)) return ch;
  }
  if (total >= kMostChannels) return -1;
  // Doubles up to the limit: 24, 48, 96, 192, 256. The first new channel has the old total as its
  // number.
  const int grown = Mix_AllocateChannels(std::min(total * 2, kMostChannels));
  channels_.resize(static_cast<std::size_t>(grown));
  return grown > total ? total : -1;
}

// Clears the bookkeeping only; a channel still sounding must be halted by the caller first. The
// source's entry goes only if it names this channel.
void MixerAudioBackend::release(int channel) {
  Channel& c = channels_[static_cast<std::size_t>(channel)];
  if (c.source) {
    auto it = playing_.find(c.source);
    if (it != playing_.end() && it->second == channel) playing_.erase(it);
  }
  c = Channel{};
}

void MixerAudioBackend::applyVolume(int channel) {
  const Channel& c = channels_[static_cast<std::size_t>(channel)];
  const int category = static_cast<int>(c.category);
  // For example 0.5 × 1 × 0.8 × 1 gives 0.4, which without headroom is 51 of SDL_mixer's 128
  // steps. The clamp comes before the headroom, so a product above 1 cannot eat into it.
  const float heard = c.volume * categories_[category] * players_[category] * volume_;
  const float headroom = limited() ? MasterLimiter::kHeadroom : 1.0F;
  Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(heard, 0.0F, 1.0F) * headroom * MIX_MAX_VOLUME)));
}

// Decides afresh for each channel, so the two reasons for silence can overlap: coming back from
// the background during a game pause resumes only the sources that ignore the pause.
void MixerAudioBackend::applyPause() {
  for (int ch = 0; ch < static_cast<int>(channels_.size()); ++ch) {
    if (held(channels_[static_cast<std::size_t>(ch)])) {
      Mix_Pause(ch);
    } else {
      Mix_Resume(ch);
    }
  }
}

void MixerAudioBackend::play(const AudioSource& source) {
  // Playing again restarts: the source's earlier sound stops.
  if (auto it = playing_.find(&source); it != playing_.end()) {
    const int ch = it->second;
    Mix_HaltChannel(ch);
    release(ch);
  }
  if (!source.clip) return;
  Mix_Chunk* chunk = chunkFor(source.clip);
  if (!chunk) return;
  const int ch = freeChannel(source.category);
  if (ch < 0) {
    log_.errorOnce("audio: every mixer channel is busy; a sound is dropped");
    return;
  }
  // A finished sound may still be recorded on this channel; its entry must go before the new
  // source is written, or the old source could later stop the new sound.
  release(ch);
  Channel& c = channels_[static_cast<std::size_t>(ch)];
  c.source = &source;
  c.volume = source.volume();
  c.category = source.category;
  c.ignoresPause = source.ignoresPause;
  playing_[&source] = ch;
  ++plays_;
  // Started silent and paused at once while the game's pause is on, so not a sample leaks
  // out before the pause takes it; it sounds from its start when the pause ends.
  const bool silent = held(c);
  if (silent) Mix_Volume(ch, 0);
  if (Mix_PlayChannel(ch, chunk, source.loop ? -1 : 0) < 0) {
    log_.errorOnce(std::string("audio: a sound cannot be played: ") + Mix_GetError());
    release(ch);
    return;
  }
  // Pausing has to follow the start, since playing clears a channel's pause. The real volume is
  // then set while nothing is heard.
  if (silent) Mix_Pause(ch);
  applyVolume(ch);
}

void MixerAudioBackend::stop(const AudioSource& source) {
  auto it = playing_.find(&source);
  if (it == playing_.end()) return;
  const int ch = it->second;
  Mix_HaltChannel(ch);
  release(ch);
}

// The tables hold the source's bare address, so it must be dropped here before another source can
// be created at the same one.
void MixerAudioBackend::sourceGone(const AudioSource& source) { stop(source); }

void MixerAudioBackend::volumeChanged(const AudioSource& source) {
  auto it = playing_.find(&source);
  if (it == playing_.end()) return;
  channels_[static_cast<std::size_t>(it->second)].volume = source.volume();
  applyVolume(it->second);
}

// New sounds read both values in play, so only channels in use need updating. paused_ is set
// before applyPause, which reads it through held.
void MixerAudioBackend::globalChanged(bool paused, float volume) {
  const bool volumeMoved = volume != volume_;
  volume_ = volume;
  if (volumeMoved) {
    for (const auto& [source, ch] : playing_) applyVolume(ch);
  }
  if (paused != paused_) {
    paused_ = paused;
    applyPause();
  }
}

void MixerAudioBackend::categoryChanged(AudioCategory category, float volume) {
  const int c = static_cast<int>(category);
  if (c < 0 || c >= kAudioCategoryCount) return;
  categories_[c] = volume;
  for (const auto& [source, ch] : playing_) {
    if (channels_[static_cast<std::size_t>(ch)].category == category) applyVolume(ch);
  }
}

void MixerAudioBackend::setPlayerVolume(AudioCategory category, float volume) {
  const int c = static_cast<int>(category);
  if (c < 0 || c >= kAudioCategoryCount) return;
  // std::clamp lets NaN through, so a value that is not finite becomes full volume; 1.7 becomes 1
  // and -0.2 becomes 0.
  players_[c] = std::isfinite(volume) ? std::clamp(volume, 0.0F, 1.0F) : 1.0F;
  for (const auto& [source, ch] : playing_) {
    if (channels_[static_cast<std::size_t>(ch)].category == category) applyVolume(ch);
  }
}

void MixerAudioBackend::setBackground(bool background) {
  if (background == background_) return;
  background_ = background;
  applyPause();
}

MixerState MixerAudioBackend::state() const {
  MixerState s;
  s.device = opened_;
  s.clipsConverted = static_cast<int>(clips_.size());
  s.plays = plays_;
  s.channels = static_cast<int>(channels_.size());
  for (int ch = 0; ch < s.channels; ++ch) {
    // Finished channels are skipped first; the rest count as either paused or playing, never both.
    if (Mix_Playing(ch) == 0) continue;
    if (Mix_Paused(ch) != 0) {
      ++s.paused;
    } else {
      ++s.playing;
    }
  }
  return s;
}

int MixerAudioBackend::channelOf(const AudioSource& source) const {
  auto it = playing_.find(&source);
  // The entry may belong to a sound that has already ended, so the mixer is asked too.
  if (it == playing_.end() || Mix_Playing(it->second) == 0) return -1;
  return it->second;
}

}  // namespace

std::unique_ptr<AudioBackend> makeMixerAudioBackend(Log& log) {
  auto mixer = std::make_unique<MixerAudioBackend>(log);
  std::string error;
  if (!mixer->open(error)) {
    // The machine's doing, not the game's: said on the console, kept out of the game's log
    // so a run without sound plays and records exactly as one with it.
    std::cerr << "gallop: no sound device (" << error << "); the game runs silent\n";
    return std::make_unique<SilentAudioBackend>();
  }
  return mixer;
}

void setMixerBackground(AudioBackend& backend, bool background) {
  // The silent backend fails the cast and the call does nothing, so callers need not know which
  // backend they hold.
  if (auto* mixer = dynamic_cast<MixerAudioBackend*>(&backend)) mixer->setBackground(background);
}

void setMixerPlayerVolume(AudioBackend& backend, AudioCategory category, float volume) {
  if (auto* mixer = dynamic_cast<MixerAudioBackend*>(&backend)) mixer->setPlayerVolume(category, volume);
}

MixerState mixerState(AudioBackend& backend) {
  auto* mixer = dynamic_cast<MixerAudioBackend*>(&backend);
  return mixer ? mixer->state() : MixerState{};
}

int mixerChannelOf(AudioBackend& backend, const AudioSource& source) {
  auto* mixer = dynamic_cast<MixerAudioBackend*>(&backend);
  return mixer ? mixer->channelOf(source) : -1;
}

}  // namespace gallop
