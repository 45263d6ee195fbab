// The first simulated ad network: banners and the three full-screen formats.
#include <functional>
#include <utility>

#include "platform/ads/simulated_ads.h"
#include "platform/random_draws.h"
#include "platform/world.h"

namespace gallop::ads {

namespace {
// Amounts are in millionths of the currency: 1200 is 0.0012 USD for a banner impression and 24000
// is 0.024 USD for a full-screen one.
constexpr const char* kCurrency = "USD";
constexpr std::int64_t kBannerMicros = 1200;
constexpr std::int64_t kFullScreenMicros = 24000;
}  // namespace

// Certain outcomes return without drawing a number, so a format with probability 0 or 1 does not
// advance the engine and leaves the random sequence of the other formats unchanged.
bool SimDice::chance(double p) {
  if (p <= 0.0) return false;
  if (p >= 1.0) return true;
  return draws::uniform(engine_, 0.0, 1.0) < p;
}

const char* simFullScreenName(SimFullScreenKind kind) {
  switch (kind) {
    case SimFullScreenKind::Interstitial:
      return "interstitial";
    case SimFullScreenKind::Rewarded:
      return "rewarded";
    case SimFullScreenKind::AppOpen:
      return "app open";
  }
  // Reached only by a value outside the enum; it gives every path a return value.
  return "interstitial";
}

// A full-screen ad on screen, as the network tracks it.
class SimShowable {
 public:
  virtual ~SimShowable() = default;
  // `toTheEnd` decides whether a reward callback runs; the closed event does not depend on it.
  virtual void finish(bool toTheEnd) = 0;
  virtual double shownAt() const = 0;
  virtual void click() = 0;
  virtual SimFullScreenKind kind() const = 0;
};

// State used by the network, its banner views, its ads and their queued tasks. Each holds it by
// shared_ptr, so a task can still run after the network object has gone. The world and the
// notifier are held by reference and must outlive all of them.
struct SimulatedAdNetwork::Shared {
  Shared(World& w, AppStateNotifier& a, const SimAdsSettings& s, bool close)
      : world(w), appState(a), settings(s), dice(s.seed), autoClose(close) {}
  World& world;
  AppStateNotifier& appState;
  SimAdsSettings settings;
  SimDice dice;
  bool autoClose;
  SimNetworkStats stats;
  // Entries are added and never removed, even when their view is gone, so pointers handed out by
  // banners() stay valid as long as this state does.
  std::vector<std::shared_ptr<SimBannerState>> banners;
  // Weak, so an ad released by its owner while on screen stops counting as showing and no longer
  // blocks the next one.
  std::weak_ptr<SimShowable> showing;
  int served = 0;  // numbers response ids
  // How each live banner view takes a click.
  std::vector<std::pair<const SimBannerState*, std::function<void()>>> bannerClicks;

  // One counter numbers all formats together: a first banner gets "sim-banner-1" and a rewarded ad
  // after it "sim-rewarded-2".
  ResponseInfo nextResponse(const char* format) {
    return ResponseInfo{"sim-" + std::string(format) + "-" + std::to_string(++served), "SimulatedAdapter"};
  }
};

namespace {

// Calls a copy of `handler`: the handler may drop the very object that holds it.
template <class H, class... A>
void fire(const H& handler, A&&... args) {
  if (!handler) return;
  H copy = handler;
  copy(std::forward<A>(args)...);
}

// A banner view whose visible state is shared with the network, which inspects it through
// banners(). The format settings are copied at creation, so later changes to the network's
// settings do not reach an existing view. Events go through post(), never straight out of the
// caller's call.
class SimBannerView final : public BannerView {
 public:
  SimBannerView(std::shared_ptr<SimulatedAdNetwork::Shared> shared, std::shared_ptr<SimBannerState> state,
                const SimFormatSettings& format)
      : shared_(std::move(shared)), state_(std::move(state)), format_(format) {
    // The stored click captures a raw `this`, so the destructor must remove the entry. The state's
    // address serves as the key.
    shared_->bannerClicks.emplace_back(state_.get(), [this] { post(0.0, [this] { fire(events.onAdClicked); }); });
  }
  ~SimBannerView() override {
    state_->destroyed = true;
    std::erase_if(shared_->bannerClicks, [this](const auto& c) { return c.first == state_.get(); });
  }

  void loadAd(const AdRequest& request) override {
    if (state_->destroyed) return;
    ++state_->loadRequests;
    state_->lastKeywords = request.keywords;
    // The outcome is drawn when the request is made, not when it is delivered, so the random
    // sequence follows the order of the calls whatever the latencies are.
    const bool fill = shared_->dice.chance(format_.fill);
    // Numbers the requests so that only the latest one reports. If request 2 is made before
    // request 1 arrives, the first callback finds 1 != 2 and ends without an event.
    const int request_no = ++requests_;
    post(format_.latency, [this, fill, request_no] {
      if (request_no != requests_) return;  // a newer request replaced this one
      // A failed reload returns before touching the state, so an ad loaded earlier stays in place
      // with its response.
      if (!fill) {
        fire(events.onBannerAdLoadFailed, LoadAdError{format_.loadError, format_.loadErrorText});
        return;
      }
      state_->hasAd = true;
      response_ = shared_->nextResponse(state_->size == AdSize::Banner ? "banner" : "rect");
      // A new ad may count an impression again. If the view is hidden now, the impression waits
      // for show().
      impressionSent_ = false;
      fire(events.onBannerAdLoaded);
      if (state_->visible) recordImpression();
    });
  }
  void show() override {
    if (state_->destroyed) return;
    state_->visible = true;
    if (state_->hasAd && !impressionSent_) recordImpression();
  }
  void hide() override { state_->visible = false; }
  void destroy() override {
    state_->destroyed = true;
    state_->visible = false;
    state_->hasAd = false;
  }
  void setPosition(AdPosition position) override { state_->position = position; }
  std::optional<ResponseInfo> getResponseInfo() const override {
    if (!state_->hasAd) return std::nullopt;
    return response_;
  }

 private:
  void recordImpression() {
    // Set before the event is queued, so a second show() ahead of its delivery does not count the
    // same ad twice.
    impressionSent_ = true;
    post(0.0, [this] {
      fire(events.onAdImpressionRecorded);
      fire(events.onAdPaid, AdValue{kBannerMicros, kCurrency});
    });
  }
  // Delivers on the main loop unless the view has gone in the meantime.
  template <class F>
  void post(double delay, F f) {
    // Two separate ends are covered. The weak pointer expires when the view object is deleted,
    // after which the captured `this` may not be touched; the destroyed flag covers destroy() on a
    // view that still exists.
    std::weak_ptr<const bool> alive = alive_;
    shared_->world.mainQueue().postAfter(delay, [alive, f = std::move(f), state = state_] {
      if (alive.expired() || state->destroyed) return;
      f();
    });
  }

  std::shared_ptr<SimulatedAdNetwork::Shared> shared_;
  std::shared_ptr<SimBannerState> state_;
  SimFormatSettings format_;
  ResponseInfo response_;
  bool impressionSent_ = false;
  int requests_ = 0;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

// One implementation for the three full-screen formats, with `Base` giving the interface. Only one
// of the two show() overloads overrides a method of a given base, which is why neither is marked
// override. Objects must be owned by a shared_ptr, as loadFullScreen creates them, because
// shared_from_this() is used throughout.
template <class Base>
class SimFullScreen final : public Base,
                            public SimShowable,
                            public std::enable_shared_from_this<SimFullScreen<Base>> {
 public:
  SimFullScreen(std::shared_ptr<SimulatedAdNetwork::Shared> shared, SimFullScreenKind kind,
                const SimFormatSettings& format, ResponseInfo response)
      : shared_(std::move(shared)), kind_(kind), format_(format), response_(std::move(response)) {}

  // An ad can be displayed once. This does not consider other ads, so show() may still fail with
  // code 3 after a true result here.
  bool canShowAd() const override { return !destroyed_ && !used_; }
  // Counted once however often it is called. An ad on screen is not taken down: its handlers fall
  // silent, and finish() still ends the display.
  void destroy() override {
    if (destroyed_) return;
    destroyed_ = true;
    ++shared_->stats.destroyedAds;
  }
  std::optional<ResponseInfo> getResponseInfo() const override { return response_; }
  SimFullScreenKind kind() const override { return kind_; }
  double shownAt() const override { return shownAt_; }

  void show() { showWith({}); }
  void show(std::function<void(const Reward&)> onReward) { showWith(std::move(onReward)); }

  void finish(bool toTheEnd) override {
    // The automatic close and closeShowing() can both reach the same ad; whichever comes second
    // stops here, so the reward and the closed event are not repeated.
    if (!onScreen_) return;
    onScreen_ = false;
    // Freed before the events are queued, so a closed handler can show another ad without being
    // refused as busy.
    shared_->showing.reset();
    auto self = this->shared_from_this();
    // The player is back in the game: reward first, then the closed event, then the app
    // returns to the foreground.
    shared_->world.mainQueue().post([self, toTheEnd, reward = std::move(onReward_)] {
      if (toTheEnd && reward && !self->destroyed_) {
        reward(Reward{10.0, "coins"});
      }
      // Tested again because the reward handler may have destroyed the ad.
      if (!self->destroyed_) fire(self->events.onAdFullScreenContentClosed);
      // Sent for a destroyed ad too, as the matching background notice was, so the app does not
      // stay in the background.
      self->shared_->appState.notify(AppState::Foreground);
    });
  }
  void click() override {
    auto self = this->shared_from_this();
    shared_->world.mainQueue().post([self] {
      if (!self->destroyed_) fire(self->events.onAdClicked);
    });
  }

 private:
  // Either refuses with a failed event or puts the ad on screen. Refusals also count in
  // stats.shows. They leave `used_` untouched, so an ad refused because another was showing can be
  // tried again later.
  void showWith(std::function<void(const Reward&)> onReward) {
    ++shared_->stats.shows;
    auto self = this->shared_from_this();
    const bool busy = !shared_->showing.expired();
    // The dice come last, so a call refused for another reason draws no random number. The error
    // below is chosen in the same order, and its last case is reached only when the dice caused
    // the failure.
    if (destroyed_ || used_ || busy || shared_->dice.chance(format_.showFailure)) {
      const AdError error = destroyed_ ? AdError{1, "The ad has been destroyed."}
                            : used_    ? AdError{2, "The ad has already been shown."}
                            : busy     ? AdError{3, "Another full screen ad is showing."}
                                       : AdError{0, format_.showErrorText};
      shared_->world.mainQueue().post([self, error] {
        if (!self->destroyed_) fire(self->events.onAdFullScreenContentFailed, error);
      });
      return;
    }
    used_ = true;
    onScreen_ = true;
    // closeShowing() and showingSeconds() subtract this from the same clock, so all three must
    // keep using unscaledTime().
    shownAt_ = shared_->world.time().unscaledTime();
    onReward_ = std::move(onReward);
    // Claimed at once rather than in the queued task, so a second ad shown before the queue runs
    // is already refused as busy.
    shared_->showing = std::static_pointer_cast<SimShowable>(self);
    // The ad's screen covers the game: the app goes to the background.
    shared_->world.mainQueue().post([self] {
      self->shared_->appState.notify(AppState::Background);
      if (self->destroyed_) return;
      fire(self->events.onAdFullScreenContentOpened);
      fire(self->events.onAdImpressionRecorded);
      fire(self->events.onAdPaid, AdValue{kFullScreenMicros, kCurrency});
    });
    if (shared_->autoClose) {
      // The timer holds the ad weakly, so it does not keep an ad alive that its owner has
      // released. Closing this way counts as watched to the end.
      std::weak_ptr<SimFullScreen> weak = self;
      shared_->world.mainQueue().postAfter(shared_->settings.displaySeconds, [weak] {
        if (auto ad = weak.lock()) ad->finish(true);
      });
    }
  }

  std::shared_ptr<SimulatedAdNetwork::Shared> shared_;
  SimFullScreenKind kind_;
  SimFormatSettings format_;
  ResponseInfo response_;
  std::function<void(const Reward&)> onReward_;
  bool destroyed_ = false;
  bool used_ = false;
  bool onScreen_ = false;
  double shownAt_ = 0.0;
};

// Links each ad interface to its kind and to the word used in its response ids. The general
// template has no definition, so loading an unlisted type fails to compile.
template <class Ad>
struct FullScreenOf;
template <>
struct FullScreenOf<InterstitialAd> {
  static constexpr SimFullScreenKind kind = SimFullScreenKind::Interstitial;
  static constexpr const char* name = "interstitial";
};
template <>
struct FullScreenOf<RewardedAd> {
  static constexpr SimFullScreenKind kind = SimFullScreenKind::Rewarded;
  static constexpr const char* name = "rewarded";
};
template <>
struct FullScreenOf<AppOpenAd> {
  static constexpr SimFullScreenKind kind = SimFullScreenKind::AppOpen;
  static constexpr const char* name = "appopen";
};

// Shared path of the three load calls. The fill is drawn now, and the callback later gets either
// an ad or an error, never both. `format` is captured by copy, so changing the settings does not
// affect a load under way. The response number is taken at delivery, so unfilled loads use none.
template <class Ad>
void loadFullScreen(const std::shared_ptr<SimulatedAdNetwork::Shared>& shared, const std::string& adUnitId,
                    const SimFormatSettings& format, LoadCallback<Ad> onLoaded) {
  shared->stats.loadedAdUnits.push_back(adUnitId);
  const bool fill = shared->dice.chance(format.fill);
  shared->world.mainQueue().postAfter(format.latency, [shared, fill, format, onLoaded = std::move(onLoaded)] {
    if (!onLoaded) return;
    if (!fill) {
      onLoaded(nullptr, LoadAdError{format.loadError, format.loadErrorText});
      return;
    }
    auto ad = std::make_shared<SimFullScreen<Ad>>(shared, FullScreenOf<Ad>::kind, format,
                                                  shared->nextResponse(FullScreenOf<Ad>::name));
    onLoaded(ad, std::nullopt);
  });
}

}  // namespace

// With `autoClose` false, an ad stays on screen until closeShowing() is called.
SimulatedAdNetwork::SimulatedAdNetwork(World& world, AppStateNotifier& appState,
                                       const SimAdsSettings& settings, bool autoClose)
    : shared_(std::make_shared<Shared>(world, appState, settings, autoClose)) {}

SimulatedAdNetwork::~SimulatedAdNetwork() = default;

void SimulatedAdNetwork::setRaiseAdEventsOnMainThread(bool on) { shared_->stats.raiseOnMainThread = on; }

void SimulatedAdNetwork::initialize(std::function<void(const InitializationStatus&)> onComplete) {
  ++shared_->stats.initializeCalls;
  // The task captures the shared state instead of `this`, so it may still run after the network
  // object is destroyed.
  auto shared = shared_;
  shared_->world.mainQueue().postAfter(shared_->settings.initLatency,
                                       [shared, onComplete = std::move(onComplete)] {
                                         shared->stats.initialized = true;
                                         if (onComplete) onComplete(InitializationStatus{});
                                       });
}

std::unique_ptr<BannerView> SimulatedAdNetwork::createBannerView(const std::string& adUnitId, AdSize size,
                                                                 AdPosition position) {
  auto state = std::make_shared<SimBannerState>();
  state->adUnitId = adUnitId;
  state->size = size;
  state->position = position;
  shared_->banners.push_back(state);
  // The reference only has to last until the view's constructor copies the settings.
  const SimFormatSettings& format =
      size == AdSize::Banner ? shared_->settings.banner : shared_->settings.rectBanner;
  return std::make_unique<SimBannerView>(shared_, state, format);
}

void SimulatedAdNetwork::loadInterstitial(const std::string& adUnitId, const AdRequest& /*request*/,
                                          LoadCallback<InterstitialAd> onLoaded) {
  ++shared_->stats.interstitialLoads;
  loadFullScreen<InterstitialAd>(shared_, adUnitId, shared_->settings.interstitial, std::move(onLoaded));
}

void SimulatedAdNetwork::loadRewarded(const std::string& adUnitId, const AdRequest& /*request*/,
                                      LoadCallback<RewardedAd> onLoaded) {
  ++shared_->stats.rewardedLoads;
  loadFullScreen<RewardedAd>(shared_, adUnitId, shared_->settings.rewarded, std::move(onLoaded));
}

void SimulatedAdNetwork::loadAppOpen(const std::string& adUnitId, ScreenOrientation orientation,
                                     const AdRequest& /*request*/, LoadCallback<AppOpenAd> onLoaded) {
  ++shared_->stats.appOpenLoads;
  // The orientation is recorded for inspection and has no effect on the load.
  shared_->stats.lastAppOpenOrientation = orientation;
  loadFullScreen<AppOpenAd>(shared_, adUnitId, shared_->settings.appOpen, std::move(onLoaded));
}

TestAdUnitIds SimulatedAdNetwork::publishedTestIds() {
  return TestAdUnitIds{"sim-pub-0000000000000000/9000000001", "sim-pub-0000000000000000/9000000002",
                       "sim-pub-0000000000000000/9000000003", "sim-pub-0000000000000000/9000000004"};
}

TestAdUnitIds SimulatedAdNetwork::testAdUnitIds() const { return publishedTestIds(); }

std::vector<const SimBannerState*> SimulatedAdNetwork::banners() const {
  std::vector<const SimBannerState*> out;
  for (const auto& b : shared_->banners) {
    if (!b->destroyed) out.push_back(b.get());
  }
  return out;
}

const SimNetworkStats& SimulatedAdNetwork::stats() const { return shared_->stats; }
// Changes apply to later loads and new banner views; existing views and ads keep their copied
// format. `displaySeconds` is read when an ad is shown and again when it is closed by hand.
SimAdsSettings& SimulatedAdNetwork::settings() { return shared_->settings; }

std::optional<SimFullScreenKind> SimulatedAdNetwork::showing() const {
  if (auto s = shared_->showing.lock()) return s->kind();
  return std::nullopt;
}

bool SimulatedAdNetwork::closeShowing() {
  auto s = shared_->showing.lock();
  if (!s) return false;
  // Closing counts as watched to the end once the ad's full length has played.
  const double played = shared_->world.time().unscaledTime() - s->shownAt();
  // The small allowance absorbs rounding in the subtraction. With a display length of 5, a
  // difference of 4.9999999995 still counts as complete, while 4.9 closes the ad without a reward.
  s->finish(played + 1e-9 >= shared_->settings.displaySeconds);
  return true;
}

double SimulatedAdNetwork::showingSeconds() const {
  auto s = shared_->showing.lock();
  return s ? shared_->world.time().unscaledTime() - s->shownAt() : 0.0;
}

// Accepts a click only on a live, visible banner that has an ad. True means the click was queued;
// the handler runs later from the main loop, and not at all if the view is destroyed first.
bool SimulatedAdNetwork::clickBanner(const SimBannerState* banner) {
  if (!banner || banner->destroyed || !banner->visible || !banner->hasAd) return false;
  for (const auto& [state, click] : shared_->bannerClicks) {
    if (state != banner) continue;
    const auto handler = click;  // the click may drop the view
    handler();
    return true;
  }
  return false;
}

bool SimulatedAdNetwork::clickShowing() {
  auto s = shared_->showing.lock();
  if (!s) return false;
  // The ad stays on screen after a click; only finish() ends it.
  s->click();
  return true;
}

}  // namespace gallop::ads
