#pragma once
// Helpers shared by the ad service's source files.
#include <charconv>
#include <memory>
#include <string>
#include <utility>

#include "ads/ads_manager.h"
#include "platform/ads/ads_environment.h"
#include "platform/log.h"

namespace gallop {

template <class F>
auto AdsManager::guarded(F f) {
  return [life = std::weak_ptr<const bool>(lifeToken()), f = std::move(f)](auto&&... args) {
    if (life.expired()) return;
    f(std::forward<decltype(args)>(args)...);
  };
}

namespace adsdetail {

// The text form of a response, empty when the client has none.
template <class Ad>
std::string responseText(const Ad* ad) {
  if (!ad) return {};
  const auto info = ad->getResponseInfo();
  return info ? info->toString() : std::string{};
}

// A reward amount as the network's own number formatting prints it: shortest form.
inline std::string amountText(double amount) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, amount);
  return std::string(buf, r.ptr);
}

inline std::string paidText(const char* subject, const ads::AdValue& v) {
  return std::string(subject) + " paid " + std::to_string(v.value) + " " + v.currencyCode + ".";
}

}  // namespace adsdetail
}  // namespace gallop
