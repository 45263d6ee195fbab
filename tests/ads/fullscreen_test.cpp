// Interstitials, the app-open ad and the policy on return to the foreground.
#include <gtest/gtest.h>

#include "support/ads_fixture.h"

namespace gallop::testing {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// Full-screen ads are shown through the manager on two simulated networks, and the tests check the
// log order, the ad handles and what happens when the app returns to the foreground. The static
// OpenAppPause flag links these: showing the game's own ad sets it, and the next return clears it
// and skips the app-open ad that once. Headless fixtures close a shown ad by themselves, while the
// others keep it on screen until closeShowing. This filter accepts its text anywhere in a line,
// because log lines begin with a level letter.
std::vector<std::string> withPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    if (l.find(prefix) != std::string::npos) out.push_back(l);
  }
  return out;
}

// The player leaves the app and comes back.
void leaveAndReturn(World& w) {
  // Both changes happen without a step between them, so callers run the world afterwards before
  // they look at the result.
  w.setAppPaused(true);
  w.setAppPaused(false);
}

TEST(AdsInterstitial, ShownClosedThenDestroyedAndReloadedAndNoAppOpenAdOnReturn) {
  AdsFixture f;
  f.w().runFor(1.0);
  // The old handle is kept so that the reload can be shown to have produced a different ad.
  auto shown = f.manager->interstitial;
  ASSERT_TRUE(shown);
  const std::size_t from = f.logSize();
  f.manager->ShowAds();
  // The flag has to be up before the next step, since that step sends the app to the background
  // and the later return reads it.
  EXPECT_TRUE(AdsManager::OpenAppPause);
  f.w().step();
  EXPECT_TRUE(f.w().appPaused()) << "the ad's screen sends the app to the background";
  EXPECT_EQ(f.sim.network->showing(), ads::SimFullScreenKind::Interstitial);
  f.w().runFor(1.0);
  EXPECT_FALSE(f.w().appPaused());
  EXPECT_FALSE(AdsManager::OpenAppPause) << "the return from the game's own ad clears the flag";
  EXPECT_EQ(f.sim.network->stats().shows, 1) << "no app-open ad on top of it";

  // The list ends with the load request because the replacement has not arrived yet. The 0.2
  // seconds run afterwards are what fill the handle again.
  const std::vector<std::string> expected = {
      "I Showing interstitial ad.",
      "I Interstitial ad full screen content opened.",
      "I Interstitial ad recorded an impression.",
      "I Interstitial ad paid 24000 USD.",
      "I Interstitial ad full screen content closed.",
      "I Destroying interstitial ad.",
      "I Loading interstitial ad.",
  };
  EXPECT_EQ(f.logSince(from), expected);
  f.w().runFor(0.2);
  ASSERT_TRUE(f.manager->interstitial);
  EXPECT_NE(f.manager->interstitial, shown);
  EXPECT_EQ(f.sim.network->stats().destroyedAds, 1);
}

TEST(AdsInterstitial, NotReadyFallsBackToTheSecondNetworkWhenItIsInitialized) {
  struct Case {
    const char* name;
    int secondInitFailures;  // a large number keeps it uninitialized
    double secondFill;       // 0: initialized but nothing loaded
    bool expectShowRequest;
    bool expectFlag;
    std::vector<std::string> expectedLines;
  };
  // The flag goes with the request and not with its success: the third row asks the second
  // network, gets NOT_READY and still leaves the flag set, while the second row makes no request
  // and leaves it clear.
  const Case cases[] = {
      {"second network ready", 0, 1.0, true, true, {"E Interstitial ad is not ready yet."}},
      {"second network not initialized", 1000, 1.0, false, false, {"E Interstitial ad is not ready yet."}},
      {"second network without an ad",
       0,
       0.0,
       true,
       true,
       {"E Interstitial ad is not ready yet.",
        "I Error showing Ovra Simple Unit: Interstitial_Android - NOT_READY - Placement "
        "\"Interstitial_Android\" is not ready."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s = adsTestSettings();
    s.simulation.interstitial.fill = 0.0;
    s.simulation.secondInitFailures = c.secondInitFailures;
    s.simulation.secondInterstitial.fill = c.secondFill;
    AdsFixture f(s, /*headless=*/false);  // keep a started show on screen
    f.w().runFor(1.0);
    ASSERT_FALSE(f.manager->interstitial);
    const std::size_t from = f.logSize();
    f.manager->ShowAds();
    f.w().step();
    const auto requests = f.sim.secondNetwork->stats().showRequests;
    EXPECT_EQ(requests, c.expectShowRequest ? std::vector<std::string>{"Interstitial_Android"}
                                            : std::vector<std::string>{});
    EXPECT_EQ(AdsManager::OpenAppPause, c.expectFlag);
    std::vector<std::string> lines = f.logSince(from);
    // With 1000 failures configured, the second network's start-up retries can write lines after
    // the mark. They have nothing to do with ShowAds, so they are removed before comparing.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& l) {
                                 return l.find("Initialization Failed") != std::string::npos;
                               }),
                lines.end());
    EXPECT_EQ(lines, c.expectedLines);
    // The single load is the one made at start-up.
    EXPECT_EQ(f.sim.network->stats().interstitialLoads, 1) << "ShowAds never asks for a new interstitial";
  }
}

TEST(AdsInterstitial, SecondNetworkInterstitialCompletesAndLoadsAgain) {
  Settings s = adsTestSettings();
  s.simulation.interstitial.fill = 0.0;
  AdsFixture f(s);
  f.w().runFor(1.0);
  const std::size_t from = f.logSize();
  f.manager->ShowAds();
  f.w().runFor(1.5);
  // Only the second network's lines matter here, and the completion has to come before the new
  // load is reported.
  EXPECT_EQ(withPrefix(f.logSince(from), "Ovra"),
            (std::vector<std::string>{"I Ovra Ads Int Ad Completed", "I Ovra Ads simple Loaded"}));
  // Completing the show asks for the same placement again, so it is the latest load request.
  EXPECT_EQ(f.sim.secondNetwork->stats().loadRequests.back(), "Interstitial_Android");
  EXPECT_FALSE(AdsManager::OpenAppPause);
  EXPECT_EQ(f.sim.network->stats().shows, 0) << "no app-open ad after the game's own ad";
}

TEST(AdsInterstitial, FailedShowKeepsTheAdAndTheFlagUntilTheNextReturn) {
  Settings s = adsTestSettings();
  s.simulation.interstitial.showFailure = 1.0;
  s.simulation.interstitial.showErrorText = "Ad not in foreground.";
  AdsFixture f(s);
  f.w().runFor(1.0);
  auto ad = f.manager->interstitial;
  const std::size_t from = f.logSize();
  f.manager->ShowAds();
  f.w().runFor(0.5);
  EXPECT_EQ(
      f.logSince(from),
      (std::vector<std::string>{"I Showing interstitial ad.",
                                "E Interstitial ad failed to open full screen content with error : Code: 0, "
                                "Message: Ad not in foreground."}));
  // A failed show keeps its ad, unlike a closed one, which is destroyed and replaced.
  EXPECT_EQ(f.manager->interstitial, ad);
  EXPECT_FALSE(f.w().appPaused());
  // The ad never opened, so the app was never sent to the background and no return has cleared the
  // flag.
  EXPECT_TRUE(AdsManager::OpenAppPause);

  leaveAndReturn(f.w());  // the next genuine return: still no app-open ad, flag cleared
  f.w().step();
  EXPECT_FALSE(AdsManager::OpenAppPause);
  EXPECT_FALSE(f.sim.network->showing().has_value());
  // Taking the count here keeps the next check independent of whether the failed attempt was
  // counted as a show.
  const int showsBefore = f.sim.network->stats().shows;
  leaveAndReturn(f.w());  // and the one after shows the app-open ad
  f.w().step();
  EXPECT_EQ(f.sim.network->stats().shows, showsBefore + 1);
  EXPECT_EQ(f.sim.network->showing(), ads::SimFullScreenKind::AppOpen);
}

TEST(AdsInterstitial, ShowAdloInterstitailReloadsWhenNotReady) {
  Settings s = adsTestSettings();
  s.simulation.interstitial.fill = 0.0;
  AdsFixture f(s);
  f.w().runFor(1.0);
  const std::size_t from = f.logSize();
  // Unlike ShowAds, this call asks for a new interstitial when none is ready, and it touches
  // neither the second network nor the flag.
  f.manager->ShowAdloInterstitail();
  EXPECT_EQ(f.logSince(from),
            (std::vector<std::string>{"E Interstitial ad is not ready yet.", "I Loading interstitial ad."}));
  EXPECT_TRUE(f.sim.secondNetwork->stats().showRequests.empty());
  EXPECT_FALSE(AdsManager::OpenAppPause);
}

TEST(AdsAppOpen, AvailableForJustUnderFourHours) {
  AdsFixture f;
  f.w().runFor(1.0);
  ASSERT_TRUE(f.manager->appOpenAd);
  // After 239 minutes the ad still counts as available. One more minute makes 240, and it no
  // longer does, so the four-hour limit itself is excluded.
  advanceAdsTestClock(hours(3) + minutes(59));
  EXPECT_TRUE(f.manager->IsAdAvailable());
  advanceAdsTestClock(minutes(1));
  EXPECT_FALSE(f.manager->IsAdAvailable());

  // A stale ad is neither shown nor replaced on return.
  auto stale = f.manager->appOpenAd;
  const std::size_t from = f.logSize();
  leaveAndReturn(f.w());
  f.w().runFor(0.5);
  EXPECT_EQ(f.logSince(from), std::vector<std::string>{});
  EXPECT_EQ(f.manager->appOpenAd, stale);
  EXPECT_EQ(f.sim.network->stats().shows, 0);
}

TEST(AdsAppOpen, ShownOnReturnDroppedOnCloseAndLoadedAgain) {
  // Without the headless user the ad stays open, which allows a second return while it is still
  // showing.
  AdsFixture f(adsTestSettings(), /*headless=*/false);
  f.w().runFor(1.0);
  // The count is noted because a closed app-open ad is only let go, whereas a closed interstitial
  // is destroyed and raises it.
  const int destroyedBefore = f.sim.network->stats().destroyedAds;
  const std::size_t from = f.logSize();
  leaveAndReturn(f.w());
  f.w().step();
  EXPECT_TRUE(f.manager->isShowingAd);
  leaveAndReturn(f.w());  // returning while it is on screen does not show it again
  f.w().step();
  EXPECT_EQ(f.sim.network->stats().shows, 1);

  ASSERT_TRUE(f.sim.network->closeShowing());
  f.w().step();
  EXPECT_FALSE(f.manager->isShowingAd);
  // The handle is empty straight after the close because the replacement is still loading; it is
  // filled 0.2 seconds later.
  EXPECT_FALSE(f.manager->appOpenAd);
  EXPECT_EQ(f.logSince(from), (std::vector<std::string>{
                                  "I App open ad full screen content opened.",
                                  "I App open ad recorded an impression.", "I App open ad paid 24000 USD.",
                                  "I App open ad full screen content closed.", "I Loading app open ad."}));
  EXPECT_EQ(f.sim.network->stats().destroyedAds, destroyedBefore) << "dropped, not destroyed";
  EXPECT_EQ(f.sim.network->stats().shows, 1) << "the return after the close shows nothing";
  f.w().runFor(0.2);
  EXPECT_TRUE(f.manager->appOpenAd);
}

TEST(AdsAppOpen, FailureToOpenResetsAndLoadsAgain) {
  Settings s = adsTestSettings();
  s.simulation.appOpen.showFailure = 1.0;
  s.simulation.appOpen.showErrorText = "Busy.";
  AdsFixture f(s);
  f.w().runFor(1.0);
  const std::size_t from = f.logSize();
  leaveAndReturn(f.w());
  f.w().step();
  // Here a failed show does lead to a new load, in contrast to the interstitial, which keeps its
  // ad and logs no load.
  EXPECT_EQ(f.logSince(from),
            (std::vector<std::string>{
                "E App open ad failed to open full screen content with error : Code: 0, Message: Busy.",
                "I Loading app open ad."}));
  EXPECT_FALSE(f.manager->isShowingAd);
}

TEST(AdsAppOpen, ShowOpenAdWithoutAnAdSaysSoInRed) {
  Settings s = adsTestSettings();
  s.simulation.appOpen.fill = 0.0;
  AdsFixture f(s);
  f.w().runFor(1.0);
  const std::size_t from = f.logSize();
  f.manager->ShowOpenAd();
  // Two calls share one expected line: with no ad held, asking for its response info adds nothing
  // to the not-ready message.
  f.manager->LogOpenadResponseInfo();
  EXPECT_EQ(f.logSince(from), std::vector<std::string>{"I <color=red>App open ad is not ready yet.</color>"});
}

}  // namespace
}  // namespace gallop::testing
