#include "app/window/mixer_audio.h"

namespace gallop {

std::unique_ptr<AudioBackend> makeMixerAudioBackend(Log& /*log*/) { return std::make_unique<RecordingAudioBackend>(); }
void setMixerBackground(AudioBackend& /*backend*/, bool /*background*/) {}

}  // namespace gallop
