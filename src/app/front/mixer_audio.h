#pragma once
// The audio backend of the window: SDL2_mixer. Without an audio device it says so in one line
// on the console and stays silent; the game runs the same.
//
// Each clip is converted to the device's format the first time it plays and kept. Every
// playing source has a mixer channel of its own; music sources play on channels kept for
// music alone, so effects never take them. The global pause pauses every channel but those of
// sources that ignore it (the app in the background pauses all of them), and what
// a channel plays at is the source's volume × its category's × the player's volume of that
// category × the global volume.
#include <memory>

#include "platform/audio.h"

namespace gallop {

class Log;

std::unique_ptr<AudioBackend> makeMixerAudioBackend(Log& log);
// The app went to the background (true) or came back: every channel pauses or resumes.
void setMixerBackground(AudioBackend& backend, bool background);

// The player's own volume of a category (0…1), from the options screen: it scales what the
// game's switches let through and is kept apart from them.
void setMixerPlayerVolume(AudioBackend& backend, AudioCategory category, float volume);

// What the mixer is doing, for tests and the inspector. A backend that is not the mixer's,
// or the silent one, reads as no device.
struct MixerState {
  bool device = false;     // an audio device is open
  int clipsConverted = 0;  // clips converted to the device format so far
  int plays = 0;           // sources started
  int channels = 0;        // mixer channels allocated
  int playing = 0;         // channels sounding now (not paused, not finished)
  int paused = 0;          // channels held by a pause
};
MixerState mixerState(AudioBackend& backend);
// The mixer channel `source` plays on, or -1.
int mixerChannelOf(AudioBackend& backend, const AudioSource& source);
// Channels kept for music: 0 … kMusicChannels-1.
inline constexpr int kMusicChannels = 2;

}  // namespace gallop
