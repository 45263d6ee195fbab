// The second network's start-up: failures are retried after growing pauses.
#include <gtest/gtest.h>

#include "support/ads_fixture.h"

namespace gallop::testing {
namespace {

TEST(AdsSecondNetwork, InitializationFailuresAreRetriedWithGrowingDelays) {
  Settings s = adsTestSettings();
  s.simulation.secondInitFailures = 3;
  s.simulation.secondInitLatency = 0.25;
  s.simulation.secondInitErrorText = "Initialization request timed out.";
  AdsFixture f(s);
  f.w().runFor(10.0);
  const auto& times = f.sim.secondNetwork->stats().initializeTimes;
  ASSERT_EQ(times.size(), 4u);
  const double expectedPause[] = {1.0, 2.0, 4.0};
  for (std::size_t k = 0; k < 3; ++k) {
    // Each attempt waits for the failure (latency) and then the pause.
    EXPECT_NEAR(times[k + 1] - times[k], 0.25 + expectedPause[k], 2.0 / 60.0) << "attempt " << k + 2;
  }
  std::vector<std::string> ovra;
  for (const auto& line : f.logSince(0)) {
    if (line.find("Initializ") != std::string::npos) ovra.push_back(line);
  }
  const std::string failed =
      "I Ovra Ads Initialization Failed: INTERNAL_ERROR - Initialization request timed out.";
  EXPECT_EQ(ovra, (std::vector<std::string>{failed, failed, failed, "I Initialize Completed"}));
  EXPECT_TRUE(f.sim.secondNetwork->isInitialized());
  EXPECT_EQ(f.sim.secondNetwork->stats().lastGameId, "1234567");
}

TEST(AdsSecondNetwork, RetryPauseDoublesUpToAMinuteAndNeverGivesUp) {
  Settings s = adsTestSettings();
  s.simulation.secondInitFailures = 1000;
  // With no latency the gap between two attempts is the pause alone.
  s.simulation.secondInitLatency = 0.0;
  AdsFixture f(s);
  f.w().runFor(400.0);
  const auto& times = f.sim.secondNetwork->stats().initializeTimes;
  // Doubling 32 would give 64, which the limit cuts to 60. The ten pauses add up to 303 seconds,
  // so the eleventh attempt falls well inside the 400 run.
  const double expectedPause[] = {1, 2, 4, 8, 16, 32, 60, 60, 60, 60};
  ASSERT_GE(times.size(), 11u);
  for (std::size_t k = 0; k < 10; ++k) {
    EXPECT_NEAR(times[k + 1] - times[k], expectedPause[k], 2.0 / 60.0) << "pause " << k + 1;
  }
  EXPECT_DOUBLE_EQ(f.manager->ovraRetryDelay(), 60.0);
}

// A client that reports failure inside the initialize call itself.
class FailingAtOnce final : public ads::SecondAdNetworkClient {
 public:
  void initialize(const std::string&, bool, ads::OvraInitializationListener* listener) override {
    ++calls;
    // The listener is called before initialize returns, so a retry made straight from the callback
    // would nest one call inside another without end.
    listener->OnInitializationFailed(ads::OvraInitializationError::AD_BLOCKER_DETECTED, "blocked");
  }
  bool isInitialized() const override { return false; }
  void load(const std::string&, ads::OvraLoadListener*) override {}
  void show(const std::string&, ads::OvraShowListener*) override {}
  int calls = 0;
};

TEST(AdsSecondNetwork, AClientFailingSynchronouslyDoesNotRecurse) {
  AdsFixture f(adsTestSettings(), true, /*createService=*/false);
  auto client = std::make_unique<FailingAtOnce>();
  // The reference is taken before the move empties the pointer; the object itself stays where it
  // is, now owned by the environment.
  FailingAtOnce& failing = *client;
  f.w().service<AdsEnvironment>()->secondNetwork = std::move(client);
  // The manager is built only after the client is in place, so its first attempt already goes to
  // this one.
  f.w().build([&] { f.manager = &createAdsManagerObject(f.w()); });
  f.w().step();
  EXPECT_EQ(failing.calls, 1);
  f.w().runFor(7.5);  // attempts at 0, 1, 3 and 7 s
  // The pause after the fourth attempt is 8 seconds, which puts the fifth at about 15, well after
  // this check.
  EXPECT_EQ(failing.calls, 4);
  EXPECT_EQ(f.logSince(0).back(), "I Ovra Ads Initialization Failed: AD_BLOCKER_DETECTED - blocked");
}

}  // namespace
}  // namespace gallop::testing
