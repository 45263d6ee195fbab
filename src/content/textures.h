#pragma once
// Procedural textures the materials name ("dirt", "grass", "checker", …), as RGBA pixels.
// Generated at load by the window front end; nothing here knows about GL.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gallop {

struct TextureImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width × height × 4, rows from the bottom (GL order)
  // Whether the texture repeats across the surface (ground, coats) or is drawn once.
  bool repeat = true;
};

// The named texture, or nothing for a name no generator makes.
std::optional<TextureImage> makeTexture(std::string_view name);
bool hasTexture(std::string_view name);
// Every name a generator makes, in table order (the numbered saddle cloths beyond the first
// nine are made too, but not listed).
std::vector<std::string> textureNames();

}  // namespace gallop
