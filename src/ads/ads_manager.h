#pragma once
// The game's single advertising and consent service. One instance survives every scene
// load; the scenes reach it through AdsManager::Instance() and call its show and hide
// operations, and it decides which network serves a request.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/ad_network.h"
#include "platform/ads/app_state.h"
#include "platform/ads/consent.h"
#include "platform/ads/second_network.h"
#include "platform/handle.h"
#include "platform/object.h"

namespace gallop {

struct AdsEnvironment;
struct AdServiceSettings;

class AdsManager : public Component,
                   public ads::OvraInitializationListener,
                   public ads::OvraLoadListener,
                   public ads::OvraShowListener {
 public:
  using Clock = std::chrono::system_clock;

  // ---- fields, in the order the scene editor shows them ----
  std::string BannerId;
  std::string RectBannerId;
  std::string adloRewardedVideo;
  std::string InterstitialId;
  std::string ovraid;
  std::string OpenID;
  std::shared_ptr<ads::RewardedAd> _rewardedAd;
  bool istest = false;
  static Handle<AdsManager> _instance;
  std::shared_ptr<ads::InterstitialAd> interstitial;
  std::unique_ptr<ads::BannerView> bannerView;
  std::unique_ptr<ads::BannerView> rectanglebanner;
  std::string _androidAdUnitIdRewarded = "Rewarded_Android";
  std::string _androidAdUnitIdInt = "Interstitial_Android";
  bool topcenter = false;
  bool topleft = false;
  bool topright = false;
  int i = 0;
  std::shared_ptr<ads::AppOpenAd> appOpenAd;
  const std::chrono::hours TIMEOUT{4};
  Clock::time_point _expireTime{};
  std::shared_ptr<ads::ConsentForm> _consentForm;
  static bool OpenAppPause;
  bool isShowingAd = false;
  std::string versionNo;

  AdsManager();
  ~AdsManager() override;

  // ---- service core ----
  // The live service, or none. Finds one in the loaded scenes when none is set yet.
  static AdsManager* Instance();
  void init();
  void InitOvraadd(bool istest);
  void openappsettrue(bool bl);
  void ShowAdIfAvailable();
  void hideallads();

  // ---- banners ----
  void LoadAdloBanner(const std::string& adloID, int position);
  void initAdloBanner(const std::string& adloID, int position);
  void DestroyAdloBanner();
  void showBanner();
  void hideBanner();
  void ChangeBannerPosition(int val);
  void LoadAdloRectBanner(const std::string& adloID);
  void initAdloRectBanner(const std::string& rectadloid);
  void DestroyAdloRectBanner();
  void showsmartBanner();
  void hidesmartBanner();

  // ---- interstitial and app-open ads ----
  void ShowAds();
  void ShowAdloInterstitail();
  void initAdloInterstitial(const std::string& interstitialID);
  void InitializeAdloIntersitial();
  void DestroyAdloIntAd();
  void LogResponseInfo();
  void LoadOpenAd();
  void ShowOpenAd();
  void DestroyOpenAd();
  void LogOpenadResponseInfo();

  // ---- rewarded ads and the second network ----
  void ShowRewardBasedVideo();
  void ShowShowAdloRewardBasedVideoAd();
  void CreateAndLoadRewardedAd();
  void DestroyAd();
  void OnShowOvraRewardedvideo();
  void ShowOvraADS();

  // Second network listener callbacks (only its client calls these).
  void OnInitializationComplete() override;
  void OnInitializationFailed(ads::OvraInitializationError error, const std::string& message) override;
  void OnOvraAdsAdLoaded(const std::string& placementId) override;
  void OnOvraAdsFailedToLoad(const std::string& placementId, ads::OvraLoadError error,
                             const std::string& message) override;
  void OnOvraAdsShowFailure(const std::string& placementId, ads::OvraShowError error,
                            const std::string& message) override;
  void OnOvraAdsShowStart(const std::string& placementId) override;
  void OnOvraAdsShowClick(const std::string& placementId) override;
  void OnOvraAdsShowComplete(const std::string& placementId, ads::OvraShowCompletionState state) override;

  // True while a loaded app-open ad is younger than TIMEOUT.
  bool IsAdAvailable() const;

  // Delay before the next attempt to initialize the second network, in unscaled seconds.
  double ovraRetryDelay() const { return ovraRetryDelay_; }

  // ---- engine hooks ----
  void awake() override;
  void start() override;
  void onApplicationPause(bool paused) override;
  void onDestroy() override;

 private:
  Routine CallConsentfoam();
  void OnConsentInfoUpdated(std::optional<ads::FormError> error);
  void LoadConsentForm();
  void LoadForm();
  void OnLoadConsentForm(std::shared_ptr<ads::ConsentForm> consentForm, std::optional<ads::FormError> error);
  void OnShowForm(std::optional<ads::FormError> error);
  void OnAppStateChanged(ads::AppState state);

  void ListenToAdEvents();
  void ListenToRectAdEvents();
  void RegisterEventHandlers(ads::InterstitialAd& ad);
  void RegisterEventHandlers(ads::AppOpenAd& ad);
  void RegisterRewardedEventHandlers(ads::RewardedAd& ad);
  void grantCoins();

  // Wiring lookups; each logs once and returns nullptr when the environment is missing.
  AdsEnvironment* env();
  ads::AdNetworkClient* network();
  ads::SecondAdNetworkClient* secondNetwork();
  ads::ConsentService* consent();
  Clock::time_point now() const;

  // Wraps a callback so that it does nothing once this service is gone.
  template <class F>
  auto guarded(F f);

  bool duplicate_ = false;
  double ovraRetryDelay_ = 1.0;
};

// Copies the configured ids and flags into the service's fields, as the scene editor would.
void configureAdsManager(AdsManager& manager, const AdServiceSettings& settings);

}  // namespace gallop
