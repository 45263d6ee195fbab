#include <algorithm>
#include <cctype>

#include "platform/services.h"

namespace gallop {

bool isWebAddress(std::string_view url) {
  auto startsWith = [&](std::string_view p) {
    return url.size() > p.size() &&
           std::equal(p.begin(), p.end(), url.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  if (!startsWith("http://") && !startsWith("https://")) return false;
  return std::none_of(url.begin(), url.end(), [](char ch) {
    // Signed, a UTF-8 byte could be negative and fail the test below.
    const auto u = static_cast<unsigned char>(ch);
    return u <= 0x20 || u == 0x7f;
  });
}

}  // namespace gallop
