// The second simulated ad network: two placements addressed by id.
#include <algorithm>
#include <utility>

#include "platform/ads/simulated_ads.h"
#include "platform/world.h"

namespace gallop::ads {

namespace {
// A game id is exactly seven ASCII digits: "1234567" passes, while "123456" and "123456a" do not.
// The size test also rejects an empty string, for which all_of alone would be true.
bool isGameId(const std::string& s) {
  return s.size() == 7 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

// One show in progress. It is held by shared_ptr so that the auto-close timer can tell this show
// from a later one by pointer identity, even for the same placement.
struct SimulatedSecondNetwork::Showing {
  std::string placementId;
  OvraShowListener* listener;
  // The listener pointer does not own its target, so this token must be checked for expiry before
  // each use of it.
  std::weak_ptr<const bool> listenerAlive;
  double shownAt;
};

// The failure budget is read once here; changing secondInitFailures through settings() later has
// no effect on it.
SimulatedSecondNetwork::SimulatedSecondNetwork(World& world, AppStateNotifier& appState,
                                               const SimAdsSettings& settings, bool autoClose)
    : world_(world),
      appState_(appState),
      settings_(settings),
      dice_(settings.seed ^ 0x5eed2ULL),
      autoClose_(autoClose),
      failuresLeft_(settings.secondInitFailures) {}

SimulatedSecondNetwork::~SimulatedSecondNetwork() = default;

// The result points into settings_, so a load already waiting in the queue sees error texts
// changed through settings() in the meantime. Unknown ids give null.
const SimPlacementSettings* SimulatedSecondNetwork::placement(const std::string& placementId) const {
  if (placementId == kInterstitialPlacement) return &settings_.secondInterstitial;
  if (placementId == kRewardedPlacement) return &settings_.secondRewarded;
  return nullptr;
}

void SimulatedSecondNetwork::initialize(const std::string& gameId, bool testMode,
                                        OvraInitializationListener* listener) {
  ++stats_.initializeCalls;
  stats_.initializeTimes.push_back(world_.time().unscaledTime());
  stats_.lastGameId = gameId;
  stats_.lastTestMode = testMode;
  // Without a listener the attempt is only counted: nothing is queued, so the network does not
  // become initialized.
  if (!listener) return;
  std::weak_ptr<const bool> self = alive_;
  std::weak_ptr<const bool> who = listener->listenerToken();
  world_.mainQueue().postAfter(settings_.secondInitLatency, [this, self, who, listener, gameId] {
    // The self token comes first because the captured this may be gone by now. A dead listener
    // also cancels the attempt, leaving initialized_ and failuresLeft_ as they were.
    if (self.expired() || who.expired()) return;
    if (initialized_) {
      listener->OnInitializationComplete();
    } else if (failuresLeft_ > 0) {
      // Planned failures are used up on delivery and come before the id check. With
      // secondInitFailures at 2, two attempts fail, and the third succeeds if its id is well
      // formed.
      --failuresLeft_;
      listener->OnInitializationFailed(settings_.secondInitError, settings_.secondInitErrorText);
    } else if (!isGameId(gameId)) {
      listener->OnInitializationFailed(OvraInitializationError::INVALID_ARGUMENT,
                                       "Game id \"" + gameId + "\" is not a valid game id.");
    } else {
      initialized_ = true;
      listener->OnInitializationComplete();
    }
  });
}

void SimulatedSecondNetwork::load(const std::string& placementId, OvraLoadListener* listener) {
  stats_.loadRequests.push_back(placementId);
  const SimPlacementSettings* p = placement(placementId);
  const double latency = p ? p->latency : 0.0;
  // The dice roll at request time, so the seeded sequence follows the order of load calls and not
  // their latencies. An unknown placement uses no roll.
  const bool fill = p && dice_.chance(p->fill);
  std::weak_ptr<const bool> self = alive_;
  std::weak_ptr<const bool> who = listener ? listener->listenerToken() : std::weak_ptr<const bool>{};
  world_.mainQueue().postAfter(latency, [this, self, who, listener, placementId, p, fill] {
    if (self.expired()) return;
    // Initialization is judged on delivery, so a load requested early can still fill if
    // initialization finishes first. The ad becomes ready even with no listener left to tell, and
    // a failed load does not clear an earlier ready ad.
    if (initialized_ && p && fill) ready_[placementId] = true;
    if (!listener || who.expired()) return;
    if (!initialized_) {
      listener->OnOvraAdsFailedToLoad(placementId, OvraLoadError::INITIALIZE_FAILED,
                                      "Ads are not initialized.");
    } else if (!p) {
      listener->OnOvraAdsFailedToLoad(placementId, OvraLoadError::INVALID_ARGUMENT,
                                      "Placement \"" + placementId + "\" does not exist.");
    } else if (!fill) {
      listener->OnOvraAdsFailedToLoad(placementId, p->loadError, p->loadErrorText);
    } else {
      listener->OnOvraAdsAdLoaded(placementId);
    }
  });
}

void SimulatedSecondNetwork::show(const std::string& placementId, OvraShowListener* listener) {
  stats_.showRequests.push_back(placementId);
  const SimPlacementSettings* p = placement(placementId);
  std::weak_ptr<const bool> self = alive_;
  std::weak_ptr<const bool> who = listener ? listener->listenerToken() : std::weak_ptr<const bool>{};
  // Failures go through the queue, so the listener is not called from inside show(). The outer
  // lambda captures by reference because it runs only within this call; the posted one copies what
  // it needs.
  auto failWith = [&](OvraShowError error, std::string message) {
    world_.mainQueue().post([self, who, listener, placementId, error, message = std::move(message)] {
      if (self.expired() || !listener || who.expired()) return;
      listener->OnOvraAdsShowFailure(placementId, error, message);
    });
  };
  if (!initialized_) return failWith(OvraShowError::NOT_INITIALIZED, "Ads are not initialized.");
  if (!p)
    return failWith(OvraShowError::INVALID_ARGUMENT, "Placement \"" + placementId + "\" does not exist.");
  if (showing_) return failWith(OvraShowError::ALREADY_SHOWING, "An ad is already showing.");
  if (!ready(placementId))
    return failWith(OvraShowError::NOT_READY, "Placement \"" + placementId + "\" is not ready.");
  // This roll comes last, so rejected requests leave the seeded sequence alone. A failure here
  // keeps the placement ready, and show() can be tried again without a new load.
  if (dice_.chance(p->showFailure)) return failWith(p->showError, p->showErrorText);

  ready_[placementId] = false;  // a shown ad is used up; the placement must load again
  // Set at once, before the start is announced, so a second show() in the same frame gets
  // ALREADY_SHOWING.
  showing_ = std::make_shared<Showing>(Showing{placementId, listener, who, world_.time().unscaledTime()});
  world_.mainQueue().post([this, self, who, listener, placementId] {
    if (self.expired()) return;
    // The app goes to the background before the listener hears of the start, and does so even
    // without a listener.
    appState_.notify(AppState::Background);
    if (listener && !who.expired()) listener->OnOvraAdsShowStart(placementId);
  });
  if (autoClose_) {
    std::weak_ptr<Showing> current = showing_;
    world_.mainQueue().postAfter(settings_.displaySeconds, [this, self, current] {
      // Stops an old timer from closing a newer ad. With a display time of 5 s, an ad shown at 0
      // and closed at 2 leaves a timer for 5; an ad shown at 3 ignores it and waits for its own at
      // 8.
      if (self.expired() || current.expired() || current.lock() != showing_) return;
      finishShow(true);
    });
  }
}

// Frees the screen immediately but reports through the queue, so showing() is already empty when
// the listener gets the completion.
void SimulatedSecondNetwork::finishShow(bool toTheEnd) {
  std::shared_ptr<Showing> done = std::move(showing_);
  showing_.reset();
  if (!done) return;
  std::weak_ptr<const bool> self = alive_;
  // The lambda owns the finished show, which keeps its placement id and listener token available
  // after showing_ is cleared.
  world_.mainQueue().post([this, self, done, toTheEnd] {
    if (self.expired()) return;
    if (done->listener && !done->listenerAlive.expired()) {
      done->listener->OnOvraAdsShowComplete(done->placementId, toTheEnd ? OvraShowCompletionState::COMPLETED
                                                                        : OvraShowCompletionState::SKIPPED);
    }
    // Sent after the completion callback, and also when the listener is gone; otherwise the app
    // would stay in the background.
    appState_.notify(AppState::Foreground);
  });
}

bool SimulatedSecondNetwork::ready(const std::string& placementId) const {
  auto it = ready_.find(placementId);
  return it != ready_.end() && it->second;
}

std::optional<std::string> SimulatedSecondNetwork::showing() const {
  if (!showing_) return std::nullopt;
  return showing_->placementId;
}

double SimulatedSecondNetwork::showingSeconds() const {
  return showing_ ? world_.time().unscaledTime() - showing_->shownAt : 0.0;
}

bool SimulatedSecondNetwork::closeShowing() {
  if (!showing_) return false;
  const double played = world_.time().unscaledTime() - showing_->shownAt;
  // The tiny margin absorbs floating-point error: with a display time of 5 s, 4.9999999999 s
  // counts as completed and 4.9 s as skipped.
  finishShow(played + 1e-9 >= settings_.displaySeconds);
  return true;
}

}  // namespace gallop::ads
