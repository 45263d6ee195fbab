// The menu's coins ring when the balance changes, not when the menu opens on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_session.h"
#include "content/game_scenes.h"
#include "menu/menu_manager.h"
#include "platform/audio.h"
#include "platform/store.h"
#include "platform/world.h"
#include "race/progress.h"
#include "support/menu_fixture.h"
#include "support/temp_dir.h"
#include "support/test_session.h"

namespace gallop {
namespace {

TEST(CoinSound, RingsWhenTheBalanceChangesOnly) {
  testing::resetMenuStatics();
  test::TempDir dir;
  auto session = test::openTestSession(dir / "save.db");
  ASSERT_TRUE(session);
  World& w = session->world();
  // Stored before begin(), so the menu opens on a balance of 250 already there; set later, it
  // would itself count as a change.
  w.store().setInt(progress::kGameCoins, 250);
  session->begin();
  // The step limit makes a session that never reaches the menu fail the assertion below instead of
  // looping forever.
  for (int i = 0; i < 1200 && w.activeSceneIndex() != kMenuScene; ++i) w.step();
  ASSERT_EQ(w.activeSceneIndex(), kMenuScene);
  for (int i = 0; i < 30; ++i) w.step();
  const AudioSource* coin = w.find("Coin")->get<AudioSource>();
  ASSERT_TRUE(coin);
  EXPECT_EQ(coin->playCount(), 0) << "the coins rang as the menu opened";

  w.store().setInt(progress::kGameCoins, 400);  // as a rewarded ad pays
  for (int i = 0; i < 5; ++i) w.step();
  EXPECT_EQ(coin->playCount(), 1);
  // playCount() is a running total, so a coin that rang on every frame, or once more late, would
  // push it past 1 here.
  for (int i = 0; i < 30; ++i) w.step();
  EXPECT_EQ(coin->playCount(), 1) << "rang again with nothing changed";
  // The world is torn down before the statics are cleared, so nothing of this menu is still
  // running when the next test inherits them.
  session.reset();
  testing::resetMenuStatics();
}

}  // namespace
}  // namespace gallop
