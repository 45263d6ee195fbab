// The completion sequence: coins, unlock, results table and stars.
#include "ads/ads_manager.h"
#include "menu/menu_manager.h"
#include "platform/audio.h"
#include "platform/star_rating.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/progress.h"
#include "race/race_controller.h"
#include "track/finish_line.h"

namespace gallop {

void GController::CompleteLevel() {
  const int level = MenuManager::currentLevel;
  // The reward and the unlock reach the save together or not at all.
  const Store::Batch batch(world().store());
  levelcompleteAnalytics(level);
  world().audio().setPaused(true);

  // Panels and the reward belong to the first call of a race only.
  if (!shown(completePanel) && !shown(failPanel) && !shown(rateusPanel)) {
    Store& store = world().store();
    AdsManager* ads = adService();
    if (level != 3 || store.getInt(progress::kRateClick) != 0) {
      show(completePanel, "completePanel");
      show_star();
      if (ads) {
        ads->ShowAds();
        ads->showBanner();
      }
    } else {
      // Level 3, never rated: ask first; results and stars follow the answer.
      show(rateusPanel, "rateusPanel");
      if (ads) {
        ads->showBanner();
        ads->hidesmartBanner();
      }
    }
    hide(hud, "hud");
    game_coins = progress::addSaturating(store.getInt(progress::kGameCoins), progress::kRaceReward);
    store.setInt(progress::kGameCoins, game_coins);
    // The lap counters are not set back here: the race goes on behind the panel, and
    // opponents still on their last lap must finish it as the line counts it. Every way out
    // of the race (restart, the menu) sets them back.
  }

  if (level >= world().store().getInt(progress::kLevels)) world().store().setInt(progress::kLevels, level);

  rankingsystem();
}

// The player's index in the finish order decides the stars: 0 gives three, 1 gives two and a later
// place gives one. If no entry reads "Player", no stars are awarded.
void GController::show_star() {
  time().setTimeScale(kRaceScale);
  const FinishOrder order = finishOrder();
  for (std::size_t i = 0; i < order.Positions.size(); ++i) {
    if (order.Positions[i] != "Player") continue;
    if (i == 0) {
      if (Text* name = row(compitatorsName, 0, "compitatorsName")) name->color = Color::green();
      if (Text* t = row(compitatorsTime, 0, "compitatorsTime")) t->color = Color::green();
      Stars(3);
    } else if (i == 1) {
      Stars(2);
    } else {
      Stars(1);
    }
  }
}

void GController::Stars(int i) {
  time().setTimeScale(kRaceScale);
  show(fxcam, "fxcam");
  if (i != 2 && i != 3) return;  // one star: the effect keeps its scene count
  if (myStarFxController) {
    myStarFxController->ea = i;
  } else {
    missing("myStarFxController");
  }
}

void GController::rankingsystem() {
  results_ = standings();
  fillTable(compitatorsName, compitatorsTime, "compitatorsName", "compitatorsTime");
}

}  // namespace gallop
