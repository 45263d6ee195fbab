// The failure sequence: reason, failure table, frozen race.
#include "ads/ads_manager.h"
#include "menu/menu_manager.h"
#include "platform/audio.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/race_controller.h"
#include "race/race_format.h"

namespace gallop {

// The value picks the reason text: 2 for rank, 1 for barriers. Other values leave the text as it
// was, and the rest of the sequence still runs.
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

  // Once either panel is up, a further call skips the ads and the finish-order table but still
  // reaches the renaming and the freeze below.
  if (!shown(failPanel) && !shown(completePanel)) {
    show(failPanel, "failPanel");
    hide(hud, "hud");
    if (AdsManager* ads = adService()) {
      ads->ShowAds();
      ads->showBanner();
    }
    const FinishOrder order = finishOrder();
    for (std::size_t i = 0; i < order.Positions.size(); ++i) {
      Text* name = row(oppFailName, i, "oppFailName");
      if (!name) continue;
      name->text = order.Positions[i];
      if (name->text == "Player") {
        name->color = Color::red();
        if (Text* t = row(failTime, i, "failTime")) t->color = Color::red();
      }
    }
    for (std::size_t i = 0; i < order.timeVal.size(); ++i) {
      if (Text* t = row(failTime, i, "failTime")) t->text = order.timeVal[i];
    }
    if (hurdlesTextFailpanel) {
      hurdlesTextFailpanel->text =
          twoDigits(hurdlesTouched) + "/" + std::to_string(MenuManager::barriers);
      if (hurdlesTouched < MenuManager::barriers) hurdlesTextFailpanel->color = Color::red();
    } else {
      missing("hurdlesTextFailpanel");
    }
  }

  // Comes after the table is filled, since it finds the player's row by its text.
  rankingsystemfail();
  time().setTimeScale(kFrozenScale);
}

// Keeps the player's row and renames the others in order, real finishers included. With the player
// in row 1, rows 0 and 2 take the first and second opponent names, because the cursor does not
// move on the player's row.
void GController::rankingsystemfail() {
  log().info("chal ra?0");
  std::size_t cursor = 0;
  for (std::size_t r = 0; r < oppFailName.size(); ++r) {
    Text* name = row(oppFailName, r, "oppFailName");
    if (name && name->text == "Player") {
      log().info("chal ra?1");
    } else if (name && cursor < std::size(kOpponentNames)) {
      name->text = std::string(kOpponentNames[cursor]);
      ++cursor;
    }
    // A row that would need a sixth name (no player in the table) keeps its text.
    if (Text* t = row(failTime, r, "failTime")) t->text = inventedTime(r);
  }
}

}  // namespace gallop
