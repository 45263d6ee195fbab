// The service's start-up, the one-instance rule and its settings.
#include <gtest/gtest.h>

#include "support/ads_fixture.h"

namespace gallop::testing {
namespace {

// Runs the ad service against simulated networks and judges it by the captured log, the
// simulators' counters and the banners they hold. AdsFixture normally supplies the world, the
// networks and the service; the tests about copies and lifetime turn off its service and create
// their own, and the last one uses a bare world. Time moves only through step and runFor, so each
// check belongs to a known moment after start-up. response builds the text that the service logs
// for a loaded ad.
std::string response(const std::string& id) {
  return "{ \"ResponseId\": \"" + id + "\", \"Mediation Adapter Class Name\": \"SimulatedAdapter\" }";
}

TEST(AdsStartup, StartsBothNetworksThenAsksForConsentHalfASecondLater) {
  AdsFixture f;
  f.w().step();  // first frame: start-up runs
  EXPECT_EQ(f.logSince(0), std::vector<std::string>{"I init"});
  EXPECT_TRUE(f.sim.network->stats().raiseOnMainThread);
  EXPECT_EQ(f.sim.network->stats().initializeCalls, 1);
  ASSERT_EQ(f.sim.secondNetwork->stats().initializeCalls, 1);
  EXPECT_EQ(f.sim.secondNetwork->stats().lastGameId, "1234567");
  EXPECT_FALSE(f.sim.secondNetwork->stats().lastTestMode);
  EXPECT_EQ(f.sim.consent->stats().updateCalls, 0);

  f.w().runFor(0.45);
  EXPECT_EQ(f.sim.consent->stats().updateCalls, 0) << "consent is asked for only after 0.5 s";
  f.w().runFor(0.1);
  ASSERT_EQ(f.sim.consent->stats().updateCalls, 1);
  // Start-up ran in the first frame, taken as 1/60 s. The request can fall only on a frame, so the
  // tolerance is one frame plus a little for rounding.
  const double startedAt = 1.0 / 60.0;
  EXPECT_NEAR(f.sim.consent->stats().updateTimes[0] - startedAt, 0.5, 1.0 / 60.0 + 1e-9);

  const auto& params = *f.sim.consent->stats().lastParameters;
  EXPECT_FALSE(params.tagForUnderAgeOfConsent);
  EXPECT_EQ(params.consentDebugSettings.debugGeography, ads::DebugGeography::EEA);
  EXPECT_EQ(params.consentDebugSettings.testDeviceHashedIds,
            (std::vector<std::string>{"11111111-2222-3333-4444-555555555555",
                                      "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"}));

  f.w().runFor(1.0);
  // The order matters as much as the text. All five loads are requested and both banners hidden
  // before the first result arrives, and the numbers 1 to 5 in the response ids follow the order
  // of the requests. A log line added to or moved within start-up has to be changed here too.
  const std::vector<std::string> expected = {
      "I init",
      "I Loading banner ad.",
      "I Loading Rect banner ad.",
      "I Loading interstitial ad.",
      "I Loading rewarded ad.",
      "I Loading app open ad.",
      "I hiding banner view.",
      "I Hiding Rect banner view.",
      "I Banner view loaded an ad with response : " + response("sim-banner-1"),
      "I Rect Banner  loaded an ad with response : " + response("sim-rect-2"),
      "I Interstitial ad loaded with response : " + response("sim-interstitial-3"),
      "I Rewarded ad loaded with response : " + response("sim-rewarded-4"),
      "I App open ad loaded with response : " + response("sim-appopen-5"),
      "I Initialize Completed",
      "I Ovra Ads simple Loaded",
      "I Ovra Ads Rewarded Loaded",
  };
  EXPECT_EQ(f.logSince(0), expected);
  EXPECT_EQ(f.sim.secondNetwork->stats().loadRequests,
            (std::vector<std::string>{"Interstitial_Android", "Rewarded_Android"}));

  // Both banners exist and start hidden; the banner sits at the top centre.
  const auto banners = f.sim.network->banners();
  // Fatal, because the lines below index both entries.
  ASSERT_EQ(banners.size(), 2u);
  EXPECT_EQ(banners[0]->adUnitId, "test-banner");
  EXPECT_EQ(banners[0]->size, ads::AdSize::Banner);
  EXPECT_EQ(banners[0]->position, ads::AdPosition::Top);
  EXPECT_FALSE(banners[0]->visible);
  EXPECT_EQ(banners[0]->lastKeywords, std::vector<std::string>{"ovra-adlo-sample"});
  EXPECT_EQ(banners[1]->adUnitId, "test-rect");
  EXPECT_EQ(banners[1]->size, ads::AdSize::MediumRectangle);
  EXPECT_EQ(banners[1]->position, ads::AdPosition::BottomLeft);
  EXPECT_FALSE(banners[1]->visible);
  EXPECT_EQ(f.sim.network->stats().lastAppOpenOrientation, ads::ScreenOrientation::LandscapeLeft);
  // The list holds the full-screen ads alone; the banners' ids are checked on the views above.
  EXPECT_EQ(f.sim.network->stats().loadedAdUnits,
            (std::vector<std::string>{"test-interstitial", "test-rewarded", "test-appopen"}));
  EXPECT_TRUE(f.manager->interstitial && f.manager->_rewardedAd && f.manager->appOpenAd);
}

// One combination of the three position flags, with the value expected in the manager's i and the
// position the network must be given for the banner.
struct PositionCase {
  bool topcenter, topleft, topright;
  int expectedIndex;
  ads::AdPosition expectedPosition;
};

TEST(AdsStartup, PositionFlagsTopCentreWinsThenTopLeftThenTopRight) {
  // With no flag set the result is the same as for topcenter. The row {false, true, true} shows
  // topleft winning over topright, and {true, false, true} shows topcenter winning over topright.
  const PositionCase cases[] = {
      {false, false, false, 0, ads::AdPosition::Top},   {true, true, true, 0, ads::AdPosition::Top},
      {false, true, true, 1, ads::AdPosition::TopLeft}, {false, false, true, 2, ads::AdPosition::TopRight},
      {true, false, true, 0, ads::AdPosition::Top},
  };
  for (const PositionCase& c : cases) {
    Settings s = adsTestSettings();
    s.ads.topcenter = c.topcenter;
    s.ads.topleft = c.topleft;
    s.ads.topright = c.topright;
    // A new world and service for each case, since the flags are given through the settings the
    // fixture is built with.
    AdsFixture f(s);
    f.w().runFor(0.5);
    SCOPED_TRACE(::testing::Message() << c.topcenter << c.topleft << c.topright);
    EXPECT_EQ(f.manager->i, c.expectedIndex);
    ASSERT_FALSE(f.sim.network->banners().empty());
    EXPECT_EQ(f.sim.network->banners()[0]->position, c.expectedPosition);
  }
}

TEST(AdsStartup, TestModeUsesTheNetworksPublishedIdsAndTheTestGameId) {
  Settings s = adsTestSettings();
  s.ads.istest = true;
  AdsFixture f(s);
  f.w().runFor(0.5);
  const ads::TestAdUnitIds ids = ads::SimulatedAdNetwork::publishedTestIds();
  EXPECT_EQ(f.manager->BannerId, ids.banner);
  // In test mode both banner views share one id, so the rectangular one is expected to report
  // ids.banner as well.
  EXPECT_EQ(f.manager->RectBannerId, ids.banner);
  EXPECT_EQ(f.manager->InterstitialId, ids.interstitial);
  EXPECT_EQ(f.manager->adloRewardedVideo, ids.rewarded);
  EXPECT_EQ(f.manager->OpenID, ids.appOpen);
  // The start-up test above expects 1234567 with test mode off, so this value shows that the other
  // game id was chosen.
  EXPECT_EQ(f.manager->ovraid, "7654321");
  EXPECT_EQ(f.sim.secondNetwork->stats().lastGameId, "7654321");
  EXPECT_TRUE(f.sim.secondNetwork->stats().lastTestMode);
  const auto banners = f.sim.network->banners();
  ASSERT_EQ(banners.size(), 2u);
  EXPECT_EQ(banners[0]->adUnitId, ids.banner);
  EXPECT_EQ(banners[1]->adUnitId, ids.banner);
}

TEST(AdsStartup, ASecondCopyDestroysItselfAndTheFirstKeepsItsAds) {
  AdsFixture f(adsTestSettings(), true, /*createService=*/false);
  World& w = f.w();
  // The menu creates a service every time it loads, as a scene holding the object would; the race
  // scene has none.
  w.setScenes({{"menu", [](World& world) { createAdsManagerObject(world); }},
               {"race", [](World& world) { world.createObject("Track"); }}});
  w.loadSceneNow(0);
  w.runFor(1.0);
  AdsManager* first = AdsManager::Instance();
  ASSERT_NE(first, nullptr);
  // Kept for comparison after the reload: an ad loaded again would be a different object.
  auto interstitial = first->interstitial;
  auto rewarded = first->_rewardedAd;
  ASSERT_TRUE(interstitial && rewarded);

  w.loadSceneNow(1);  // the service survives the load
  EXPECT_EQ(AdsManager::Instance(), first);
  // Marks the end of the log so far, so that whatever is logged from here on can be laid to the
  // second copy.
  const std::size_t before = f.logSize();
  w.loadSceneNow(0);  // the menu again: it brings a second copy
  w.runFor(1.0);
  EXPECT_EQ(AdsManager::Instance(), first);
  EXPECT_EQ(w.findObjectsOfType<AdsManager>().size(), 1u);
  EXPECT_EQ(first->interstitial, interstitial);
  EXPECT_EQ(first->_rewardedAd, rewarded);
  EXPECT_EQ(f.logSince(before), std::vector<std::string>{}) << "the copy takes no part";
  // A copy that got as far as starting up would raise these counters to 2 and leave four banners
  // instead of two.
  EXPECT_EQ(f.sim.network->stats().initializeCalls, 1);
  EXPECT_EQ(f.sim.secondNetwork->stats().initializeCalls, 1);
  EXPECT_EQ(f.sim.consent->stats().updateCalls, 1);
  EXPECT_EQ(f.sim.network->banners().size(), 2u);
}

TEST(AdsStartup, InstanceFindsAServiceCreatedBeforeItWokeAndReadsNoneOnceItIsGone) {
  AdsFixture f(adsTestSettings(), true, /*createService=*/false);
  EXPECT_EQ(AdsManager::Instance(), nullptr);
  AdsManager& m = createAdsManagerObject(f.w());  // not awake until the next frame
  EXPECT_EQ(AdsManager::Instance(), &m);
  EXPECT_TRUE(m.object().survivesLoads());
  m.object().destroy();
  // The destruction is given one frame to take effect; m refers to a component that is gone after
  // it and must not be used again.
  f.w().step();
  EXPECT_EQ(AdsManager::Instance(), nullptr);
}

TEST(AdsStartup, VersionLabelComesFromTheSettings) {
  Settings s = adsTestSettings();
  s.ads.versionNo = "V2.7";
  AdsFixture f(s);
  // The test runs no frame of its own first, so the label does not have to wait for the ads to
  // start.
  EXPECT_EQ(f.manager->versionNo, "V2.7");
}

TEST(AdsStartup, WithoutAnAdEnvironmentItLogsOnceAndStaysQuiet) {
  // This test does without the fixture, so it clears the shared ad state itself, before and after.
  // Otherwise a service from another test could be found here, or this one could outlast its
  // world.
  resetAdsStatics();
  World w;
  AdsManager* m = nullptr;
  w.build([&] { m = &w.createObject("AdsManager").add<AdsManager>(); });
  w.runFor(1.0);
  // Each of these calls needs the missing environment; they must return quietly without repeating
  // the error.
  m->showBanner();
  m->ShowAds();
  m->ShowRewardBasedVideo();
  w.runFor(0.5);
  const auto& lines = w.log().captured();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            (LogLine{LogLevel::Error, "AdsManager: the world has no ad environment; ad calls are skipped."}));
  // Counted over start-up and the three calls together, so an error logged on every call would
  // fail here.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), lines[0]), 1);
  resetAdsStatics();
}

}  // namespace
}  // namespace gallop::testing
