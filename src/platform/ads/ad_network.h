#pragma once
// The ad network client: banner views and the three full-screen formats (interstitial,
// rewarded, app-open). Every result arrives as a callback on the main loop once the client
// has been told to raise its events there.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gallop::ads {

// What the network sends with a paid event: the value in micros of the currency.
struct AdValue {
  std::int64_t value = 0;
  std::string currencyCode;
};

// Response information of a loaded ad; its text form is what the service logs.
struct ResponseInfo {
  std::string responseId;
  std::string adapter;
  std::string toString() const;
};

// Why a load failed. Codes follow the network's own numbering.
enum class LoadErrorCode { InternalError = 0, InvalidRequest = 1, NetworkError = 2, NoFill = 3 };
const char* loadErrorCodeName(LoadErrorCode code);

struct LoadAdError {
  LoadErrorCode code = LoadErrorCode::InternalError;
  std::string message;
  std::string toString() const;
};

// Why a full-screen ad could not be shown.
struct AdError {
  int code = 0;
  std::string message;
  std::string toString() const;
};

struct Reward {
  double amount = 0.0;
  std::string type;
};

struct AdRequest {
  std::vector<std::string> keywords;
};

enum class AdSize { Banner, MediumRectangle };  // 320 x 50 and 300 x 250
int adSizeWidth(AdSize size);
int adSizeHeight(AdSize size);

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
const char* adPositionName(AdPosition position);

enum class ScreenOrientation { Portrait, LandscapeLeft, LandscapeRight };

// Handlers a caller attaches to a banner view. Unset handlers are skipped.
struct BannerEvents {
  std::function<void()> onBannerAdLoaded;
  std::function<void(const LoadAdError&)> onBannerAdLoadFailed;
  std::function<void(const AdValue&)> onAdPaid;
  std::function<void()> onAdImpressionRecorded;
  std::function<void()> onAdClicked;
  std::function<void()> onAdFullScreenContentOpened;
  std::function<void()> onAdFullScreenContentClosed;
};

class BannerView {
 public:
  virtual ~BannerView() = default;
  BannerEvents events;

  virtual void loadAd(const AdRequest& request) = 0;
  // Accepted at any time after creation, also before an ad has arrived; a hidden view
  // stays hidden when its ad arrives.
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void destroy() = 0;
  virtual void setPosition(AdPosition position) = 0;
  virtual std::optional<ResponseInfo> getResponseInfo() const = 0;
};

// Handlers shared by the full-screen formats.
struct FullScreenEvents {
  std::function<void(const AdValue&)> onAdPaid;
  std::function<void()> onAdImpressionRecorded;
  std::function<void()> onAdClicked;
  std::function<void()> onAdFullScreenContentOpened;
  std::function<void()> onAdFullScreenContentClosed;
  std::function<void(const AdError&)> onAdFullScreenContentFailed;
};

class FullScreenAd {
 public:
  virtual ~FullScreenAd() = default;
  FullScreenEvents events;

  virtual bool canShowAd() const = 0;
  virtual void destroy() = 0;
  virtual std::optional<ResponseInfo> getResponseInfo() const = 0;
};

class InterstitialAd : public FullScreenAd {
 public:
  virtual void show() = 0;
};

class AppOpenAd : public FullScreenAd {
 public:
  virtual void show() = 0;
};

class RewardedAd : public FullScreenAd {
 public:
  // `onReward` runs only when the player has earned the reward, before the closed event.
  virtual void show(std::function<void(const Reward&)> onReward) = 0;
};

// Passed to the initialization callback; the game does not read it.
struct InitializationStatus {
  bool ready = true;
};

// The network's own test ad-unit ids, served with test creatives.
struct TestAdUnitIds {
  std::string banner;
  std::string interstitial;
  std::string rewarded;
  std::string appOpen;
};

template <class Ad>
using LoadCallback = std::function<void(std::shared_ptr<Ad> ad, std::optional<LoadAdError> error)>;

class AdNetworkClient {
 public:
  virtual ~AdNetworkClient() = default;

  // Asks the client to deliver every ad event on the main loop.
  virtual void setRaiseAdEventsOnMainThread(bool on) = 0;
  virtual void initialize(std::function<void(const InitializationStatus&)> onComplete) = 0;

  virtual std::unique_ptr<BannerView> createBannerView(const std::string& adUnitId, AdSize size,
                                                       AdPosition position) = 0;
  virtual void loadInterstitial(const std::string& adUnitId, const AdRequest& request,
                                LoadCallback<InterstitialAd> onLoaded) = 0;
  virtual void loadRewarded(const std::string& adUnitId, const AdRequest& request,
                            LoadCallback<RewardedAd> onLoaded) = 0;
  virtual void loadAppOpen(const std::string& adUnitId, ScreenOrientation orientation,
                           const AdRequest& request, LoadCallback<AppOpenAd> onLoaded) = 0;

  virtual TestAdUnitIds testAdUnitIds() const = 0;
};

}  // namespace gallop::ads
