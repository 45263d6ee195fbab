#pragma once
// Generated sound clips: the race and menu music, and the effects. Each clip is synthesized
// once, on first use, and shared from then on (the mixer caches its converted copy by clip).
#include <memory>

#include "platform/audio.h"

namespace gallop {

// Music: loops that join seamlessly (the end's reverb tail is already in the start).
std::shared_ptr<const AudioClip> raceMusicClip();
std::shared_ptr<const AudioClip> menuMusicClip();

// Effects.
std::shared_ptr<const AudioClip> hurdleKnockClip();
std::shared_ptr<const AudioClip> pickupChimeClip();
std::shared_ptr<const AudioClip> clickClip();
std::shared_ptr<const AudioClip> jumpSoundClip();
std::shared_ptr<const AudioClip> coinClip();
std::shared_ptr<const AudioClip> winStingClip();
std::shared_ptr<const AudioClip> failStingClip();

// One hoof striking the track. Variants 0…kHoofstepVariants-1 differ a little in pitch and
// grit so a gallop does not sound like one sample repeated; any other index wraps round.
inline constexpr int kHoofstepVariants = 4;
std::shared_ptr<const AudioClip> hoofstepClip(int variant = 0);

}  // namespace gallop
