// The ad service's core: the one instance, start-up, consent, the second network's
// start-up and the app-open policy on return to the foreground.
#include "ads/ads_manager.h"

#include <algorithm>
#include <limits>

#include "ads/ads_internal.h"
#include "platform/world.h"

namespace gallop {

// Settles on one service object, starts both ad networks and the consent flow from it, and decides
// on each resume whether an app-open ad may appear. awake() must run before start(), because it
// marks the extra copies that start() then ignores. The first network's completion callback
// requests its ads; the second network's callbacks either load its two placements or schedule
// another attempt. Clients are looked up through the environment at each use, so a missing one
// means that its step is skipped.
Handle<AdsManager> AdsManager::_instance;
// Static, so it belongs to no single instance. The show methods raise it through openappsettrue(),
// and onApplicationPause() lowers it on the next resume.
bool AdsManager::OpenAppPause = false;

namespace {
constexpr double kConsentDelay = 0.5;
constexpr double kFirstRetryDelay = 1.0;
constexpr double kMaxRetryDelay = 60.0;

// Every service component created so far, for Instance() to search the loaded scenes.
std::vector<Handle<AdsManager>>& allServices() {
  // Built on first use, so a service constructed during static initialization still finds a valid
  // list.
  static std::vector<Handle<AdsManager>> services;
  return services;
}
}  // namespace

AdsManager::AdsManager() {
  auto& all = allServices();
  // Drops handles whose service is gone before adding this one, so reloading a scene does not make
  // the list grow without end.
  all.erase(std::remove_if(all.begin(), all.end(), [](const Handle<AdsManager>& h) { return !h; }),
            all.end());
  all.emplace_back(this);
}

AdsManager::~AdsManager() = default;

// ---- the one instance ------------------------------------------------------------------

AdsManager* AdsManager::Instance() {
  // Construction alone puts a service in the list, so this can pick one whose awake() has not run
  // yet. That awake() then finds itself already chosen and does nothing, which is why
  // dontDestroyOnLoad() is called here too.
  if (!_instance) {
    for (const auto& h : allServices()) {
      AdsManager* m = h.get();
      if (!m || m->duplicate_ || m->object().destroyPending()) continue;
      _instance = m;
      m->object().dontDestroyOnLoad();
      break;
    }
  }
  return _instance.get();
}

void AdsManager::awake() {
  if (!_instance) {
    _instance = this;
    object().dontDestroyOnLoad();
  } else if (_instance.get() != this) {
    // A second copy of the service (its scene loaded again): it takes no part.
    duplicate_ = true;
    // The duplicate_ mark is needed besides destroy(): it keeps start() and onApplicationPause()
    // idle if they still run on this copy, and keeps Instance() from choosing it.
    object().destroy();
  }
}

// ---- start-up --------------------------------------------------------------------------

void AdsManager::start() {
  if (duplicate_) return;
  startRoutine(CallConsentfoam());
  // The test ids have to be in place before init() and InitOvraadd() below, which pass these
  // fields on to the networks. Without a network client the configured ids stay.
  if (istest) {
    if (ads::AdNetworkClient* net = network()) {
      const ads::TestAdUnitIds ids = net->testAdUnitIds();
      BannerId = ids.banner;
      RectBannerId = ids.banner;
      InterstitialId = ids.interstitial;
      adloRewardedVideo = ids.rewarded;
      OpenID = ids.appOpen;
    }
    if (AdsEnvironment* e = env()) ovraid = e->settings.testGameId;
  }
  // The first flag set wins, so topleft and topright together give 1. With none set, the value
  // keeps what it had, 0 by default. init() passes it to LoadAdloBanner() as the position.
  if (topcenter) {
    i = 0;
  } else if (topleft) {
    i = 1;
  } else if (topright) {
    i = 2;
  }
  init();
  InitOvraadd(istest);
}

void AdsManager::init() {
  ads::AdNetworkClient* net = network();
  if (net) {
    // Asked for before initialize(), since the handlers change this object's fields without any
    // lock.
    net->setRaiseAdEventsOnMainThread(true);
    // The ids are read when initialization completes, not when it is requested. The two hide calls
    // come last, after both banners have been requested.
    net->initialize(guarded([this](const ads::InitializationStatus&) {
      LoadAdloBanner(BannerId, i);
      LoadAdloRectBanner(RectBannerId);
      initAdloInterstitial(InterstitialId);
      CreateAndLoadRewardedAd();
      LoadOpenAd();
      hideBanner();
      hidesmartBanner();
    }));
  }
  log().info("init");
}

void AdsManager::InitOvraadd(bool testMode) {
  // The outcome arrives through OnInitializationComplete() or OnInitializationFailed() on this
  // object.
  if (ads::SecondAdNetworkClient* second = secondNetwork()) second->initialize(ovraid, testMode, this);
}

void AdsManager::OnInitializationComplete() {
  log().info("Initialize Completed");
  ovraRetryDelay_ = kFirstRetryDelay;
  if (ads::SecondAdNetworkClient* second = secondNetwork()) {
    second->load(_androidAdUnitIdInt, this);
    second->load(_androidAdUnitIdRewarded, this);
  }
}

void AdsManager::OnInitializationFailed(ads::OvraInitializationError error, const std::string& message) {
  log().info("Ovra Ads Initialization Failed: " + std::string(ads::errorName(error)) + " - " + message);
  // Retry without limit, but after a growing pause in real time: a client that failed at once
  // would otherwise be asked again and again within the same call.
  const double delay = ovraRetryDelay_;
  // The current pause was saved before doubling, so successive failures wait 1, 2, 4, 8, 16, 32
  // and then 60 seconds, 64 being cut to the maximum. A success sets it back to 1.
  ovraRetryDelay_ = std::min(ovraRetryDelay_ * 2.0, kMaxRetryDelay);
  world().mainQueue().postAfter(delay, guarded([this] { InitOvraadd(istest); }));
}

// ---- consent ---------------------------------------------------------------------------

Routine AdsManager::CallConsentfoam() {
  co_await wait(kConsentDelay);
  ads::ConsentService* service = consent();
  if (!service) co_return;
  ads::ConsentDebugSettings debug;
  debug.debugGeography = ads::DebugGeography::EEA;
  if (AdsEnvironment* e = env()) {
    debug.testDeviceHashedIds.assign(e->settings.consentTestDeviceIds.begin(),
                                     e->settings.consentTestDeviceIds.end());
  }
  ads::ConsentRequestParameters request;
  request.tagForUnderAgeOfConsent = false;
  request.consentDebugSettings = debug;
  service->update(request,
                  guarded([this](std::optional<ads::FormError> error) { OnConsentInfoUpdated(error); }));
}

void AdsManager::OnConsentInfoUpdated(std::optional<ads::FormError> error) {
  // An error ends the consent flow here; otherwise a form is loaded only if the service has one
  // available.
  if (error) {
    log().error(error->toString());
    return;
  }
  ads::ConsentService* service = consent();
  if (service && service->isConsentFormAvailable()) LoadConsentForm();
}

void AdsManager::LoadConsentForm() {
  ads::ConsentService* service = consent();
  if (!service) return;
  service->loadConsentForm(
      guarded([this](std::shared_ptr<ads::ConsentForm> form, std::optional<ads::FormError> error) {
        OnLoadConsentForm(std::move(form), std::move(error));
      }));
}

void AdsManager::LoadForm() { LoadConsentForm(); }

void AdsManager::OnLoadConsentForm(std::shared_ptr<ads::ConsentForm> consentForm,
                                   std::optional<ads::FormError> error) {
  if (error) {
    log().error(error->toString());
    return;
  }
  _consentForm = std::move(consentForm);
  ads::ConsentService* service = consent();
  // The form is shown only while consent is still required. OnShowForm() loads another form after
  // a showing without error, so the cycle repeats until the status changes or a step fails; the
  // last form loaded stays in _consentForm.
  if (_consentForm && service && service->consentStatus() == ads::ConsentStatus::Required) {
    _consentForm->show(guarded([this](std::optional<ads::FormError> e) { OnShowForm(e); }));
  }
}

void AdsManager::OnShowForm(std::optional<ads::FormError> error) {
  if (error) {
    log().error(error->toString());
    return;
  }
  LoadForm();
}

// ---- full-screen flag and the return to the foreground --------------------------------

void AdsManager::openappsettrue(bool bl) { OpenAppPause = bl; }

void AdsManager::onApplicationPause(bool paused) {
  if (paused || duplicate_) return;
  // The flag works once: after an interstitial, the first resume clears it and returns, and the
  // resume after that may show an app-open ad.
  if (OpenAppPause) {
    // Back from the game's own full-screen ad: no app-open ad on top of it.
    OpenAppPause = false;
    return;
  }
  if (AdsManager* service = Instance()) service->ShowAdIfAvailable();
}

void AdsManager::ShowAdIfAvailable() {
  // IsAdAvailable() comes first because it also proves that appOpenAd is not null.
  if (IsAdAvailable() && !isShowingAd) appOpenAd->show();
}

// The limit itself counts as expired: an ad that arrived at 10:00 is available at 13:59 but not at
// 14:00.
bool AdsManager::IsAdAvailable() const { return appOpenAd && now() < _expireTime; }

void AdsManager::OnAppStateChanged(ads::AppState state) {
  // Kept for the notifier but never attached: the resume handling above owns the foreground.
  log().info("App State changed to : " + std::string(ads::appStateName(state)));
  if (state == ads::AppState::Foreground && IsAdAvailable()) ShowOpenAd();
}

void AdsManager::hideallads() { hideBanner(); }

void AdsManager::onDestroy() {
  // Looked up directly instead of through env(), so a teardown without an environment logs no
  // error.
  AdsEnvironment* e = world().service<AdsEnvironment>();
  if (e && e->appState) e->appState->removeHandler(this);
}

// ---- coins -----------------------------------------------------------------------------

void AdsManager::grantCoins() {
  // A balance of 1200 becomes 1700. The limit check subtracts from the maximum instead of adding
  // to the balance, so the test itself cannot overflow.
  constexpr int kReward = 500;
  Store& store = world().store();
  const int coins = store.getInt("gamecoins");
  // A balance near the top of the range stays at the top instead of wrapping negative.
  const int granted =
      coins > std::numeric_limits<int>::max() - kReward ? std::numeric_limits<int>::max() : coins + kReward;
  store.setInt("gamecoins", granted);
}

// ---- wiring ----------------------------------------------------------------------------

AdsEnvironment* AdsManager::env() {
  AdsEnvironment* e = world().service<AdsEnvironment>();
  if (!e) log().errorOnce("AdsManager: the world has no ad environment; ad calls are skipped.");
  return e;
}

ads::AdNetworkClient* AdsManager::network() {
  AdsEnvironment* e = env();
  // A missing environment has already been reported by env(), so only a missing client is reported
  // here.
  if (e && !e->network) log().errorOnce("AdsManager: no ad network client; its calls are skipped.");
  return e ? e->network.get() : nullptr;
}

ads::SecondAdNetworkClient* AdsManager::secondNetwork() {
  AdsEnvironment* e = env();
  if (e && !e->secondNetwork)
    log().errorOnce("AdsManager: no second ad network client; its calls are skipped.");
  return e ? e->secondNetwork.get() : nullptr;
}

ads::ConsentService* AdsManager::consent() {
  AdsEnvironment* e = env();
  if (e && !e->consent) log().errorOnce("AdsManager: no consent-form service; the consent flow is skipped.");
  return e ? e->consent.get() : nullptr;
}

AdsManager::Clock::time_point AdsManager::now() const {
  AdsEnvironment* e = world().service<AdsEnvironment>();
  // The environment may supply its own clock. Setting and testing the app-open expiry both go
  // through here, so they compare times from the same source.
  return e && e->now ? e->now() : Clock::now();
}

// Has to run before start(), which reads these flags and ids; run later, it would overwrite the
// test ids.
void configureAdsManager(AdsManager& manager, const AdServiceSettings& s) {
  manager.BannerId = s.BannerId;
  manager.RectBannerId = s.RectBannerId;
  manager.adloRewardedVideo = s.adloRewardedVideo;
  manager.InterstitialId = s.InterstitialId;
  manager.ovraid = s.ovraid;
  manager.OpenID = s.OpenID;
  manager.istest = s.istest;
  manager.topcenter = s.topcenter;
  manager.topleft = s.topleft;
  manager.topright = s.topright;
  manager.versionNo = s.versionNo;
}

}  // namespace gallop
