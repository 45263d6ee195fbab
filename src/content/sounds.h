#pragma once
// Generated sound clips: the race and menu music, and the effects.
#include <memory>

#include "platform/audio.h"

namespace gallop {

std::shared_ptr<const AudioClip> raceMusicClip();
std::shared_ptr<const AudioClip> menuMusicClip();
std::shared_ptr<const AudioClip> hurdleKnockClip();
std::shared_ptr<const AudioClip> pickupChimeClip();
std::shared_ptr<const AudioClip> clickClip();

}  // namespace gallop
