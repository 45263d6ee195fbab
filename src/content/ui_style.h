#pragma once
// The look both scenes' interfaces share: anchor points on a parent rect and the palette.
#include "platform/color.h"
#include "platform/math.h"

namespace gallop::ui_style {

// Anchors on the parent rect (fractions): where a widget is pinned.
inline constexpr Vec2 kCenter{0.5F, 0.5F};
inline constexpr Vec2 kTop{0.5F, 1.0F};
inline constexpr Vec2 kBottom{0.5F, 0.0F};
inline constexpr Vec2 kMiddleLeft{0.0F, 0.5F};
inline constexpr Vec2 kMiddleRight{1.0F, 0.5F};
inline constexpr Vec2 kTopLeft{0.0F, 1.0F};
inline constexpr Vec2 kTopRight{1.0F, 1.0F};
inline constexpr Vec2 kBottomLeft{0.0F, 0.0F};
inline constexpr Vec2 kBottomRight{1.0F, 0.0F};

inline const Color kInk = Color::fromHex("#fff8e7");     // text on dark wood
inline const Color kGold = Color::fromHex("#ffd166");    // highlights and counters
inline const Color kWindow = Color::fromHex("#3b2a1eee");  // panel background

}  // namespace gallop::ui_style
