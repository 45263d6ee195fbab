#include "ads/ads_manager.h"

namespace gallop {

Handle<AdsManager> AdsManager::_instance;
bool AdsManager::OpenAppPause = false;

AdsManager::AdsManager() = default;
AdsManager::~AdsManager() = default;

AdsManager* AdsManager::Instance() { return _instance.get(); }
void AdsManager::init() {}
void AdsManager::InitOvraadd(bool) {}
void AdsManager::openappsettrue(bool bl) { OpenAppPause = bl; }
void AdsManager::ShowAdIfAvailable() {}
void AdsManager::hideallads() {}
void AdsManager::LoadAdloBanner(const std::string&, int) {}
void AdsManager::initAdloBanner(const std::string&, int) {}
void AdsManager::DestroyAdloBanner() {}
void AdsManager::showBanner() {}
void AdsManager::hideBanner() {}
void AdsManager::ChangeBannerPosition(int) {}
void AdsManager::LoadAdloRectBanner(const std::string&) {}
void AdsManager::initAdloRectBanner(const std::string&) {}
void AdsManager::DestroyAdloRectBanner() {}
void AdsManager::showsmartBanner() {}
void AdsManager::hidesmartBanner() {}
void AdsManager::ShowAds() {}
void AdsManager::ShowAdloInterstitail() {}
void AdsManager::initAdloInterstitial(const std::string&) {}
void AdsManager::InitializeAdloIntersitial() {}
void AdsManager::DestroyAdloIntAd() {}
void AdsManager::LogResponseInfo() {}
void AdsManager::LoadOpenAd() {}
void AdsManager::ShowOpenAd() {}
void AdsManager::DestroyOpenAd() {}
void AdsManager::LogOpenadResponseInfo() {}
void AdsManager::ShowRewardBasedVideo() {}
void AdsManager::ShowShowAdloRewardBasedVideoAd() {}
void AdsManager::CreateAndLoadRewardedAd() {}
void AdsManager::DestroyAd() {}
void AdsManager::OnShowOvraRewardedvideo() {}
void AdsManager::ShowOvraADS() {}
void AdsManager::OnInitializationComplete() {}
void AdsManager::OnInitializationFailed(ads::OvraInitializationError, const std::string&) {}
void AdsManager::OnOvraAdsAdLoaded(const std::string&) {}
void AdsManager::OnOvraAdsFailedToLoad(const std::string&, ads::OvraLoadError, const std::string&) {}
void AdsManager::OnOvraAdsShowFailure(const std::string&, ads::OvraShowError, const std::string&) {}
void AdsManager::OnOvraAdsShowStart(const std::string&) {}
void AdsManager::OnOvraAdsShowClick(const std::string&) {}
void AdsManager::OnOvraAdsShowComplete(const std::string&, ads::OvraShowCompletionState) {}
bool AdsManager::IsAdAvailable() const { return false; }
void AdsManager::awake() {}
void AdsManager::start() {}
void AdsManager::onApplicationPause(bool) {}
void AdsManager::onDestroy() {}

void configureAdsManager(AdsManager&, const AdServiceSettings&) {}

}  // namespace gallop
