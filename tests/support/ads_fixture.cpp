/*
 * Builds the world that ad tests run in, with simulated networks and a hand-driven wall clock. The
 * settings go to the simulated environment, the environment goes into the world as a service, and
 * the manager object then takes its own settings from that service, so installation has to come
 * before creation. The manager's static values and the clock outlast any one world, so the fixture
 * resets them itself.
 */
#include "support/ads_fixture.h"

namespace gallop::testing {

namespace {
// 1 June 2024, 10:00:00 UTC: a fixed start so that lifetimes read as times of day.
constexpr std::chrono::seconds kClockStart{1717236000};
}  // namespace

Settings adsTestSettings() {
  Settings s;
  AdServiceSettings& a = s.ads;
  a.BannerId = "test-banner";
  a.RectBannerId = "test-rect";
  a.adloRewardedVideo = "test-rewarded";
  a.InterstitialId = "test-interstitial";
  a.ovraid = "1234567";
  a.OpenID = "test-appopen";
  a.testGameId = "7654321";
  a.istest = false;
  a.topcenter = true;
  a.versionNo = "V1.0";
  a.consentTestDeviceIds = {"11111111-2222-3333-4444-555555555555", "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"};
  s.pages = {"https://example.com/store", "https://example.com/dev", "https://example.com/privacy"};

  SimAdsSettings& sim = s.simulation;
  sim.seed = 7;
  sim.initLatency = 0.1;
  sim.displaySeconds = 1.0;
  for (SimFormatSettings* f :
       {&sim.banner, &sim.rectBanner, &sim.interstitial, &sim.rewarded, &sim.appOpen}) {
    // A test that needs a failed load or show changes these fields in its own copy of the settings
    // before handing it to the fixture.
    f->fill = 1.0;
    f->latency = 0.1;
    f->showFailure = 0.0;
  }
  sim.secondInitLatency = 0.25;
  sim.secondInitFailures = 0;
  for (SimPlacementSettings* p : {&sim.secondInterstitial, &sim.secondRewarded}) {
    p->fill = 1.0;
    p->latency = 0.25;
    p->showFailure = 0.0;
  }
  sim.consent.latency = 0.1;
  sim.consent.region = ConsentRegion::Other;
  sim.consent.formAvailable = true;
  sim.consent.answer = ConsentAnswer::Consent;
  sim.consent.answerSeconds = 0.5;
  return s;
}

// Returned by reference so the fixture can rewind it by assignment. Time stands still until a test
// moves it; stepping the world does not touch it here.
AdsEnvironment::Clock::time_point& adsTestClock() {
  static AdsEnvironment::Clock::time_point clock{kClockStart};
  return clock;
}

void advanceAdsTestClock(std::chrono::seconds by) { adsTestClock() += by; }

SimulatedAds installSimulatedAds(World& world, const Settings& settings, bool headless) {
  SimulatedAds out;
  auto env = makeSimulatedAdsEnvironment(world, settings, headless, &out);
  // Reads the clock at each call, so an advance made after installation is seen too.
  env->now = [] { return adsTestClock(); };
  world.provide<AdsEnvironment>(std::move(env));
  return out;
}

AdsManager& createAdsManagerObject(World& world, const std::string& name) {
  SceneObject& o = world.createObject(name);
  AdsManager& m = o.add<AdsManager>();
  // With no environment in the world the manager is still created and returned, but left
  // unconfigured.
  if (const AdsEnvironment* env = world.service<AdsEnvironment>()) configureAdsManager(m, env->settings);
  return m;
}

void resetAdsStatics() {
  AdsManager::_instance.reset();
  AdsManager::OpenAppPause = false;
}

AdsFixture::AdsFixture(const Settings& settings, bool headless, bool createService) {
  resetAdsStatics();
  adsTestClock() = AdsEnvironment::Clock::time_point{kClockStart};
  world = std::make_unique<World>();
  sim = installSimulatedAds(*world, settings, headless);
  if (createService) {
    // Without createService this is skipped and manager stays null.
    world->build([&] { manager = &createAdsManagerObject(*world); });
  }
}

AdsFixture::~AdsFixture() {
  // The world goes first, so anything its teardown leaves in the statics is cleared as well.
  world.reset();
  resetAdsStatics();
}

std::vector<std::string> AdsFixture::logSince(std::size_t from) const {
  std::vector<std::string> out;
  const auto& lines = world->log().captured();
  // A start at or past the end gives an empty list. Every level other than Info is marked "E ".
  for (std::size_t k = from; k < lines.size(); ++k) {
    out.push_back((lines[k].level == LogLevel::Info ? "I " : "E ") + lines[k].text);
  }
  return out;
}

}  // namespace gallop::testing
