#pragma once
// A world with the simulated ad networks and consent service installed and an object
// carrying the ad service, for tests of the service and of the scenes that call it.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "platform/ads/ads_environment.h"
#include "platform/ads/simulated_ads.h"
#include "platform/settings.h"
#include "platform/world.h"

namespace gallop::testing {

// Deterministic settings: every load fills, no failures, short fixed latencies
// (network results 0.1 s, second network 0.2 s, consent 0.1 s, full-screen ads 1 s),
// consent region outside the EEA. Ids are plain test values.
Settings adsTestSettings();

// Installs the simulated clients in `world` (as its AdsEnvironment), reading the wall
// clock from adsTestClock(). Returns the concrete simulations for inspection.
SimulatedAds installSimulatedAds(World& world, const Settings& settings = adsTestSettings(),
                                 bool headless = true);

// Creates a root object "AdsManager" carrying the service, wired from the environment's
// settings as the scene would be. Call inside World::build or between frames.
AdsManager& createAdsManagerObject(World& world, const std::string& name = "AdsManager");

// Clears the service's class-level values between tests (they live as long as the process).
void resetAdsStatics();

// The manual wall clock used by installSimulatedAds, shared by every world of the process;
// AdsFixture sets it to 1 June 2024, 10:00 UTC.
AdsEnvironment::Clock::time_point& adsTestClock();
void advanceAdsTestClock(std::chrono::seconds by);

// World + simulated ads + service, ready to step.
struct AdsFixture {
  explicit AdsFixture(const Settings& settings = adsTestSettings(), bool headless = true,
                      bool createService = true);
  ~AdsFixture();

  World& w() { return *world; }
  Log& log() { return world->log(); }
  std::vector<std::string> logTexts() const { return world->log().texts(); }
  // Log lines from index `from` on, as "I text" / "E text".
  std::vector<std::string> logSince(std::size_t from) const;
  std::size_t logSize() const { return world->log().captured().size(); }

  std::unique_ptr<World> world;
  SimulatedAds sim;
  AdsManager* manager = nullptr;
};

}  // namespace gallop::testing
