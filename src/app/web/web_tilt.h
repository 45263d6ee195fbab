#pragma once
// Steering by tilt in the browser: the page reports the device's orientation as the three
// angles of a `deviceorientation` event, and which way the screen is turned. What steers is
// how much of gravity lies along the screen's horizontal axis, as the desktop reads it from
// an accelerometer: lowering the right-hand edge of the screen steers right, however far the
// phone leans back between lying flat and standing upright.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace gallop {

// `beta` (front to back, -180…180°) and `gamma` (left to right, -90…90°) as the event gives
// them, about the device's own axes; `screenAngle` is the screen's turn from the device's
// natural (portrait) way up, in degrees (0, 90, 180, 270 or -90, as screen.orientation.angle
// and window.orientation give it). Returns the share of gravity towards the screen's right
// edge (-1…1), or nothing when the angles are not readings (a browser without the sensor
// sends the event with them null).
inline std::optional<float> tiltShare(double beta, double gamma, double screenAngle) {
  if (!std::isfinite(beta) || !std::isfinite(gamma) || !std::isfinite(screenAngle)) return std::nullopt;
  constexpr double kRad = std::numbers::pi / 180.0;
  // "Up" (the reaction to gravity an accelerometer reads) in the device's axes: x to the
  // right of the portrait screen, y to its top.
  const double upX = -std::cos(beta * kRad) * std::sin(gamma * kRad);
  const double upY = std::sin(beta * kRad);
  // Steering right means the screen's right edge going down, so "up" leaning towards the
  // left edge. The screen's right edge is the device's +x at 0°, its -y at 90° (turned
  // anticlockwise), -x at 180° and +y at 270°.
  const int quarter = ((static_cast<int>(std::lround(screenAngle / 90.0)) % 4) + 4) % 4;
  double towardsRight = 0.0;
  switch (quarter) {
    case 0: towardsRight = upX; break;
    case 1: towardsRight = -upY; break;
    case 2: towardsRight = -upX; break;
    default: towardsRight = upY; break;
  }
  const double share = -towardsRight;
  return static_cast<float>(std::clamp(share, -1.0, 1.0));
}

}  // namespace gallop
