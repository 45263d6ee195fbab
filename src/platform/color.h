#pragma once
// RGBA colour with float channels 0…1, shared by UI widgets, materials and cameras.
#include <string>
#include <string_view>

namespace gallop {

struct Color {
  float r = 1.0F;
  float g = 1.0F;
  float b = 1.0F;
  float a = 1.0F;

  static constexpr Color white() { return {1.0F, 1.0F, 1.0F, 1.0F}; }
  static constexpr Color black() { return {0.0F, 0.0F, 0.0F, 1.0F}; }
  static constexpr Color red() { return {1.0F, 0.0F, 0.0F, 1.0F}; }
  static constexpr Color green() { return {0.0F, 1.0F, 0.0F, 1.0F}; }
  static constexpr Color blue() { return {0.0F, 0.0F, 1.0F, 1.0F}; }
  static constexpr Color yellow() { return {1.0F, 0.92F, 0.016F, 1.0F}; }
  static constexpr Color clear() { return {0.0F, 0.0F, 0.0F, 0.0F}; }

  // "#rrggbb" (alpha left out), channels rounded and clamped to 0…255.
  std::string hex() const;
  // Parses "#rrggbb" or "#rrggbbaa"; `fallback` for anything else.
  static Color fromHex(std::string_view text, Color fallback = white());

  bool operator==(const Color&) const = default;
};

}  // namespace gallop
