// The banner and the rectangle banner: creation, show and hide, position, events.
#include <gtest/gtest.h>

#include "support/ads_fixture.h"

namespace gallop::testing {
namespace {

// Tests here build a fixture, let simulated time pass, call the manager, then compare the log
// lines written since a noted mark with the simulated network's banner state. Both helpers rely on
// creation order, the banner at index 0 and the rectangle at index 1, so they hold only while both
// views exist; at() throws when the list is shorter. Where a mark is taken after the set-up calls,
// it keeps the start-up lines out of the comparison.
const ads::SimBannerState& banner(const AdsFixture& f) { return *f.sim.network->banners().at(0); }
const ads::SimBannerState& rect(const AdsFixture& f) { return *f.sim.network->banners().at(1); }

// One step starts the manager but creates no view. The banner calls then stay silent, while the
// rectangle calls write their line even though there is nothing to show or hide.
TEST(AdsBanners, BeforeTheNetworkIsReadyOnlyTheRectangleOperationsLog) {
  AdsFixture f;
  f.w().step();  // started; the network is still initializing
  const std::size_t from = f.logSize();
  f.manager->showBanner();
  f.manager->hideBanner();
  f.manager->showsmartBanner();
  f.manager->hidesmartBanner();
  EXPECT_EQ(f.logSince(from),
            (std::vector<std::string>{"I Showing Rect banner view.", "I Hiding Rect banner view."}));
  EXPECT_TRUE(f.sim.network->banners().empty());
}

TEST(AdsBanners, ShowingALoadedBannerRecordsItsImpressionAndPays) {
  AdsFixture f;
  f.w().runFor(1.0);
  const std::size_t from = f.logSize();
  f.manager->showBanner();
  f.w().step();
  // By the end of a single step the impression and the payment have to follow the show line, in
  // this order.
  EXPECT_EQ(f.logSince(from),
            (std::vector<std::string>{"I Showing banner view.", "I Banner view recorded an impression.",
                                      "I Banner view paid 1200 USD."}));
  EXPECT_TRUE(banner(f).visible);
  EXPECT_TRUE(banner(f).hasAd);
}

TEST(AdsBanners, HideAllAdsHidesTheBannerButLeavesTheRectangle) {
  AdsFixture f;
  f.w().runFor(1.0);
  f.manager->showBanner();
  f.manager->showsmartBanner();
  f.w().step();
  // Both banners are already on screen here, so their show, impression and payment lines stay out
  // of the comparison and only the hide line is left.
  const std::size_t from = f.logSize();
  f.manager->hideallads();
  EXPECT_EQ(f.logSince(from), std::vector<std::string>{"I hiding banner view."});
  EXPECT_FALSE(banner(f).visible);
  EXPECT_TRUE(rect(f).visible);
}

TEST(AdsBanners, ChangeBannerPositionOnlyKnowsTopLeftAndTopCentre) {
  const std::pair<int, ads::AdPosition> cases[] = {{1, ads::AdPosition::TopLeft},
                                                   {2, ads::AdPosition::Top},
                                                   {0, ads::AdPosition::Top},
                                                   {-4, ads::AdPosition::Top}};
  for (const auto& [val, expected] : cases) {
    SCOPED_TRACE(val);
    Settings s = adsTestSettings();
    // The view has to start at TopRight, which is neither of the two possible results. A call that
    // did nothing would therefore fail in each row, including the rows for 0 and -4, which end at
    // Top just like 2.
    s.ads.topcenter = false;
    s.ads.topright = true;
    AdsFixture f(s);
    f.w().runFor(0.5);
    ASSERT_EQ(banner(f).position, ads::AdPosition::TopRight);
    const std::size_t from = f.logSize();
    f.manager->ChangeBannerPosition(val);
    EXPECT_EQ(banner(f).position, expected);
    EXPECT_EQ(f.logSince(from), std::vector<std::string>{});
  }
}

TEST(AdsBanners, ASecondLoadReusesTheViewWhereItIs) {
  AdsFixture f;
  f.w().runFor(1.0);
  f.manager->ChangeBannerPosition(1);
  const std::size_t from = f.logSize();
  // Neither argument reaches the existing view: it keeps its unit id and the TopLeft set by the
  // call above. Only its load count moves, from 1 to 2.
  f.manager->LoadAdloBanner("another-id", 2);
  f.w().runFor(0.5);
  ASSERT_EQ(f.sim.network->banners().size(), 2u);
  EXPECT_EQ(banner(f).adUnitId, "test-banner");
  EXPECT_EQ(banner(f).position, ads::AdPosition::TopLeft);
  EXPECT_EQ(banner(f).loadRequests, 2);
  const auto lines = f.logSince(from);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "I Loading banner ad.");
  // Searching backwards from position 0 can match only at the start of the line, so this checks
  // the prefix and leaves the response text open.
  EXPECT_EQ(lines[1].rfind("I Banner view loaded an ad with response : ", 0), 0u);
}

TEST(AdsBanners, AFailedLoadKeepsTheViewForLaterShowAndHide) {
  Settings s = adsTestSettings();
  // A fill of 0.0 makes the load fail. The two views get different errors so that their lines
  // can't be confused: NoFill is logged as code 3 and NetworkError as code 2.
  s.simulation.banner.fill = 0.0;
  s.simulation.banner.loadError = ads::LoadErrorCode::NoFill;
  s.simulation.banner.loadErrorText = "No fill.";
  s.simulation.rectBanner.fill = 0.0;
  s.simulation.rectBanner.loadError = ads::LoadErrorCode::NetworkError;
  s.simulation.rectBanner.loadErrorText = "Network error.";
  AdsFixture f(s);
  f.w().runFor(1.0);
  const auto lines = f.logSince(0);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "E Banner view failed to load an ad with error : Code: 3, Message: No fill."),
            lines.end());
  EXPECT_NE(
      std::find(lines.begin(), lines.end(),
                "E Rect Banner view failed to load an ad with error : Code: 2, Message: Network error."),
      lines.end());
  const std::size_t from = f.logSize();
  f.manager->showBanner();
  f.w().runFor(1.0);
  EXPECT_EQ(f.logSince(from), std::vector<std::string>{"I Showing banner view."})
      << "no retry, no impression";
  // Visibility follows the show call and not the ad, so a view can be visible and empty at once.
  EXPECT_TRUE(banner(f).visible);
  EXPECT_FALSE(banner(f).hasAd);
  EXPECT_EQ(banner(f).loadRequests, 1);
}

TEST(AdsBanners, APositionWithoutAViewIsReportedAndItsLoadSkipped) {
  Settings s = adsTestSettings();
  s.ads.topcenter = false;
  AdsFixture f(s);
  // The index must be set before time runs, because start-up takes the position from it.
  f.manager->i = 5;  // no flag set: the index keeps this value
  f.w().runFor(0.5);
  const auto lines = f.logSince(0);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "I init");
  EXPECT_EQ(lines[1],
            "E Banner position 5 is not 0, 1 or 2; no banner view was created and the banner is not loaded.");
  EXPECT_EQ(lines[2], "I Loading Rect banner ad.");
  EXPECT_EQ(lines[3], "I Loading interstitial ad.");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "I hiding banner view."), 0);
  // Only the rectangle exists in this case and it moves up to index 0, so the rect() helper can't
  // be used here.
  ASSERT_EQ(f.sim.network->banners().size(), 1u);
  EXPECT_EQ(f.sim.network->banners()[0]->size, ads::AdSize::MediumRectangle);
  EXPECT_EQ(f.manager->bannerView, nullptr);
}

TEST(AdsBanners, RectangleEventsUseTheirOwnTexts) {
  AdsFixture f;
  f.w().runFor(1.0);
  const std::size_t from = f.logSize();
  f.manager->showsmartBanner();
  f.w().step();
  // The show line spells it "Rect banner" and the event lines "RectBanner". The comparison is
  // exact, so both spellings must stay as they are.
  EXPECT_EQ(f.logSince(from), (std::vector<std::string>{"I Showing Rect banner view.",
                                                        "I RectBanner view recorded an impression.",
                                                        "I RectBanner view paid 1200 USD."}));
}

}  // namespace
}  // namespace gallop::testing
