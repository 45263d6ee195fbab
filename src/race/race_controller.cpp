/*
 * Takes a race scene from its intro through the HUD and button commands to the standings tables.
 * start() dresses the scene at the intro time scale; gamestart() then swaps the intro objects for
 * the race camera and HUD and ends in Tutorial(), which either queues the first prompt or shows
 * the opponents. The world's time scale is the state shared by prompts, panels and commands, each
 * setting it outright. standings() joins the recorded finish order with projections for the field,
 * and fillTable() writes the stored result into the columns it is given. Unset scene references
 * are logged and skipped, so the race carries on without them.
 */
#include "race/race_controller.h"

#include <algorithm>
#include <cstdio>

#include "ads/ads_manager.h"
#include "menu/menu_manager.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/fades.h"
#include "race/progress.h"
#include "race/race_clock.h"
#include "race/race_format.h"
#include "track/finish_line.h"

namespace gallop {

// ---- start sequence -----------------------------------------------------------------------------

void GController::start() {
  world().audio().setPaused(false);

  // Alternate the two track looks from race to race; the first race after launch gets the
  // second pair.
  if (!racetrack) missing("racetrack");
  if (!sidetrack) missing("sidetrack");
  if (!changeenvironment) {
    if (racetrack) racetrack->setMaterial(racetrack2);
    if (sidetrack) sidetrack->setMaterial(sidetrack2);
    changeenvironment = true;
  } else {
    if (racetrack) racetrack->setMaterial(racetrack1);
    if (sidetrack) sidetrack->setMaterial(sidetrack1);
    changeenvironment = false;
  }

  hurdlesTouched = 0;
  hide(hud, "hud");
  hide(loadingPanel, "loadingPanel");
  time().setTimeScale(kIntroScale);
  gc = this;

  show(StartanimSand, "StartanimSand");
  hide(mainCam, "mainCam");
  show(playerAnimSand, "playerAnimSand");
  // Level 1 runs without the opponents' intro and the jump button. Tutorial() tests the same level
  // and does not show oppHorsesSand there either.
  if (MenuManager::currentLevel == 1) {
    hide(oppAnimSand, "oppAnimSand");
    hide(jumpbtn, "jumpbtn");
  } else {
    show(oppAnimSand, "oppAnimSand");
  }

  levelStartAnalytics(MenuManager::currentLevel);
  setText(rank, std::to_string(MenuManager::rank), "rank");

  if (!levels) {
    missing("levels");
  } else {
    // Levels count from 1 and children from 0, so level 3 takes child 2. The sign is tested before
    // the cast because -1 as a size_t would become a huge index.
    const int index = MenuManager::currentLevel - 1;
    SceneObject* level = index >= 0 ? levels->child(static_cast<std::size_t>(index)) : nullptr;
    if (level) {
      level->setActive(true);
    } else {
      log().errorOnce("GController: levels has no set-up for level " +
                      std::to_string(MenuManager::currentLevel));
    }
  }

  if (!playerBody) {
    missing("playerBody");
  } else if (Renderer* body = playerBody->get<Renderer>(); !body) {
    log().errorOnce("GController: playerBody has no renderer");
  } else {
    const int mat = MenuManager::currentMat;
    // The negative test must come before the cast, as with the level index. An index outside
    // selectedMat keeps the material the body already has.
    if (mat >= 0 && static_cast<std::size_t>(mat) < selectedMat.size()) {
      body->setMaterial(selectedMat[static_cast<std::size_t>(mat)]);
    } else {
      log().errorOnce("GController: selectedMat has no material " + std::to_string(mat));
    }
  }

  if (AdsManager* ads = adService()) {
    ads->hideBanner();
    ads->hidesmartBanner();
  }
  setmusicatstart();
}

void GController::gamestart() {
  time().setTimeScale(kRaceScale);
  show(mainCam, "mainCam");
  show(hud, "hud");
  hide(playerAnimSand, "playerAnimSand");
  show(horseAndrider, "horseAndrider");
  if (fadeinout* fade = fadeinout::instance.get()) {
    fade->object_close();
  } else {
    log().errorOnce("GController: no fade to close");
  }
  hide(StartanimSand, "StartanimSand");
  hide(oppAnimSand, "oppAnimSand");
  // start() activated only the child for the current level; the parent holding it is switched on
  // here.
  show(levels, "levels");
  Tutorial();
}

// On level 1 the first prompt is queued with a one-second delay and oppHorsesSand is left as it
// is; on other levels oppHorsesSand is shown at once and no prompt is queued.
void GController::Tutorial() {
  if (MenuManager::currentLevel == 1) {
    invoke("TUToneOPen", 1.0, [this] { TUToneOPen(); });
  } else {
    show(oppHorsesSand, "oppHorsesSand");
  }
}

// The frozen scale set here is lifted by tutOneClose(), which Speed_blur() also calls, so starting
// to sprint answers the prompt.
void GController::TUToneOPen() {
  show(tut1, "tut1");
  time().setTimeScale(kFrozenScale);
}

// ---- HUD ----------------------------------------------------------------------------------------

void GController::update() {
  setText(hurdlesText, twoDigits(hurdleCount()) + "/" + twoDigits(hurdleTotal()), "hurdlesText");
}

// The course's own count is used only when a LapsComp exists and hurdlesOnCourse is positive;
// otherwise the total is the menu's barrier target.
std::int32_t GController::hurdleTotal() const {
  if (LapsComp::instance && hurdlesOnCourse > 0) return hurdlesOnCourse;
  return MenuManager::barriers;
}

// Caps the count at the total for display: 12 touched out of 10 reads as 10. With a total of zero
// or less the cap is skipped, since min() would then hide the real count. hurdlesTouched itself is
// not changed.
std::int32_t GController::hurdleCount() const {
  const std::int32_t total = hurdleTotal();
  return total > 0 ? std::min(hurdlesTouched, total) : hurdlesTouched;
}

// ---- commands -----------------------------------------------------------------------------------

void GController::Button_String(const char* name) {
  // A string_view built from a null pointer is undefined behaviour, so a null name is dropped
  // before the conversion.
  if (name) Button_String(std::string_view(name));
}

// Runs the command whose name matches exactly, including case; an unknown name does nothing.
void GController::Button_String(std::string_view name) {
  AdsManager* ads = nullptr;
  if (name == "Restart") {
    hide(fxcam, "fxcam");
    // Read before the panels are hidden below. Taken after that, it would be false even for a
    // restart from the pause panel, and the ad tied to that case would not be requested.
    const bool fromPause = shown(pausePanel);
    ads = adService();
    if (ads && fromPause) ads->ShowAds();
    if (ads) ads->hidesmartBanner();
    time().setTimeScale(kRaceScale);
    hide(failPanel, "failPanel");
    hide(completePanel, "completePanel");
    hide(pausePanel, "pausePanel");
    show(loadingPanel, "loadingPanel");
    invoke("DelayRestart", 3.0, [this] { DelayRestart(); });
    LapsComp::resetCounters();
  } else if (name == "Pause") {
    time().setTimeScale(kFrozenScale);
    hide(hud, "hud");
    show(pausePanel, "pausePanel");
    if ((ads = adService())) ads->showsmartBanner();
  } else if (name == "Resume") {
    hide(fxcam, "fxcam");
    time().setTimeScale(kRaceScale);
    hide(pausePanel, "pausePanel");
    show(hud, "hud");
    if ((ads = adService())) ads->hidesmartBanner();
  } else if (name == "RateUs") {
    time().setTimeScale(kRaceScale);
    if (const Settings* settings = world().service<Settings>()) {
      world().pages().open(settings->pages.store_page);
    } else {
      log().errorOnce("GController: no settings to take the store page from");
    }
    hide(rateusPanel, "rateusPanel");
    show(completePanel, "completePanel");
    // When CompleteLevel() opens the rating question it leaves out the stars, so both answers to
    // the question show the completion panel and call show_star() themselves.
    show_star();
    // A non-zero value makes CompleteLevel() go straight to the results on level 3. RateUsClose
    // leaves the key alone, so declining lets the question come up again.
    world().store().setInt(progress::kRateClick, 1);
  } else if (name == "RateUsClose") {
    time().setTimeScale(kRaceScale);
    hide(rateusPanel, "rateusPanel");
    show(completePanel, "completePanel");
    show_star();
    if ((ads = adService())) ads->ShowAds();
  } else if (name == "Home") {
    hide(fxcam, "fxcam");
    const bool fromPause = shown(pausePanel);
    ads = adService();
    if (ads && fromPause) {
      ads->ShowAds();
      ads->showBanner();
    }
    if (ads) ads->hidesmartBanner();
    // The target is relative to this scene's place in the scene order: from index 3, Home loads 1
    // and Next loads 2. Moving scenes in that order changes where both buttons lead.
    world().loadScene(world().activeSceneIndex() - 2);
  } else if (name == "Next") {
    hide(fxcam, "fxcam");
    isNext = true;
    if ((ads = adService())) ads->hidesmartBanner();
    world().loadScene(world().activeSceneIndex() - 1);
  }
}

void GController::DelayRestart() { world().loadScene(world().activeSceneIndex()); }

// ---- settings panel and steering HUD -------------------------------------------------------------

void GController::settingsOn() {
  // shown() is false for a null object, so a scene without tut3 passes here without logging a
  // missing field.
  if (shown(tut3)) hide(tut3, "tut3");
  show(SettingPanel, "SettingPanel");
  time().setTimeScale(kPromptScale);
}

// Returns to the race scale whatever the scale was when the panel opened; settingsOn() keeps no
// record of it.
void GController::settingsOff() {
  hide(SettingPanel, "SettingPanel");
  time().setTimeScale(kRaceScale);
}

// Switches only the HUD objects, as TiltON() does in reverse; neither writes the stored steering
// choice.
void GController::TiltOff() {
  show(Buttons, "Buttons");
  show(btnhigh, "btnhigh");
  hide(tilthigh, "tilthigh");
}

void GController::TiltON() {
  hide(Buttons, "Buttons");
  hide(btnhigh, "btnhigh");
  show(tilthigh, "tilthigh");
}

// ---- tutorial prompts ------------------------------------------------------------------------------

void GController::tutOneClose() {
  // Covers a null tut1 as well as a closed one. The early return also matters for the time scale:
  // Speed_blur() calls this repeatedly, and without it each call would force the race scale even
  // with no prompt open.
  if (!shown(tut1)) return;
  tut1->setActive(false);
  time().setTimeScale(kRaceScale);
}

void GController::tuttwoClose() {
  if (!shown(tut2)) return;
  tut2->setActive(false);
  time().setTimeScale(kRaceScale);
}

// ---- sprint blur ---------------------------------------------------------------------------------
// Every movement update schedules another call; cancelling by name drops all of them, so the
// effect follows the sprint with half a second of lag and ignores shorter flickers.

void GController::Speed_blur() {
  if (tut1) tutOneClose();
  cancelInvoke("delay_effoff");
  invoke("delay_eff", 0.5, [this] { delay_eff(); });
}

// A sprint that starts at 10.0 s and ends at 10.3 s shows nothing: the delay_eff due at 10.5 is
// cancelled here before it runs.
void GController::Speed_Bluroff() {
  invoke("delay_effoff", 0.5, [this] { delay_effoff(); });
  cancelInvoke("delay_eff");
}

void GController::delay_eff() { show(speed_effect, "speed_effect"); }

// Repeated Speed_Bluroff() calls leave several of these queued; the first to run cancels the
// others, along with any pending delay_eff.
void GController::delay_effoff() {
  hide(speed_effect, "speed_effect");
  cancelInvoke("delay_eff");
  cancelInvoke("delay_effoff");
}

// ---- music, ads, analytics -------------------------------------------------------------------------

void GController::setmusicatstart() {
  // Returning here leaves the music category volume untouched as well, not just the source.
  if (!gameplaymusic) {
    missing("gameplaymusic");
    return;
  }
  // The key stores "off", so 0 means music on and any other value mutes both the category and the
  // source.
  const bool musicOn = world().store().getInt(progress::kMusic) == 0;
  world().audio().setCategoryVolume(AudioCategory::Music, musicOn ? 1.0F : 0.0F);
  gameplaymusic->setVolume(musicOn ? 0.05F : 0.0F);
}

void GController::showinter() {
  if (AdsManager* ads = adService()) ads->ShowAds();
}

void GController::TimeScaleZero() { time().setTimeScale(kFrozenScale); }

void GController::levelStartAnalytics(int value) { sendLevelEvent("level_start", value); }
void GController::levelcompleteAnalytics(int value) { sendLevelEvent("level_complete", value); }
void GController::levelFailedAnalytics(int value) { sendLevelEvent("level_fail", value); }

void GController::sendLevelEvent(std::string_view event, int value) {
  // Without the ad service the version is unknown; the event still goes out under the bare
  // key rather than being lost.
  std::string key = "Carrier";
  if (AdsManager* ads = adService()) key += ads->versionNo;
  world().analytics().customEvent(event, {{key, value}});
}

// ---- finish order ------------------------------------------------------------------------------------

FinishOrder GController::finishOrder() const {
  // A LapsComp takes precedence, so trigCube's record is used only when there is no lap counter.
  if (const LapsComp* laps = LapsComp::instance.get()) return {laps->Positions, laps->timeVal};
  if (const trigCube* cube = trigCube::instance.get()) return {cube->Positions, cube->timeVal};
  log().errorOnce("GController: no finish recorder in the race");
  // Static, so that an order referring to these empty lists stays valid after the return.
  static const std::vector<std::string> kNone;
  return {kNone, kNone};
}

// Builds one state per set entry in `racers`, in that order, and leaves the ranking to
// rankStandings(). A racer without a clock, or whose clock has not started, is passed on as not
// racing.
std::vector<Standing> GController::standings() {
  std::vector<RacerState> field;
  for (std::size_t i = 0; i < racers.size(); ++i) {
    SceneObject* racer = racers[i];
    if (!racer) {
      log().errorOnce("GController: racers entry " + std::to_string(i) + " is not set");
      continue;
    }
    RacerState r;
    r.name = racer->name();
    r.tag = racer->tag();
    r.player = racer->compareTag("Player");
    const TimerController* clock = racer->get<TimerController>();
    r.racing = clock && clock->started();
    if (RaceProgress* run = racer->get<RaceProgress>(); run && clock) {
      // The racer may have moved since its last measure, so it is brought up to date before
      // projecting. The projection scales time by distance: 30 s for 300 m of a 400 m race gives
      // 40 s. Under 5 m of an unfinished race there is none.
      run->refresh();
      r.projected = run->projectedSeconds(clock->elapsed());
    }
    field.push_back(std::move(r));
  }
  const FinishOrder order = finishOrder();
  return rankStandings(order.Positions, order.timeVal, field);
}

// Expects results_ to be filled first. Names and times are handled separately because the columns
// may differ in length; six results in a four-row column fill four rows and report the other two
// through row().
void GController::fillTable(std::vector<Text*>& names, std::vector<Text*>& times, const char* namesField,
                            const char* timesField) {
  for (std::size_t i = 0; i < results_.size(); ++i) {
    if (Text* name = row(names, i, namesField)) name->text = results_[i].name;
    if (Text* t = row(times, i, timesField)) t->text = results_[i].time;
  }
  // A table with more rows than the field shows nothing in the rest.
  for (std::size_t i = results_.size(); i < names.size(); ++i) {
    if (names[i]) names[i]->text.clear();
  }
  for (std::size_t i = results_.size(); i < times.size(); ++i) {
    if (times[i]) times[i]->text.clear();
  }
}

// ---- wiring helpers ------------------------------------------------------------------------------------

void GController::missing(const char* field) {
  log().errorOnce(std::string("GController: ") + field + " is not set");
}

void GController::show(SceneObject* target, const char* field) {
  if (target) {
    target->setActive(true);
  } else {
    missing(field);
  }
}

void GController::hide(SceneObject* target, const char* field) {
  if (target) {
    target->setActive(false);
  } else {
    missing(field);
  }
}

// Null counts as not shown and is not logged, which lets callers test optional objects freely.
bool GController::shown(const SceneObject* target) const { return target && target->activeSelf(); }

void GController::setText(Text* label, std::string text, const char* field) {
  if (label) {
    label->text = std::move(text);
  } else {
    missing(field);
  }
}

// Returns null both for a row past the end and for an unset one, with a different message for
// each, so callers must test the result before writing.
Text* GController::row(const std::vector<Text*>& column, std::size_t index, const char* field) {
  if (index >= column.size()) {
    log().errorOnce(std::string("GController: ") + field + " has no row " + std::to_string(index));
    return nullptr;
  }
  if (!column[index]) {
    log().errorOnce(std::string("GController: ") + field + " row " + std::to_string(index) + " is not set");
  }
  return column[index];
}

// May return null, and callers must check; gameplay and analytics go on without ads.
AdsManager* GController::adService() {
  AdsManager* ads = AdsManager::Instance();
  if (!ads) log().errorOnce("GController: no ad service in the loaded scenes");
  return ads;
}

}  // namespace gallop
