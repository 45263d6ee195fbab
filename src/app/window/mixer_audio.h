#pragma once
// The audio backend of the window: SDL2_mixer. Without an audio device it logs one line and
// stays silent; the game runs the same.
#include <memory>

#include "platform/audio.h"

namespace gallop {

class Log;

std::unique_ptr<AudioBackend> makeMixerAudioBackend(Log& log);
// The app went to the background (true) or came back: every channel pauses or resumes.
void setMixerBackground(AudioBackend& backend, bool background);

}  // namespace gallop
