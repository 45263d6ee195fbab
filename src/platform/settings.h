#pragma once
// The game's settings file (data/settings.toml): the ad service's ids and flags, the
// simulated ad networks, the external pages and system overrides. Validated at load; a bad
// file yields one message naming the file and the field.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ads/ad_network.h"
#include "platform/ads/second_network.h"

namespace gallop {

// What the ad service's scene object is wired with.
struct AdServiceSettings {
  std::string BannerId;
  std::string RectBannerId;
  std::string adloRewardedVideo;
  std::string InterstitialId;
  std::string ovraid;  // second network game id, 7 decimal digits
  std::string OpenID;
  std::string testGameId;  // second network game id used in test mode, 7 decimal digits
  bool istest = false;
  bool topcenter = false;
  bool topleft = false;
  bool topright = false;
  std::string versionNo;
  std::array<std::string, 2> consentTestDeviceIds;  // GUID form, in this order
};

// One format of the first simulated network.
struct SimFormatSettings {
  double fill = 1.0;     // probability that a load gets an ad
  double latency = 0.5;  // seconds (unscaled) until a load or show result arrives
  ads::LoadErrorCode loadError = ads::LoadErrorCode::NoFill;
  std::string loadErrorText = "No fill.";
  double showFailure = 0.0;  // probability that a show fails (full-screen formats)
  std::string showErrorText = "The ad could not be shown.";
};

// One placement of the second simulated network.
struct SimPlacementSettings {
  double fill = 1.0;
  double latency = 0.5;
  ads::OvraLoadError loadError = ads::OvraLoadError::NO_FILL;
  std::string loadErrorText = "No fill.";
  double showFailure = 0.0;
  ads::OvraShowError showError = ads::OvraShowError::INTERNAL_ERROR;
  std::string showErrorText = "The ad could not be shown.";
};

enum class ConsentRegion { EEA, Other };
enum class ConsentAnswer { Consent, Dismiss };

struct SimConsentSettings {
  double latency = 0.3;
  ConsentRegion region = ConsentRegion::Other;
  bool formAvailable = true;
  std::string updateError;  // empty: no error
  std::string loadError;
  std::string showError;
  ConsentAnswer answer = ConsentAnswer::Consent;  // what a headless user does with the form
  double answerSeconds = 2.0;
};

struct SimAdsSettings {
  std::uint64_t seed = 1;
  double initLatency = 0.3;
  double displaySeconds = 5.0;  // a full-screen ad's length; headless runs close it then
  SimFormatSettings banner;
  SimFormatSettings rectBanner;
  SimFormatSettings interstitial;
  SimFormatSettings rewarded;
  SimFormatSettings appOpen;
  double secondInitLatency = 0.5;
  int secondInitFailures = 0;  // initialization fails this many times before it succeeds
  ads::OvraInitializationError secondInitError = ads::OvraInitializationError::INTERNAL_ERROR;
  std::string secondInitErrorText = "Initialization failed.";
  SimPlacementSettings secondInterstitial;
  SimPlacementSettings secondRewarded;
  SimConsentSettings consent;
};

struct PageSettings {
  std::string store_page;      // the game's store page
  std::string developer_page;  // the developer's page in the store
  std::string privacy_page;    // the privacy policy
};

struct SystemSettings {
  std::optional<int> memory_mb;  // absent: from the OS
};

struct Settings {
  AdServiceSettings ads;
  SimAdsSettings simulation;
  PageSettings pages;
  SystemSettings system;
};

struct SettingsLoad {
  std::optional<Settings> settings;
  std::string error;  // set when settings is empty
  explicit operator bool() const { return settings.has_value(); }
};

SettingsLoad loadSettings(const std::filesystem::path& file);
// Parses settings text; `sourceName` stands for the file in messages.
SettingsLoad parseSettings(std::string_view text, std::string_view sourceName);

}  // namespace gallop
