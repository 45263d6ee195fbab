/*
 * Turns the ad layer's enums, errors and response data into text, and gives each banner size its
 * width and height. The functions share no state and do not call one another. The enum names are
 * string literals, so callers may keep the pointers and must not free them. Each switch lists its
 * enumerators without a default, which lets a compiler warn about a new one; the return after it
 * covers a value outside the enum.
 */
#include "platform/ads/ad_network.h"
#include "platform/ads/app_state.h"
#include "platform/ads/consent.h"
#include "platform/ads/second_network.h"

namespace gallop::ads {

std::string ResponseInfo::toString() const {
  return "{ \"ResponseId\": \"" + responseId + "\", \"Mediation Adapter Class Name\": \"" + adapter + "\" }";
}

const char* loadErrorCodeName(LoadErrorCode code) {
  switch (code) {
    case LoadErrorCode::InternalError:
      return "INTERNAL_ERROR";
    case LoadErrorCode::InvalidRequest:
      return "INVALID_REQUEST";
    case LoadErrorCode::NetworkError:
      return "NETWORK_ERROR";
    case LoadErrorCode::NoFill:
      return "NO_FILL";
  }
  // The fallback is the name of code 0, which is also the default of LoadAdError::code.
  return "INTERNAL_ERROR";
}

// Prints the number rather than the name from loadErrorCodeName: NoFill with the message "No ad"
// gives "Code: 3, Message: No ad".
std::string LoadAdError::toString() const {
  return "Code: " + std::to_string(static_cast<int>(code)) + ", Message: " + message;
}

std::string AdError::toString() const { return "Code: " + std::to_string(code) + ", Message: " + message; }

std::string FormError::toString() const {
  return "Code: " + std::to_string(errorCode) + ", Message: " + message;
}

// Any size other than Banner is measured as 300 x 250, so a new AdSize needs a branch both here
// and in adSizeHeight.
int adSizeWidth(AdSize size) { return size == AdSize::Banner ? 320 : 300; }
int adSizeHeight(AdSize size) { return size == AdSize::Banner ? 50 : 250; }

const char* adPositionName(AdPosition position) {
  switch (position) {
    case AdPosition::Top:
      return "Top";
    case AdPosition::Bottom:
      return "Bottom";
    case AdPosition::TopLeft:
      return "TopLeft";
    case AdPosition::TopRight:
      return "TopRight";
    case AdPosition::BottomLeft:
      return "BottomLeft";
    case AdPosition::BottomRight:
      return "BottomRight";
    case AdPosition::Center:
      return "Center";
  }
  return "Top";
}

const char* appStateName(AppState state) {
  return state == AppState::Foreground ? "Foreground" : "Background";
}

const char* consentStatusName(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Unknown:
      return "Unknown";
    case ConsentStatus::NotRequired:
      return "NotRequired";
    case ConsentStatus::Required:
      return "Required";
    case ConsentStatus::Obtained:
      return "Obtained";
  }
  return "Unknown";
}

// The three errorName overloads are picked by enum type. Compare errors by name and not by number:
// INTERNAL_ERROR is 1 here, 2 in OvraLoadError and 7 in OvraShowError.
const char* errorName(OvraInitializationError e) {
  switch (e) {
    case OvraInitializationError::UNKNOWN:
      return "UNKNOWN";
    case OvraInitializationError::INTERNAL_ERROR:
      return "INTERNAL_ERROR";
    case OvraInitializationError::INVALID_ARGUMENT:
      return "INVALID_ARGUMENT";
    case OvraInitializationError::AD_BLOCKER_DETECTED:
      return "AD_BLOCKER_DETECTED";
  }
  return "UNKNOWN";
}

const char* errorName(OvraLoadError e) {
  switch (e) {
    case OvraLoadError::UNKNOWN:
      return "UNKNOWN";
    case OvraLoadError::INITIALIZE_FAILED:
      return "INITIALIZE_FAILED";
    case OvraLoadError::INTERNAL_ERROR:
      return "INTERNAL_ERROR";
    case OvraLoadError::INVALID_ARGUMENT:
      return "INVALID_ARGUMENT";
    case OvraLoadError::NO_FILL:
      return "NO_FILL";
    case OvraLoadError::TIMEOUT:
      return "TIMEOUT";
  }
  return "UNKNOWN";
}

const char* errorName(OvraShowError e) {
  switch (e) {
    case OvraShowError::UNKNOWN:
      return "UNKNOWN";
    case OvraShowError::NOT_INITIALIZED:
      return "NOT_INITIALIZED";
    case OvraShowError::NOT_READY:
      return "NOT_READY";
    case OvraShowError::VIDEO_PLAYER_ERROR:
      return "VIDEO_PLAYER_ERROR";
    case OvraShowError::INVALID_ARGUMENT:
      return "INVALID_ARGUMENT";
    case OvraShowError::NO_CONNECTION:
      return "NO_CONNECTION";
    case OvraShowError::ALREADY_SHOWING:
      return "ALREADY_SHOWING";
    case OvraShowError::INTERNAL_ERROR:
      return "INTERNAL_ERROR";
    case OvraShowError::TIMEOUT:
      return "TIMEOUT";
  }
  return "UNKNOWN";
}

const char* completionName(OvraShowCompletionState s) {
  switch (s) {
    case OvraShowCompletionState::SKIPPED:
      return "SKIPPED";
    case OvraShowCompletionState::COMPLETED:
      return "COMPLETED";
    case OvraShowCompletionState::UNKNOWN:
      return "UNKNOWN";
  }
  // Here the fallback is not the name of value 0, as it is for the error enums: 0 is SKIPPED and
  // UNKNOWN comes last.
  return "UNKNOWN";
}

}  // namespace gallop::ads
