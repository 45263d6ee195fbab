/*
 * Turns seconds into clock text by rounding once to whole hundredths or tenths and then cutting
 * that integer into minutes, seconds and fraction, so a carry reaches all the parts.
 */
#include "race/race_format.h"

#include <cmath>

namespace gallop {

namespace {

// Digits by hand: every racer's clock is formatted every frame.
void appendNumber(std::string& out, long long value, int minDigits) {
  char digits[24];
  int n = 0;
  // The body runs once even for 0, which must still give one digit; digits come out lowest first
  // and are appended in reverse.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = n; i < minDigits; ++i) out.push_back('0');
  while (n > 0) out.push_back(digits[--n]);
}

}  // namespace

std::string formatRaceTime(double seconds) {
  // The upper bound also keeps the scaled value within what llround can return.
  if (!std::isfinite(seconds) || seconds < 0.0 || seconds > 1e12) return "-:--.--";
  // 125.037 becomes 12504, which splits into 2, 5 and 4 and reads 2:05.04.
  const long long hundredths = std::llround(seconds * 100.0);
  std::string out;
  out.reserve(12);
  appendNumber(out, hundredths / 6000, 1);
  out.push_back(':');
  appendNumber(out, (hundredths / 100) % 60, 2);
  out.push_back('.');
  appendNumber(out, hundredths % 100, 2);
  return out;
}

std::string formatProjectedTime(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0 || seconds > 1e12) return "-:--.-";
  // 119.96 becomes 1200 tenths and reads 2:00.0.
  const long long tenths = std::llround(seconds * 10.0);
  std::string out = "\u2248 ";
  appendNumber(out, tenths / 600, 1);
  out.push_back(':');
  appendNumber(out, (tenths / 10) % 60, 2);
  out.push_back('.');
  appendNumber(out, tenths % 10, 1);
  return out;
}

}  // namespace gallop
