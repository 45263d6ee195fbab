/*
 * Watches the race each frame and turns changes of state into sounds: the player's horse taking
 * off, and the complete or fail panel going live. Each cue compares this frame's state with the
 * last one's, so a condition that holds sounds once. A result also sets deadlines in unscaled
 * time, which later updates check to ring the coins and fade in the music. CoinSound works apart
 * from this, watching a balance label's text.
 */
#include "content/race_sounds.h"

#include <algorithm>

#include "content/sounds.h"
#include "horse/horse_controller.h"
#include "menu/menu_manager.h"
#include "platform/audio.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/race_controller.h"

namespace gallop {

namespace {
bool shown(const SceneObject* o) { return o && o->live(); }
}  // namespace

HorseController* RaceSounds::player() {
  // The cached horse serves only while its handle resolves and it stays PlayerControlled;
  // otherwise the list is searched again.
  if (HorseController* h = player_.get(); h && h->PlayerControlled) return h;
  player_.reset();
  // The horses as the scene has them, searched again only when it changed.
  if (!horsesAt_ || *horsesAt_ != world().hierarchyRevision()) {
    horses_.clear();
    for (HorseController* h : world().findObjectsOfType<HorseController>(false)) horses_.emplace_back(h);
    horsesAt_ = world().hierarchyRevision();
  }
  // The flag is read afresh here, since control can pass between horses without the list being
  // rebuilt.
  for (const Handle<HorseController>& h : horses_) {
    if (h && h->PlayerControlled) {
      player_ = h;
      return h.get();
    }
  }
  return nullptr;
}

void RaceSounds::update() {
  // Taking off: the jump's first frame.
  const HorseController* horse = player();
  const bool jumping = horse && horse->isJumping(1.0F, true);
  if (jumping && !wasJumping_ && jump) jump->play();
  wasJumping_ = jumping;

  const GController* gc = GController::gc.get();
  const bool won = gc && shown(gc->completePanel);
  const bool lost = gc && shown(gc->failPanel);
  const double now = time().unscaledTime();
  if (won && !wasWon_) {
    if (win) win->play();
    coinAt_ = now + kCoinDelay;
  }
  if (lost && !wasLost_ && fail) fail->play();
  if ((won && !wasWon_) || (lost && !wasLost_)) musicAt_ = now + kResultsMusicDelay;
  wasWon_ = won;
  wasLost_ = lost;
  if (coinAt_ >= 0.0 && now >= coinAt_) {
    // Disarmed first, so the coins ring once per win.
    coinAt_ = -1.0;
    if (coin) coin->play();
  }
  if (resultsMusic && musicAt_ >= 0.0 && now >= musicAt_) {
    if (!musicStarted_) {
      musicStarted_ = true;
      resultsMusic->setVolume(0.0F);
      resultsMusic->play();
    }
    // With a result at 10.0 the music starts at 12.5; at 14.0 the share is 0.5 and the volume 0.3,
    // and from 15.5 it holds 0.6.
    const double share = std::min((now - musicAt_) / kResultsMusicRise, 1.0);
    resultsMusic->setVolume(kResultsMusicVolume * static_cast<float>(share));
    if (share >= 1.0) musicAt_ = -1.0;
  }
}

RaceSounds& addRaceSounds(SceneObject& parent) {
  auto source = [&parent](const char* name, std::shared_ptr<const AudioClip> clip, bool ignoresPause) {
    AudioSource& s = parent.createChild(name).add<AudioSource>();
    s.clip = std::move(clip);
    s.ignoresPause = ignoresPause;
    return &s;
  };
  RaceSounds& sounds = parent.add<RaceSounds>();
  sounds.jump = source("JumpSound", jumpSoundClip(), false);
  sounds.win = source("WinSting", winStingClip(), true);
  sounds.fail = source("FailSting", failStingClip(), true);
  sounds.coin = source("CoinSound", coinClip(), true);
  sounds.resultsMusic = source("ResultsMusic", menuMusicClip(), true);
  sounds.resultsMusic->category = AudioCategory::Music;
  sounds.resultsMusic->loop = true;
  return sounds;
}

void CoinSound::update() {
  const Text* shown = balance;
  if (!shown && MenuManager::mManager) shown = MenuManager::mManager->cointext;
  if (!shown) return;
  // The first text found is only a baseline and stays silent; after that a rise or a fall rings
  // alike.
  if (seen_ && shown->text != last_ && coin) coin->play();
  seen_ = true;
  last_ = shown->text;
}

}  // namespace gallop
