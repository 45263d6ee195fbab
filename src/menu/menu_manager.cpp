/*
 * Drives the menu scene by switching panels and cameras on and off, and by passing button presses
 * on to the garage, the ad service, the page opener and the sound system. Navigation keeps no
 * state of its own: the panels' active flags are the state, which BackFunc reads to decide where
 * to return. Buttons arrive by name in MenuFunc, which looks them up in a fixed table. The music
 * switch lives in the store and is read back from there, while the effects switch lives only in a
 * field. Missing scene objects are logged once and skipped, so a partly wired menu keeps working.
 */
#include "menu/menu_manager.h"

#include <array>
#include <string>

#include "ads/ads_manager.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/progress.h"
#include "race/race_controller.h"
#include "track/finish_line.h"

namespace gallop {

namespace {

using Command = void (*)(MenuManager&);

// The commands are lambdas without captures, so they convert to plain function pointers and the
// whole table can be constexpr.
struct CommandEntry {
  std::string_view name;
  Command run;
};

}  // namespace

void MenuManager::start() {
  world().audio().setPaused(false);
  LapsComp::resetCounters();
  // Both images must be looked up before setmusicatstart runs, because it draws the music icon
  // through spritee2.
  spritee = soundBtn ? soundBtn->get<Image>() : nullptr;
  spritee2 = soundBtn2 ? soundBtn2->get<Image>() : nullptr;
  setmusicatstart();
  mManager = this;
  initGarage();
  showCoins();
  time().setTimeScale(1.0);
  LevelsUnlock();
  // A one-shot request to open on the level panel instead of the main menu. It is cleared here so
  // that the next start of the menu does not repeat it. The garage camera goes with the level
  // panel, which BackFunc relies on.
  if (GController::isNext) {
    setShown(MainmenuPanel, false, "MainmenuPanel");
    setShown(levelPanel, true, "levelPanel");
    GController::isNext = false;
    slidebar();
    setShown(geragecam, true, "geragecam");
    setShown(menucam, false, "menucam");
  }
  if (AdsManager* ads = adService()) {
    ads->showBanner();
    ads->hidesmartBanner();
  }
}

// Coins granted by a rewarded ad show up on the next frame.
void MenuManager::update() { showCoins(); }

void MenuManager::showCoins() {
  if (!cointext) {
    log().errorOnce("MenuManager: cointext is not wired");
    return;
  }
  cointext->text = std::to_string(world().store().getInt(progress::kGameCoins));
}

// Runs the first entry whose name matches exactly, including case. An unknown name does nothing
// and is not logged. The lambdas may call private methods because they are written inside a member
// function.
void MenuManager::MenuFunc(std::string_view name) {
  static constexpr std::array<CommandEntry, 12> kCommands = {{
      {"Start", [](MenuManager& m) { m.openGarage(); }},
      {"Gerage", [](MenuManager& m) { m.openGarage(); }},
      {"Setting",
       [](MenuManager& m) {
         m.setShown(m.settingPanel, true, "settingPanel");
         m.setShown(m.MainmenuPanel, false, "MainmenuPanel");
       }},
      {"Quit",
       [](MenuManager& m) {
         if (!m.world().app().quittable()) return;
         m.setShown(m.MainmenuPanel, false, "MainmenuPanel");
         m.setShown(m.quitPanel, true, "quitPanel");
       }},
      {"Yes", [](MenuManager& m) { m.world().app().quit(); }},
      {"Rate", [](MenuManager& m) { m.openPage(&PageSettings::store_page); }},
      {"More", [](MenuManager& m) { m.openPage(&PageSettings::developer_page); }},
      {"Privacy", [](MenuManager& m) { m.openPage(&PageSettings::privacy_page); }},
      {"Next", [](MenuManager& m) { m.browse(+1); }},
      {"Prev", [](MenuManager& m) { m.browse(-1); }},
      {"Buy", [](MenuManager& m) { m.buyHorse(); }},
      {"SelectHorse", [](MenuManager& m) { m.selectHorse(); }},
  }};
  for (const auto& command : kCommands) {
    if (command.name == name) {
      command.run(*this);
      return;
    }
  }
}

// "Start" and "Gerage" both lead from the main menu to the garage.
void MenuManager::openGarage() {
  setShown(MainmenuPanel, false, "MainmenuPanel");
  setShown(geragePanel, true, "geragePanel");
  setShown(geragecam, true, "geragecam");
  setShown(menucam, false, "menucam");
}

// Takes one step back per call, decided by the first active panel in the order tested. From
// leveldetails, repeated calls lead to levelPanel, geragePanel, MainmenuPanel and then quitPanel
// if the app can be quit. With none of these panels active, nothing happens.
void MenuManager::BackFunc() {
  const auto isActive = [](const SceneObject* o) { return o && o->activeSelf(); };
  if (isActive(MainmenuPanel)) {
    // The main menu is as far back as an app that cannot be quit goes.
    if (!world().app().quittable()) return;
    setShown(MainmenuPanel, false, "MainmenuPanel");
    setShown(quitPanel, true, "quitPanel");
  } else if (isActive(levelPanel)) {
    setShown(levelPanel, false, "levelPanel");
    setShown(geragePanel, true, "geragePanel");
  } else if (isActive(leveldetails)) {
    setShown(leveldetails, false, "leveldetails");
    setShown(levelPanel, true, "levelPanel");
  } else if (isActive(quitPanel)) {
    setShown(quitPanel, false, "quitPanel");
    setShown(MainmenuPanel, true, "MainmenuPanel");
  } else if (isActive(geragePanel)) {
    setShown(geragePanel, false, "geragePanel");
    setShown(MainmenuPanel, true, "MainmenuPanel");
    // The cameras change only on this step, since the level panel and the garage share the garage
    // camera.
    setShown(geragecam, false, "geragecam");
    setShown(menucam, true, "menucam");
  } else if (isActive(settingPanel)) {
    setShown(settingPanel, false, "settingPanel");
    setShown(MainmenuPanel, true, "MainmenuPanel");
    if (AdsManager* ads = adService()) ads->hidesmartBanner();
  }
}

void MenuManager::settingOn() {
  if (AdsManager* ads = adService()) {
    ads->hideBanner();
    ads->showsmartBanner();
  }
}

void MenuManager::settingOff() {
  if (AdsManager* ads = adService()) {
    ads->hidesmartBanner();
    ads->showBanner();
  }
}

// Applies the stored switch to the volumes and the icon. The stored value is inverted: 0 means
// music on. A stored 1 gives category volume 0, sprite 0 and both sources at 0; a stored 0 gives
// category volume 1, sprite 1 and sources at 0.25 and 0.2.
void MenuManager::setmusicatstart() {
  const bool musicOn = world().store().getInt(progress::kMusic) == 0;
  world().audio().setCategoryVolume(AudioCategory::Music, musicOn ? 1.0F : 0.0F);
  if (Image* const icon = spritee2) {
    if (const std::string* sprite = spriteAt(MusicSp, musicOn ? 1 : 0, "MusicSp")) {
      icon->sprite = *sprite;
    }
  } else {
    log().errorOnce("MenuManager: soundBtn2 carries no image");
  }
  if (MainMenusound) {
    MainMenusound->setVolume(musicOn ? 0.25F : 0.0F);
  } else {
    log().errorOnce("MenuManager: MainMenusound is not wired");
  }
  if (MainMenusound2) {
    MainMenusound2->setVolume(musicOn ? 0.2F : 0.0F);
  } else {
    log().errorOnce("MenuManager: MainMenusound2 is not wired");
  }
}

void MenuManager::musicONOFF() {
  Store& store = world().store();
  // The new value must be stored first, because setmusicatstart takes no argument and reads it
  // back from the store. Any value other than 0 turns into 0, which is music on.
  store.setInt(progress::kMusic, store.getInt(progress::kMusic) == 0 ? 1 : 0);
  setmusicatstart();
}

void MenuManager::SoundONOff() {
  // isPressedbtn is true while the effects are on. It starts true, so the first press gives volume
  // 0 and sprite 0 and leaves the flag false; the second press reverses all three.
  const bool turnOff = isPressedbtn;
  // The sound switch silences the effects; the music has its own switch.
  world().audio().setCategoryVolume(AudioCategory::Effects, turnOff ? 0.0F : 1.0F);
  if (!spritee) {
    log().errorOnce("MenuManager: soundBtn carries no image");
  } else if (const std::string* sprite = spriteAt(soundSP, turnOff ? 0 : 1, "soundSP")) {
    spritee->sprite = *sprite;
  }
  // Flipped even when the icon or its sprite is missing, so the flag keeps matching the volume set
  // above.
  isPressedbtn = !turnOff;
}

void MenuManager::Reward() {
  if (AdsManager* ads = adService()) ads->ShowRewardBasedVideo();
}

AdsManager* MenuManager::adService() {
  AdsManager* ads = AdsManager::Instance();
  if (!ads) log().errorOnce("MenuManager: no ad service in the loaded scenes");
  return ads;
}

// The member pointer selects which address to open, so one function serves three commands:
// &PageSettings::store_page reads settings->pages.store_page.
void MenuManager::openPage(std::string PageSettings::*page) {
  const Settings* settings = world().service<Settings>();
  if (!settings) {
    log().errorOnce("MenuManager: no settings to take page addresses from");
    return;
  }
  world().pages().open(settings->pages.*page);
}

// The result points into the caller's vector and is valid only until that vector changes, so
// callers copy the string at once.
const std::string* MenuManager::spriteAt(const std::vector<std::string>& sprites, int i,
                                         std::string_view field) {
  if (i < 0 || static_cast<std::size_t>(i) >= sprites.size()) {
    log().errorOnce("MenuManager: " + std::string(field) + " has no sprite " + std::to_string(i));
    return nullptr;
  }
  return &sprites[static_cast<std::size_t>(i)];
}

void MenuManager::setShown(SceneObject* target, bool shown, std::string_view field) {
  if (!target) {
    log().errorOnce("MenuManager: " + std::string(field) + " is not wired");
    return;
  }
  target->setActive(shown);
}

}  // namespace gallop
