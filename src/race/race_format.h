#pragma once
// Number and time texts shared by the race HUD, the results panels, the records and the
// level details.
#include <cstdio>
#include <string>

namespace gallop {

// At least two digits: 3 reads "03", 105 reads "105".
inline std::string twoDigits(int value) {
  // The HUD asks every frame: the common case without the formatter.
  if (value >= 0 && value < 100) return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", value);
  return buf;
}

// A race time as every screen shows it: whole minutes, then seconds with two digits and two
// decimals ("1:08.94"). Rounded to the hundredth first, so 59.996 reads 1:00.00, never
// 0:60.00. Negative or not a number: "-:--.--".
std::string formatRaceTime(double seconds);

// An expected time, not yet run: "≈ 1:02.4", to the tenth.
std::string formatProjectedTime(double seconds);

}  // namespace gallop
