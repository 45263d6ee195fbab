#pragma once
// The interface's sprites, drawn in code when first asked for: rounded panels and buttons
// with borders, shadows and gradients, nine-sliced so they stretch to any size without
// blurring their corners, and the icons the menus and the HUD show. Pixels only; the window
// front end uploads them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gallop {

struct SpriteImage {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows from the top, straight (not premultiplied) alpha
  // Nine-slice borders in sprite pixels (left, bottom, right, top); all zero: stretched whole.
  int border[4] = {0, 0, 0, 0};
  // Canvas pixels one border pixel covers when drawn, so a frame's corners keep their size
  // however large the frame is.
  float borderScale = 1.0F;
};

// Every interface sprite, made once per process.
const std::vector<SpriteImage>& uiSprites();
// The sprite of that name, or nullptr.
const SpriteImage* findSprite(std::string_view name);

}  // namespace gallop
