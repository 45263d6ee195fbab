#pragma once
// The ad service's surroundings, registered in the world: its settings and the clients it
// talks to. Simulated clients by default; a real SDK plugs in behind the same interfaces.
#include <chrono>
#include <functional>
#include <memory>

#include "platform/ads/ad_network.h"
#include "platform/ads/app_state.h"
#include "platform/ads/consent.h"
#include "platform/ads/second_network.h"
#include "platform/settings.h"

namespace gallop {

struct AdsEnvironment {
  using Clock = std::chrono::system_clock;

  AdServiceSettings settings;
  // Declared first so that it outlives the clients that send the app away.
  std::unique_ptr<ads::AppStateNotifier> appState;
  std::unique_ptr<ads::AdNetworkClient> network;
  std::unique_ptr<ads::SecondAdNetworkClient> secondNetwork;
  std::unique_ptr<ads::ConsentService> consent;
  // Wall-clock time, for the app-open ad's lifetime.
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

}  // namespace gallop
