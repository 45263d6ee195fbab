// Rewarded ads on both networks and the second network's callbacks.
#include "ads/ads_internal.h"
#include "platform/world.h"

namespace gallop {

// Shows a rewarded ad from the first network when one is ready and otherwise turns to the second.
// Both paths end in grantCoins(), but at different points: the first network pays from the reward
// callback given to show(), the second from OnOvraAdsShowComplete(). Each path also requests its
// next ad, when the first network's ad closes or when the second network reports a finished show.
// The second network reports everything through listener methods that tell its two placements
// apart by id.
void AdsManager::ShowRewardBasedVideo() {
  if (_rewardedAd && _rewardedAd->canShowAd()) {
    ShowShowAdloRewardBasedVideoAd();
  } else {
    OnShowOvraRewardedvideo();
  }
}

void AdsManager::ShowShowAdloRewardBasedVideoAd() {
  // Checked again because this method is public and can be called without going through
  // ShowRewardBasedVideo().
  if (_rewardedAd && _rewardedAd->canShowAd()) {
    // Raised before show(), so the resume that follows the ad finds the flag set and does not add
    // an app-open ad.
    openappsettrue(true);
    log().info("Showing rewarded ad.");
    // The network's amount and type are only logged; the payment is the fixed sum in grantCoins(),
    // whatever amount is reported.
    _rewardedAd->show(guarded([this](const ads::Reward& reward) {
      log().info("Rewarded ad granted a reward: " + adsdetail::amountText(reward.amount) + " " + reward.type);
      grantCoins();
    }));
    return;
  }
  // Nothing is shown by this call; the new request serves a later one. An ad that is held but
  // cannot be shown is destroyed by it.
  CreateAndLoadRewardedAd();
  log().error("Rewarded ad is not ready yet.");
}

void AdsManager::CreateAndLoadRewardedAd() {
  // The old ad is released before the client is looked up, so without a network the service ends
  // up with no rewarded ad.
  if (_rewardedAd) DestroyAd();
  log().info("Loading rewarded ad.");
  ads::AdNetworkClient* net = network();
  if (!net) return;
  net->loadRewarded(
      adloRewardedVideo, ads::AdRequest{},
      guarded([this](std::shared_ptr<ads::RewardedAd> ad, std::optional<ads::LoadAdError> error) {
        if (error) {
          log().error("Rewarded ad failed to load an ad with error : " + error->toString());
          return;
        }
        if (!ad) {
          log().error("Unexpected error: Rewarded load event fired with null ad and null error.");
          return;
        }
        log().info("Rewarded ad loaded with response : " + adsdetail::responseText(ad.get()));
        _rewardedAd = std::move(ad);
        // Uses the member because the local pointer was moved from. Each loaded ad needs its own
        // handlers, since they are stored in the ad's events.
        RegisterRewardedEventHandlers(*_rewardedAd);
      }));
}

void AdsManager::DestroyAd() {
  if (!_rewardedAd) return;
  log().info("Destroying rewarded ad.");
  // destroy() needs the pointer, so it comes before reset(); the null member then tells the show
  // methods that no ad is held.
  _rewardedAd->destroy();
  _rewardedAd.reset();
}

void AdsManager::OnShowOvraRewardedvideo() {
  openappsettrue(true);
  if (ads::SecondAdNetworkClient* second = secondNetwork()) second->show(_androidAdUnitIdRewarded, this);
}

void AdsManager::ShowOvraADS() {
  ads::SecondAdNetworkClient* second = secondNetwork();
  // Tested before the flag is raised: if nothing can be shown, the next resume may still offer an
  // app-open ad.
  if (!second || !second->isInitialized()) return;
  openappsettrue(true);
  second->show(_androidAdUnitIdInt, this);
}

void AdsManager::RegisterRewardedEventHandlers(ads::RewardedAd& ad) {
  ads::FullScreenEvents& ev = ad.events;
  ev.onAdPaid = guarded([this](const ads::AdValue& v) { log().info(adsdetail::paidText("Rewarded ad", v)); });
  ev.onAdImpressionRecorded = guarded([this] { log().info("Rewarded ad recorded an impression."); });
  ev.onAdClicked = guarded([this] { log().info("Rewarded ad was clicked."); });
  ev.onAdFullScreenContentOpened = guarded([this] { log().info("Rewarded ad full screen content opened."); });
  ev.onAdFullScreenContentClosed = guarded([this] {
    // Closing only requests the next ad. It pays nothing, because the coins come from the callback
    // passed to show().
    CreateAndLoadRewardedAd();
    log().info("Rewarded ad full screen content closed.");
  });
  ev.onAdFullScreenContentFailed = guarded([this](const ads::AdError& error) {
    log().error("Rewarded ad failed to open full screen content with error : " + error.toString());
  });
}

// ---- second network listener -------------------------------------------------------------

void AdsManager::OnOvraAdsAdLoaded(const std::string& placementId) {
  // An id that matches neither placement is ignored, here and in the other listener methods that
  // compare ids.
  if (placementId == _androidAdUnitIdRewarded) {
    log().info("Ovra Ads Rewarded Loaded");
  } else if (placementId == _androidAdUnitIdInt) {
    log().info("Ovra Ads simple Loaded");
  }
}

void AdsManager::OnOvraAdsFailedToLoad(const std::string& placementId, ads::OvraLoadError error,
                                       const std::string& message) {
  // Joins the three parts with dashes, so a rewarded failure starts with "Rewarded_Android - "
  // followed by the error name and the message.
  const std::string details = placementId + " - " + ads::errorName(error) + " - " + message;
  if (placementId == _androidAdUnitIdRewarded) {
    log().info("Error loading Ovra Rewarded Unit: " + details);
  } else if (placementId == _androidAdUnitIdInt) {
    log().info("Error loading Ovra Simple Unit: " + details);
  }
}

void AdsManager::OnOvraAdsShowFailure(const std::string& placementId, ads::OvraShowError error,
                                      const std::string& message) {
  // A failed show is only logged; coins are granted solely on completion.
  const std::string details = placementId + " - " + ads::errorName(error) + " - " + message;
  if (placementId == _androidAdUnitIdRewarded) {
    log().info("Error showing Ovra Rewarded Unit: " + details);
  } else if (placementId == _androidAdUnitIdInt) {
    log().info("Error showing Ovra Simple Unit: " + details);
  }
}

void AdsManager::OnOvraAdsShowStart(const std::string& /*placementId*/) {}

void AdsManager::OnOvraAdsShowClick(const std::string& /*placementId*/) {}

void AdsManager::OnOvraAdsShowComplete(const std::string& placementId,
                                       ads::OvraShowCompletionState /*state*/) {
  // Every finished show of the rewarded placement pays, whether or not it was skipped.
  if (placementId == _androidAdUnitIdRewarded) {
    log().info("Ovra Ads Rewarded Ad Completed");
    // Requests the next rewarded ad at once, so the placement can be filled again before the
    // player asks for another.
    if (ads::SecondAdNetworkClient* second = secondNetwork()) second->load(_androidAdUnitIdRewarded, this);
    grantCoins();
  } else if (placementId == _androidAdUnitIdInt) {
    log().info("Ovra Ads Int Ad Completed");
    // The interstitial placement is reloaded in the same way but grants no coins.
    if (ads::SecondAdNetworkClient* second = secondNetwork()) second->load(_androidAdUnitIdInt, this);
  }
}

}  // namespace gallop
