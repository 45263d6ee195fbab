// The banner and the rectangle banner.
#include <optional>

#include "ads/ads_internal.h"
#include "platform/world.h"

namespace gallop {

namespace {
// Keeps two independent ad views, bannerView and rectanglebanner, each created on demand and
// logged through its own set of event handlers. A load call creates the view if its slot is empty,
// which also attaches the handlers, and only then requests an ad, so the outcome of that first
// request can be logged. Destroying a view empties its slot, and the next load builds a new one.
// Showing, hiding and moving act only on a view that exists and never create one.
ads::AdRequest bannerRequest() { return ads::AdRequest{{"ovra-adlo-sample"}}; }

// An empty result tells initAdloBanner to create no view: 2 gives TopRight, while 3 or -1 gives
// nothing.
std::optional<ads::AdPosition> bannerPosition(int position) {
  switch (position) {
    case 0:
      return ads::AdPosition::Top;
    case 1:
      return ads::AdPosition::TopLeft;
    case 2:
      return ads::AdPosition::TopRight;
    default:
      return std::nullopt;
  }
}
}  // namespace

// adloID and position count only when there is no view yet. An existing banner is asked for
// another ad under the ID and place it was created with; to change those, call initAdloBanner or
// destroy the banner first.
void AdsManager::LoadAdloBanner(const std::string& adloID, int position) {
  if (!bannerView) initAdloBanner(adloID, position);
  if (!bannerView) {
    // Only positions 0, 1 and 2 have a view; there is nothing to load into.
    log().errorOnce("Banner position " + std::to_string(position) +
                    " is not 0, 1 or 2; no banner view was created and the banner is not loaded.");
    return;
  }
  const ads::AdRequest request = bannerRequest();
  log().info("Loading banner ad.");
  bannerView->loadAd(request);
}

// The old view is destroyed before the position and the client are checked, so when either is
// missing the slot ends up empty instead of keeping the former banner.
void AdsManager::initAdloBanner(const std::string& adloID, int position) {
  if (bannerView) DestroyAdloBanner();
  const std::optional<ads::AdPosition> where = bannerPosition(position);
  ads::AdNetworkClient* net = network();
  if (!where || !net) return;
  bannerView = net->createBannerView(adloID, ads::AdSize::Banner, *where);
  // The handlers belong to the view's own events, so each newly created view needs them attached
  // again.
  ListenToAdEvents();
}

void AdsManager::DestroyAdloBanner() {
  if (!bannerView) return;
  log().info("Destroying banner ad.");
  // The view is told to destroy itself while the pointer still reaches it; the reset then marks
  // the slot empty, which is what the other methods test.
  bannerView->destroy();
  bannerView.reset();
}

void AdsManager::showBanner() {
  if (!bannerView) return;
  log().info("Showing banner view.");
  bannerView->show();
}

void AdsManager::hideBanner() {
  if (!bannerView) return;
  log().info("hiding banner view.");
  bannerView->hide();
}

// Uses its own mapping, not bannerPosition: 1 gives TopLeft and any other value, 2 included, gives
// Top.
void AdsManager::ChangeBannerPosition(int val) {
  if (!bannerView) return;
  bannerView->setPosition(val == 1 ? ads::AdPosition::TopLeft : ads::AdPosition::Top);
}

// As with the plain banner, the ID is used only when a view has to be created; otherwise the
// existing view loads again.
void AdsManager::LoadAdloRectBanner(const std::string& adloID) {
  if (!rectanglebanner) initAdloRectBanner(adloID);
  if (!rectanglebanner) return;  // no client to create it with (already logged)
  const ads::AdRequest request = bannerRequest();
  log().info("Loading Rect banner ad.");
  rectanglebanner->loadAd(request);
}

// The size and the corner are fixed here, so a missing client is the one reason for returning
// without a view.
void AdsManager::initAdloRectBanner(const std::string& rectadloid) {
  if (rectanglebanner) DestroyAdloRectBanner();
  ads::AdNetworkClient* net = network();
  if (!net) return;
  rectanglebanner =
      net->createBannerView(rectadloid, ads::AdSize::MediumRectangle, ads::AdPosition::BottomLeft);
  ListenToRectAdEvents();
}

void AdsManager::DestroyAdloRectBanner() {
  if (!rectanglebanner) return;
  log().info("Destroying rect banner ad.");
  rectanglebanner->destroy();
  rectanglebanner.reset();
}

// The message is logged with or without a view, so it does not prove that a banner was on screen.
void AdsManager::showsmartBanner() {
  if (rectanglebanner) rectanglebanner->show();
  log().info("Showing Rect banner view.");
}

void AdsManager::hidesmartBanner() {
  if (rectanglebanner) rectanglebanner->hide();
  log().info("Hiding Rect banner view.");
}

// Assigning replaces handlers set earlier on the same view. They capture this, and the loaded
// handler reads bannerView when it fires, not when it is attached.
void AdsManager::ListenToAdEvents() {
  if (!bannerView) return;
  ads::BannerEvents& ev = bannerView->events;
  ev.onBannerAdLoaded = guarded([this] {
    log().info("Banner view loaded an ad with response : " + adsdetail::responseText(bannerView.get()));
  });
  ev.onBannerAdLoadFailed = guarded([this](const ads::LoadAdError& error) {
    log().error("Banner view failed to load an ad with error : " + error.toString());
  });
  ev.onAdPaid = guarded([this](const ads::AdValue& v) { log().info(adsdetail::paidText("Banner view", v)); });
  ev.onAdImpressionRecorded = guarded([this] { log().info("Banner view recorded an impression."); });
  ev.onAdClicked = guarded([this] { log().info("Banner view was clicked."); });
  ev.onAdFullScreenContentOpened = guarded([this] { log().info("Banner view full screen content opened."); });
  ev.onAdFullScreenContentClosed = guarded([this] { log().info("Banner view full screen content closed."); });
}

// Same wiring for the rectangle, with its own wording so that the log tells the two banners apart.
void AdsManager::ListenToRectAdEvents() {
  if (!rectanglebanner) return;
  ads::BannerEvents& ev = rectanglebanner->events;
  ev.onBannerAdLoaded = guarded([this] {
    log().info("Rect Banner  loaded an ad with response : " + adsdetail::responseText(rectanglebanner.get()));
  });
  ev.onBannerAdLoadFailed = guarded([this](const ads::LoadAdError& error) {
    log().error("Rect Banner view failed to load an ad with error : " + error.toString());
  });
  ev.onAdPaid =
      guarded([this](const ads::AdValue& v) { log().info(adsdetail::paidText("RectBanner view", v)); });
  ev.onAdImpressionRecorded = guarded([this] { log().info("RectBanner view recorded an impression."); });
  ev.onAdClicked = guarded([this] { log().info("RectBanner view was clicked."); });
  ev.onAdFullScreenContentOpened =
      guarded([this] { log().info("RectBanner view full screen content opened."); });
  ev.onAdFullScreenContentClosed =
      guarded([this] { log().info("RectBanner view full screen content closed."); });
}

}  // namespace gallop
