// The garage: browsing the horses, buying with coins and choosing the horse to race with.
#include <gtest/gtest.h>

#include <climits>

#include "support/menu_fixture.h"

namespace gallop {
namespace {

using testing::MenuFixture;

// What the garage shows: which horse's skin, details and price are up (a price shows on its
// horse's details card), and which buttons.
struct GarageView {
  // Stays -1 when the horse wears none of the fixture's skins, so a comparison with a real horse
  // index fails instead of passing by luck.
  int skin = -1;
  std::vector<int> details;
  std::vector<int> prices;
  bool buy = false;
  bool select = false;
  // Memberwise comparison lets one EXPECT_EQ check a whole view. The two vectors must match in
  // order as well, which holds because view() fills them by rising horse index.
  bool operator==(const GarageView&) const = default;
};

// gtest picks this operator up by argument-dependent lookup, so a failed comparison prints both
// views in words rather than as raw bytes.
std::ostream& operator<<(std::ostream& os, const GarageView& v) {
  os << "skin " << v.skin << " details";
  for (int d : v.details) os << ' ' << d;
  os << " prices";
  for (int p : v.prices) os << ' ' << p;
  return os << " buy " << v.buy << " select " << v.select;
}

// Reads the live scene anew at each call, so call it again after a command. The loop runs over the
// skins and uses the same index for horseDetails and horsePrices, so those two need at least as
// many entries as there are skins.
GarageView view(MenuFixture& f) {
  MenuManager& m = f.menu();
  GarageView v;
  for (std::size_t i = 0; i < f.scene().skins.size(); ++i) {
    if (f.scene().horseSkin->material() == f.scene().skins[i]) v.skin = static_cast<int>(i);
    if (m.horseDetails[i]->activeSelf()) v.details.push_back(static_cast<int>(i));
    // A price object can be active while its card is not. With horse 2 up at the start,
    // horsePrices[0] is still active, yet the expected price list is empty because horseDetails[0]
    // is off.
    if (m.horsePrices[i]->activeSelf() && m.horseDetails[i]->activeSelf())
      v.prices.push_back(static_cast<int>(i));
  }
  v.buy = m.buyBtn->activeSelf();
  v.select = m.selectBtn->activeSelf();
  return v;
}

// Stored values have to be set before this call, because the menu start reads them. The command
// must be spelled "Gerage" exactly: "gerage" and "GERAGE" are ignored.
MenuFixture& openGarage(MenuFixture& f) {
  f.openMenu();
  f.menu().MenuFunc("Gerage");
  return f;
}

TEST(GarageStart, OwnedSelectedHorseIsDressedAndItsPriceHidden) {
  MenuFixture f;
  f.store().setInt("mat2", 1);
  f.store().setInt("mat", 2);
  // A stored 0 is overwritten with 1 by the menu start, so horse 0 cannot be lost through the
  // save.
  f.store().setInt("mat0", 0);  // whatever was stored, horse 0 is owned
  f.openMenu();
  EXPECT_EQ(f.store().getInt("mat0"), 1);
  EXPECT_EQ(f.menu().index, 2);
  EXPECT_EQ(MenuManager::currentMat, 2);
  // The buttons keep their scene state until the first browse.
  EXPECT_EQ(view(f), (GarageView{2, {2}, {}, false, true}));
  EXPECT_TRUE(f.menu().horsePrices[0]->activeSelf()) << "horse 0's price is never hidden";
}

TEST(GarageBrowse, WrapsBothWaysAndStoresOnlyOwnedHorses) {
  MenuFixture f;
  f.store().setInt("mat3", 1);
  openGarage(f);
  MenuManager& m = f.menu();
  struct Step {
    const char* command;
    GarageView shows;
    int storedMat;
  };
  // Browsing starts at horse 0 of four. Arriving at an owned horse writes "mat", while a horse not
  // owned leaves it alone: the second step shows horse 2 but "mat" stays 3 from the first. Horse 0
  // is owned, so reaching it stores 0, and the last step to horse 1 keeps that 0.
  const std::vector<Step> steps = {
      {"Prev", {3, {3}, {}, false, true}, 3},  // below 0 wraps to the last horse, owned
      {"Prev", {2, {2}, {2}, true, false}, 3}, {"Next", {3, {3}, {}, false, true}, 3},
      {"Next", {0, {0}, {0}, false, true}, 0},  // past the last wraps to 0, price stays
      {"Next", {1, {1}, {1}, true, false}, 0},
  };
  for (const Step& s : steps) {
    m.MenuFunc(s.command);
    EXPECT_EQ(view(f), s.shows) << s.command << " to " << m.index;
    EXPECT_EQ(f.store().getInt("mat"), s.storedMat) << s.command << " to " << m.index;
    EXPECT_EQ(MenuManager::currentMat, 0) << "only SelectHorse chooses";
  }
}

TEST(GarageBuy, ExactlyTheBalanceBuysTheHorse) {
  MenuFixture f;
  // The price is 1500, so this balance is the lowest that can buy: 1500 - 1500 leaves 0. A strict
  // "greater than" test in the purchase would fail here.
  f.store().setInt("gamecoins", 1500);
  openGarage(f);
  MenuManager& m = f.menu();
  m.MenuFunc("Next");
  m.MenuFunc("Next");
  ASSERT_EQ(view(f), (GarageView{2, {2}, {2}, true, false}));
  m.MenuFunc("Buy");
  EXPECT_EQ(f.store().getInt("gamecoins"), 0);
  EXPECT_EQ(m.cointext->text, "0");
  EXPECT_EQ(f.store().getInt("mat2"), 1);
  // The purchase also stores the horse as "mat", although currentMat does not change until
  // SelectHorse or the next menu start.
  EXPECT_EQ(f.store().getInt("mat"), 2);
  EXPECT_EQ(view(f), (GarageView{2, {2}, {}, false, true}));
  EXPECT_FALSE(m.necc->activeSelf());

  // Back to the main menu without choosing: the race keeps the old horse, the next menu
  // start picks the bought one.
  m.BackFunc();
  EXPECT_EQ(MenuManager::currentMat, 0);
  // Opening the menu again runs its start sequence, which copies the stored "mat" of 2 into index
  // and currentMat.
  f.openMenu();
  EXPECT_EQ(MenuManager::currentMat, 2);
  EXPECT_EQ(f.menu().index, 2);
}

TEST(GarageBuy, ShortBalanceShowsTheNoticeForTwoSecondsFromTheFirstTry) {
  MenuFixture f;
  f.store().setInt("gamecoins", 1499);
  openGarage(f);
  MenuManager& m = f.menu();
  m.MenuFunc("Next");
  // Taken after browsing, so that the later comparison covers the failed purchases alone.
  const auto storeBefore = f.store().all();
  const GarageView before = view(f);

  m.MenuFunc("Buy");
  EXPECT_TRUE(m.necc->activeSelf());
  f.run(1.0);
  m.MenuFunc("Buy");  // a second try while the notice shows
  EXPECT_TRUE(m.necc->activeSelf());
  // Time since the first try is now 1.0 + 0.95 = 1.95 s, just short of its hide. The next 0.1 s
  // brings it to 2.05 s and past it.
  f.run(0.95);
  EXPECT_TRUE(m.necc->activeSelf());
  f.run(0.1);
  EXPECT_FALSE(m.necc->activeSelf()) << "hides 2 s after the first try";
  // The second try came at 1.0 s, so its own hide is due at 3.0 s. The notice is switched on by
  // hand at 2.05 s to make that hide visible, and the run to 3.05 s passes it.
  m.necc->setActive(true);
  f.run(1.0);
  EXPECT_FALSE(m.necc->activeSelf()) << "the second try's hide still comes";

  EXPECT_EQ(f.store().all(), storeBefore);
  EXPECT_EQ(view(f), before);
  EXPECT_EQ(m.cointext->text, "1499");
}

TEST(GarageBuy, LargeBalanceDoesNotWrap) {
  MenuFixture f;
  // The largest int must compare as enough coins and lose exactly one price: 2147483647 - 1500 =
  // 2147482147.
  f.store().setInt("gamecoins", INT_MAX);
  openGarage(f);
  f.menu().MenuFunc("Next");
  f.menu().MenuFunc("Buy");
  EXPECT_EQ(f.store().getInt("gamecoins"), INT_MAX - 1500);
  EXPECT_EQ(f.store().getInt("mat1"), 1);
}

TEST(GarageBuy, DamagedNegativeBalanceBuysNothing) {
  MenuFixture f;
  // Subtracting 1500 from INT_MIN overflows, so a purchase that subtracts first and tests the sign
  // afterwards could see a large positive result. The balance has to be compared with the price
  // before it is changed.
  f.store().setInt("gamecoins", INT_MIN);
  openGarage(f);
  f.menu().MenuFunc("Next");
  f.menu().MenuFunc("Buy");
  EXPECT_EQ(f.store().getInt("gamecoins"), INT_MIN);
  EXPECT_EQ(f.store().getInt("mat1"), 0);
  EXPECT_TRUE(f.menu().necc->activeSelf());
}

TEST(GarageSelect, OwnedHorseIsChosenAndTheLevelListOpens) {
  MenuFixture f;
  f.store().setInt("mat1", 1);
  f.store().setInt("levels", 12);
  openGarage(f);
  MenuManager& m = f.menu();
  m.MenuFunc("Next");
  // Moved away from the expected value first, so the 0.66 below can come only from SelectHorse.
  // Stored progress 12 lies in the 11 to 15 region.
  m.LevelSlider->setValue(0.0F);
  m.MenuFunc("SelectHorse");
  EXPECT_EQ(MenuManager::currentMat, 1);
  EXPECT_EQ(f.store().getInt("mat"), 1);
  EXPECT_FALSE(m.geragePanel->activeSelf());
  EXPECT_TRUE(m.levelPanel->activeSelf());
  EXPECT_TRUE(m.geragecam->activeSelf());
  EXPECT_FLOAT_EQ(m.LevelSlider->value(), 0.66F);
}

TEST(GarageSelect, HorseNotOwnedCannotBeChosen) {
  MenuFixture f;
  f.store().setInt("mat1", 1);
  openGarage(f);
  MenuManager& m = f.menu();
  m.MenuFunc("Next");  // owned horse 1: stored as "mat"
  m.MenuFunc("Next");  // horse 2, not owned
  // The snapshot has to follow both steps, since passing the owned horse 1 has already written
  // "mat" as 1.
  const auto storeBefore = f.store().all();
  // 0.5 is none of the region positions, so finding it unchanged shows that the refused choice did
  // not scroll the level list either.
  m.LevelSlider->setValue(0.5F);
  m.MenuFunc("SelectHorse");
  EXPECT_EQ(MenuManager::currentMat, 0);
  EXPECT_EQ(f.store().all(), storeBefore);
  EXPECT_TRUE(m.geragePanel->activeSelf());
  EXPECT_FALSE(m.levelPanel->activeSelf());
  EXPECT_FLOAT_EQ(m.LevelSlider->value(), 0.5F);
}

TEST(GarageWiring, FewerHorsesThanTheStoreNamesStillBrowse) {
  // With two horses the valid indexes are 0 and 1. The stored 3 is past the end even though "mat3"
  // marks it owned, so browsing starts at 0, and Prev must wrap to 1, not to a fixed last index of
  // 3.
  MenuFixture f(2);
  f.store().setInt("mat", 3);
  f.store().setInt("mat3", 1);
  openGarage(f);
  MenuManager& m = f.menu();
  EXPECT_EQ(m.index, 0);
  m.MenuFunc("Prev");
  EXPECT_EQ(m.index, 1);
  m.MenuFunc("Next");
  EXPECT_EQ(m.index, 0);
}

TEST(GarageWiring, EmptyGarageLogsAndChangesNothing) {
  // With no horses there is no index to wrap to: stepping back from 0 must not give -1, and a
  // remainder by the horse count would divide by zero.
  MenuFixture f(0);
  openGarage(f);
  MenuManager& m = f.menu();
  m.MenuFunc("Next");
  m.MenuFunc("Prev");
  EXPECT_EQ(m.index, 0);
  EXPECT_TRUE(f.logged("MenuManager: the garage has no horses"));
}

}  // namespace
}  // namespace gallop
