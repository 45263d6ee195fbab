#pragma once
// Simulated ad networks and consent service that behave like real ones: results arrive
// after a latency through the world's main-loop queue, fill and failures follow the
// settings (seeded), full-screen ads take the app to the background and back, and headless
// runs close full-screen ads by themselves after the display time. The window front end
// draws what these report and closes full-screen ads on the player's tap.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/ads/ad_network.h"
#include "platform/ads/app_state.h"
#include "platform/ads/consent.h"
#include "platform/ads/second_network.h"
#include "platform/settings.h"

namespace gallop {

class World;
class Store;
struct AdsEnvironment;

namespace ads {

// Sends the world to the background and back and tells the registered handlers.
class WorldAppStateNotifier final : public AppStateNotifier {
 public:
  explicit WorldAppStateNotifier(World& world) : world_(world) {}
  void addHandler(const void* owner, Handler handler) override;
  void removeHandler(const void* owner) override;
  void notify(AppState state) override;
  std::size_t handlerCount() const { return handlers_.size(); }
  int removeCalls() const { return removeCalls_; }

 private:
  World& world_;
  std::vector<std::pair<const void*, Handler>> handlers_;
  int removeCalls_ = 0;
};

// A seeded coin shared by one network's formats.
class SimDice {
 public:
  explicit SimDice(std::uint64_t seed) : engine_(seed) {}
  // True with probability p (0 never, 1 always).
  bool chance(double p);

 private:
  std::mt19937_64 engine_;
};

struct SimBannerState {
  std::string adUnitId;
  AdSize size = AdSize::Banner;
  AdPosition position = AdPosition::Top;
  bool visible = true;  // a new view shows itself, as the network's views do
  bool hasAd = false;
  bool destroyed = false;
  int loadRequests = 0;
  std::vector<std::string> lastKeywords;
};

enum class SimFullScreenKind { Interstitial, Rewarded, AppOpen };
const char* simFullScreenName(SimFullScreenKind kind);

// What the first simulated network has done, for tests, the inspector and the front end.
struct SimNetworkStats {
  bool raiseOnMainThread = false;
  int initializeCalls = 0;
  bool initialized = false;
  int interstitialLoads = 0;
  int rewardedLoads = 0;
  int appOpenLoads = 0;
  std::vector<std::string> loadedAdUnits;  // ad-unit ids in request order
  int destroyedAds = 0;                    // explicit destroy() calls of full-screen ads
  int shows = 0;
  std::optional<ScreenOrientation> lastAppOpenOrientation;
};

class SimulatedAdNetwork final : public AdNetworkClient {
 public:
  // The name its test creatives carry.
  static constexpr const char* kName = "Adlo";

  SimulatedAdNetwork(World& world, AppStateNotifier& appState, const SimAdsSettings& settings,
                     bool autoClose);
  ~SimulatedAdNetwork() override;

  void setRaiseAdEventsOnMainThread(bool on) override;
  void initialize(std::function<void(const InitializationStatus&)> onComplete) override;
  std::unique_ptr<BannerView> createBannerView(const std::string& adUnitId, AdSize size,
                                               AdPosition position) override;
  void loadInterstitial(const std::string& adUnitId, const AdRequest& request,
                        LoadCallback<InterstitialAd> onLoaded) override;
  void loadRewarded(const std::string& adUnitId, const AdRequest& request,
                    LoadCallback<RewardedAd> onLoaded) override;
  void loadAppOpen(const std::string& adUnitId, ScreenOrientation orientation, const AdRequest& request,
                   LoadCallback<AppOpenAd> onLoaded) override;
  TestAdUnitIds testAdUnitIds() const override;

  static TestAdUnitIds publishedTestIds();

  // Banner views alive (not destroyed), in creation order.
  std::vector<const SimBannerState*> banners() const;
  const SimNetworkStats& stats() const;
  // The full-screen ad on screen, if any, and how long it has been playing (unscaled seconds).
  std::optional<SimFullScreenKind> showing() const;
  double showingSeconds() const;
  // Closes the ad on screen as the player would: a rewarded ad closed before its end earns
  // nothing. Returns false when nothing is showing.
  bool closeShowing();
  // Lets the player click the ad on screen.
  bool clickShowing();
  // Lets the player click a banner that shows an ad; false when it shows none.
  bool clickBanner(const SimBannerState* banner);
  // Changes the simulation on the fly (tests, the automation script).
  SimAdsSettings& settings();

  struct Shared;  // state shared with the ads this network created

 private:
  std::shared_ptr<Shared> shared_;
};

struct SimSecondStats {
  int initializeCalls = 0;
  std::vector<double> initializeTimes;  // unscaled time of each attempt
  std::string lastGameId;
  bool lastTestMode = false;
  std::vector<std::string> loadRequests;  // placement ids in order
  std::vector<std::string> showRequests;
};

class SimulatedSecondNetwork final : public SecondAdNetworkClient {
 public:
  static constexpr const char* kName = "Ovra Ads";
  // The placements this game's dashboard defines on the second network.
  static constexpr const char* kInterstitialPlacement = "Interstitial_Android";
  static constexpr const char* kRewardedPlacement = "Rewarded_Android";

  SimulatedSecondNetwork(World& world, AppStateNotifier& appState, const SimAdsSettings& settings,
                         bool autoClose);
  ~SimulatedSecondNetwork() override;

  void initialize(const std::string& gameId, bool testMode, OvraInitializationListener* listener) override;
  bool isInitialized() const override { return initialized_; }
  void load(const std::string& placementId, OvraLoadListener* listener) override;
  void show(const std::string& placementId, OvraShowListener* listener) override;

  const SimSecondStats& stats() const { return stats_; }
  bool ready(const std::string& placementId) const;
  // The placement on screen, if any, and how long it has been playing (unscaled seconds).
  std::optional<std::string> showing() const;
  double showingSeconds() const;
  // Closes the placement on screen; before its end the show completes as skipped.
  bool closeShowing();
  SimAdsSettings& settings() { return settings_; }

 private:
  struct Showing;
  const SimPlacementSettings* placement(const std::string& placementId) const;
  void finishShow(bool toTheEnd);

  World& world_;
  AppStateNotifier& appState_;
  SimAdsSettings settings_;
  SimDice dice_;
  bool autoClose_;
  bool initialized_ = false;
  int failuresLeft_ = 0;
  SimSecondStats stats_;
  std::map<std::string, bool> ready_;
  std::shared_ptr<Showing> showing_;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

// What the user does with a consent form on screen. Either choice is an answer (the status
// becomes obtained); dismissing the form leaves the question open.
enum class FormAnswer { Consent, DoNotConsent, Dismiss };

struct SimConsentStats {
  int updateCalls = 0;
  std::vector<double> updateTimes;  // unscaled time of each update request
  std::optional<ConsentRequestParameters> lastParameters;
  int formLoads = 0;
  int formShows = 0;
  std::vector<FormAnswer> answers;  // in the order the user gave them
};

// Keeps the consent status in the store, under kStoreKey.
class SimulatedConsentService final : public ConsentService {
 public:
  static constexpr const char* kStoreKey = "ConsentStatus";

  SimulatedConsentService(World& world, const SimConsentSettings& settings, bool autoAnswer);
  ~SimulatedConsentService() override;

  void update(const ConsentRequestParameters& parameters, FormCallback onUpdated) override;
  bool isConsentFormAvailable() const override;
  void loadConsentForm(std::function<void(std::shared_ptr<ConsentForm> form, std::optional<FormError> error)>
                           onLoaded) override;
  ConsentStatus consentStatus() const override;

  const SimConsentStats& stats() const;
  bool formShowing() const;
  // The user answers the form on screen; false when none is showing.
  bool answerForm(FormAnswer answer);
  // Consent given, or the form closed without answering.
  bool answerForm(bool consent) { return answerForm(consent ? FormAnswer::Consent : FormAnswer::Dismiss); }
  SimConsentSettings& settings();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace ads

// The simulated clients, wired for `world`; the environment owns them. `headless` closes
// full-screen ads and answers the consent form by themselves after their display times.
struct SimulatedAds {
  ads::SimulatedAdNetwork* network = nullptr;
  ads::SimulatedSecondNetwork* secondNetwork = nullptr;
  ads::SimulatedConsentService* consent = nullptr;
  ads::WorldAppStateNotifier* appState = nullptr;
};
std::unique_ptr<AdsEnvironment> makeSimulatedAdsEnvironment(World& world, const Settings& settings,
                                                            bool headless, SimulatedAds* out = nullptr);

}  // namespace gallop
