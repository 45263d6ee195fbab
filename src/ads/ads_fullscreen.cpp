// The interstitial and the app-open ad.
#include "ads/ads_internal.h"
#include "platform/world.h"

namespace gallop {

// Holds at most one interstitial and one app-open ad, and runs both through the same cycle: a load
// request, a callback that stores the ad and attaches its handlers, a show, and a new request once
// the ad closes. A load first destroys the ad it replaces, so the member is null until the
// callback succeeds and stays null if the load fails. Interstitial shows raise the OpenAppPause
// flag first, so that coming back to the game does not bring up an app-open ad as well. Callbacks
// are wrapped in guarded() and do nothing once the service is gone.
void AdsManager::initAdloInterstitial(const std::string& interstitialID) {
  if (interstitial) DestroyAdloIntAd();
  log().info("Loading interstitial ad.");
  ads::AdNetworkClient* net = network();
  if (!net) return;
  net->loadInterstitial(
      interstitialID, ads::AdRequest{},
      guarded([this](std::shared_ptr<ads::InterstitialAd> ad, std::optional<ads::LoadAdError> error) {
        if (error) {
          log().error("Interstitial ad failed to load an ad with error : " + error->toString());
          return;
        }
        if (!ad) {
          log().error("Unexpected error: Interstitial load event fired with null ad and null error.");
          return;
        }
        log().info("Interstitial ad loaded with response : " + adsdetail::responseText(ad.get()));
        interstitial = std::move(ad);
        // The local pointer was emptied by the move above, so the handlers are attached through
        // the member.
        RegisterEventHandlers(*interstitial);
      }));
}

// Prefers the held interstitial. The second network's placement is tried only when there is none
// or canShowAd() refuses it, and then only if that client has finished initializing.
void AdsManager::ShowAds() {
  if (interstitial && interstitial->canShowAd()) {
    log().info("Showing interstitial ad.");
    openappsettrue(true);
    interstitial->show();
    return;
  }
  ads::SecondAdNetworkClient* second = secondNetwork();
  if (second && second->isInitialized()) {
    openappsettrue(true);
    second->show(_androidAdUnitIdInt, this);
  }
  log().error("Interstitial ad is not ready yet.");
}

// Uses the first network alone. When nothing can be shown, it requests an ad for a later call, and
// that request also destroys an ad that is held but refused by canShowAd().
void AdsManager::ShowAdloInterstitail() {
  if (interstitial && interstitial->canShowAd()) {
    log().info("Showing interstitial ad.");
    openappsettrue(true);
    interstitial->show();
    return;
  }
  log().error("Interstitial ad is not ready yet.");
  initAdloInterstitial(InterstitialId);
}

void AdsManager::InitializeAdloIntersitial() { initAdloInterstitial(InterstitialId); }

void AdsManager::DestroyAdloIntAd() {
  if (!interstitial) return;
  log().info("Destroying interstitial ad.");
  interstitial->destroy();
  interstitial.reset();
}

void AdsManager::LogResponseInfo() {
  if (interstitial) log().info(adsdetail::responseText(interstitial.get()));
}

// The handlers belong to a single ad object, so each newly loaded interstitial must pass through
// here; without that, closing it would not request the next one.
void AdsManager::RegisterEventHandlers(ads::InterstitialAd& ad) {
  ads::FullScreenEvents& ev = ad.events;
  ev.onAdPaid =
      guarded([this](const ads::AdValue& v) { log().info(adsdetail::paidText("Interstitial ad", v)); });
  ev.onAdImpressionRecorded = guarded([this] { log().info("Interstitial ad recorded an impression."); });
  ev.onAdClicked = guarded([this] { log().info("Interstitial ad was clicked."); });
  ev.onAdFullScreenContentOpened =
      guarded([this] { log().info("Interstitial ad full screen content opened."); });
  ev.onAdFullScreenContentClosed = guarded([this] {
    log().info("Interstitial ad full screen content closed.");
    initAdloInterstitial(InterstitialId);
  });
  ev.onAdFullScreenContentFailed = guarded([this](const ads::AdError& error) {
    log().error("Interstitial ad failed to open full screen content with error : " + error.toString());
  });
}

void AdsManager::LoadOpenAd() {
  if (appOpenAd) DestroyOpenAd();
  log().info("Loading app open ad.");
  ads::AdNetworkClient* net = network();
  if (!net) return;
  net->loadAppOpen(
      OpenID, ads::ScreenOrientation::LandscapeLeft, ads::AdRequest{},
      guarded([this](std::shared_ptr<ads::AppOpenAd> ad, std::optional<ads::LoadAdError> error) {
        if (error) {
          log().error("App open ad failed to load an ad with error : " + error->toString());
          return;
        }
        if (!ad) {
          log().error("Unexpected error: App open ad load event fired with  null ad and null error.");
          return;
        }
        log().info("App open ad loaded with response : " + adsdetail::responseText(ad.get()));
        appOpenAd = std::move(ad);
        // The lifetime counts from the ad's arrival, not from the request: loaded at 10:00 with
        // the 4-hour TIMEOUT, it expires at 14:00.
        _expireTime = now() + TIMEOUT;
        RegisterEventHandlers(*appOpenAd);
      }));
}

void AdsManager::ShowOpenAd() {
  if (appOpenAd && appOpenAd->canShowAd()) {
    log().info("Showing app open ad.");
    appOpenAd->show();
  } else {
    log().info("<color=red>App open ad is not ready yet.</color>");
  }
}

void AdsManager::DestroyOpenAd() {
  if (!appOpenAd) return;
  log().info("Destroying app open ad.");
  appOpenAd->destroy();
  appOpenAd.reset();
}

void AdsManager::LogOpenadResponseInfo() {
  if (appOpenAd) log().info(adsdetail::responseText(appOpenAd.get()));
}

void AdsManager::RegisterEventHandlers(ads::AppOpenAd& ad) {
  ads::FullScreenEvents& ev = ad.events;
  ev.onAdPaid = guarded([this](const ads::AdValue& v) { log().info(adsdetail::paidText("App open ad", v)); });
  ev.onAdImpressionRecorded = guarded([this] { log().info("App open ad recorded an impression."); });
  ev.onAdClicked = guarded([this] { log().info("App open ad was clicked."); });
  ev.onAdFullScreenContentOpened = guarded([this] {
    log().info("App open ad full screen content opened.");
    // Set when the ad really opens, not when show() is called. ShowAdIfAvailable() reads it to
    // avoid starting another app-open ad over this one.
    isShowingAd = true;
  });
  ev.onAdFullScreenContentClosed = guarded([this] {
    log().info("App open ad full screen content closed.");
    appOpenAd.reset();  // dropped, not destroyed
    isShowingAd = false;
    // The member is already null here, so LoadOpenAd() skips its destroy step and goes straight to
    // the request.
    LoadOpenAd();
  });
  ev.onAdFullScreenContentFailed = guarded([this](const ads::AdError& error) {
    log().error("App open ad failed to open full screen content with error : " + error.toString());
    // A failed show ends like a closed one, with the flag lowered and a new ad requested, so later
    // resumes are not blocked.
    isShowingAd = false;
    appOpenAd.reset();
    LoadOpenAd();
  });
}

}  // namespace gallop
