#pragma once
// A small antialiased rasteriser over signed distances, shared by the interface's sprites and
// the game's icon: shapes are distance functions (pixels, negative inside) filled in turn.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "content/sprites.h"
#include "platform/color.h"
#include "platform/math.h"

namespace gallop::sdf {

// Pixels with premultiplied alpha while drawing; straightened when the sprite is finished.
class Raster {
 public:
  Raster(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h), Color{0, 0, 0, 0}) {}

  int width() const { return w_; }
  int height() const { return h_; }

  // Paints colour(p) wherever the distance d(p) (pixels, negative inside) is inside, with a
  // one-pixel soft edge; `soft` widens the edge (shadows, glows).
  void fill(const std::function<float(Vec2)>& d, const std::function<Color(Vec2)>& colour, float soft = 1.0F) {
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        const Vec2 p{static_cast<float>(x) + 0.5F, static_cast<float>(y) + 0.5F};
        const float cover = std::clamp(0.5F - d(p) / soft, 0.0F, 1.0F);
        if (cover <= 0.0F) continue;
        blend(x, y, colour(p), cover);
      }
    }
  }
  void fill(const std::function<float(Vec2)>& d, Color c, float soft = 1.0F) {
    fill(d, [c](Vec2) { return c; }, soft);
  }

  SpriteImage finish(std::string name, int border = 0, float borderScale = 1.0F) const {
    SpriteImage s;
    s.name = std::move(name);
    s.width = w_;
    s.height = h_;
    s.rgba.resize(px_.size() * 4);
    for (std::size_t i = 0; i < px_.size(); ++i) {
      const Color& c = px_[i];
      const float a = c.a;
      const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0F, 1.0F) * 255.0F)); };
      s.rgba[i * 4 + 0] = byte(a > 0.0F ? c.r / a : 0.0F);
      s.rgba[i * 4 + 1] = byte(a > 0.0F ? c.g / a : 0.0F);
      s.rgba[i * 4 + 2] = byte(a > 0.0F ? c.b / a : 0.0F);
      s.rgba[i * 4 + 3] = byte(a);
    }
    for (int& b : s.border) b = border;
    s.borderScale = borderScale;
    return s;
  }

 private:
  void blend(int x, int y, Color c, float cover) {
    Color& d = px_[static_cast<std::size_t>(y * w_ + x)];
    const float a = c.a * cover;
    d.r = c.r * a + d.r * (1.0F - a);
    d.g = c.g * a + d.g * (1.0F - a);
    d.b = c.b * a + d.b * (1.0F - a);
    d.a = a + d.a * (1.0F - a);
  }

  int w_, h_;
  std::vector<Color> px_;
};

// Distance to a rounded box centred at `c` with half size `h` and corner radius `r`.
inline float roundBox(Vec2 p, Vec2 c, Vec2 h, float r) {
  const Vec2 q = glm::abs(p - c) - h + Vec2{r};
  return glm::length(glm::max(q, Vec2{0.0F})) + std::min(std::max(q.x, q.y), 0.0F) - r;
}
inline float circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }
inline float segment(Vec2 p, Vec2 a, Vec2 b, float r) {
  const Vec2 pa = p - a;
  const Vec2 ba = b - a;
  const float t = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0F, 1.0F);
  return glm::length(pa - ba * t) - r;
}
// Distance to a closed polygon (even-odd inside test).
inline float polygon(Vec2 p, const std::vector<Vec2>& v) {
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1.0F;
  for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const Vec2 e = v[j] - v[i];
    const Vec2 w = p - v[i];
    const Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0F, 1.0F);
    d = std::min(d, glm::dot(b, b));
    const bool c1 = p.y >= v[i].y;
    const bool c2 = p.y < v[j].y;
    const bool c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}
inline float ring(float d, float width) { return std::abs(d + width * 0.5F) - width * 0.5F; }

inline Color hex(const char* h) { return Color::fromHex(h); }
inline Color mix(Color a, Color b, float t) {
  t = std::clamp(t, 0.0F, 1.0F);
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}
// A vertical gradient from `top` to `bottom` over rows y0…y1 (image rows run down).
inline std::function<Color(Vec2)> vertical(Color top, Color bottom, float y0, float y1) {
  return [=](Vec2 p) { return mix(top, bottom, (p.y - y0) / (y1 - y0)); };
}

}  // namespace gallop::sdf
