#pragma once
// Number texts shared by the race HUD and the results panels.
#include <cstdio>
#include <string>

namespace gallop {

// At least two digits: 3 reads "03", 105 reads "105".
inline std::string twoDigits(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", value);
  return buf;
}

}  // namespace gallop
