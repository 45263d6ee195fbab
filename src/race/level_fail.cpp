// The failure sequence: reason, failure table, frozen race.
#include "ads/ads_manager.h"
#include "menu/menu_manager.h"
#include "platform/audio.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/race_controller.h"
#include "race/race_format.h"

namespace gallop {

// `value` picks only the reason line: 2 for the rank, 1 for the barriers, and another value leaves
// the label's text alone. The rest of the sequence runs the same for each.
void GController::LevelFail(int value) {
  world().audio().setPaused(true);

  if (value == 2) {
    setText(reason, "Target rank not achieved ", "reason");
  } else if (value == 1) {
    setText(reason,
            "Target not achieved, Barriers to crossed " + twoDigits(hurdlesTouched) + " / " +
                twoDigits(MenuManager::barriers),
            "reason");
  }

  levelFailedAnalytics(MenuManager::currentLevel);

  // With either panel already up, a further call opens nothing and requests no second ad, yet it
  // still refills the table and sets the frozen scale below.
  if (!shown(failPanel) && !shown(completePanel)) {
    show(failPanel, "failPanel");
    hide(hud, "hud");
    if (AdsManager* ads = adService()) {
      ads->ShowAds();
      ads->showBanner();
    }
    if (hurdlesTextFailpanel) {
      hurdlesTextFailpanel->text = twoDigits(hurdleCount()) + "/" + std::to_string(hurdleTotal());
      if (hurdlesTouched < MenuManager::barriers) hurdlesTextFailpanel->color = Color::red();
    } else {
      missing("hurdlesTextFailpanel");
    }
  }

  rankingsystemfail();
  time().setTimeScale(kFrozenScale);
}

// Fills the failure table by rank, then reddens the player's row. The bounds and null checks are
// needed because fillTable skips rows it cannot write, so results_ may be longer than either
// column.
void GController::rankingsystemfail() {
  log().info("chal ra?0");
  results_ = standings();
  fillTable(oppFailName, failTime, "oppFailName", "failTime");
  for (std::size_t r = 0; r < results_.size() && r < oppFailName.size(); ++r) {
    if (!results_[r].player) continue;
    log().info("chal ra?1");
    if (oppFailName[r]) oppFailName[r]->color = Color::red();
    if (r < failTime.size() && failTime[r]) failTime[r]->color = Color::red();
  }
}

}  // namespace gallop
