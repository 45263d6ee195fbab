/*
 * Converts colours to and from hex text, going through whole channel values of 0 to 255.
 */
#include "platform/color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace gallop {

namespace {
// Rounds to nearest: 0.5 becomes 127.5, then 128.
int channel(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0F, 1.0F) * 255.0F)); }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string Color::hex() const {
  // Seven characters and the terminator fill it exactly.
  std::array<char, 8> buf{};
  std::snprintf(buf.data(), buf.size(), "#%02x%02x%02x", channel(r), channel(g), channel(b));
  return std::string(buf.data(), 7);
}

Color Color::fromHex(std::string_view text, Color fallback) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return fallback;
  std::array<float, 4> ch{1.0F, 1.0F, 1.0F, 1.0F};
  // i is the offset before each digit pair, so i / 2 is the channel. "#ff8000" yields 1, 128/255
  // and 0, and alpha keeps its preset 1.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int hi = hexDigit(text[i + 1]);
    const int lo = hexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return fallback;
    ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0F;
  }
  return {ch[0], ch[1], ch[2], ch[3]};
}

}  // namespace gallop
