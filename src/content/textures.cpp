#include "content/textures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>

namespace gallop {

namespace {

// The textures are tinted by their material's colour, so most of them are light and close to
// grey: they carry the grain, the material the hue.

struct Rgb {
  float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
float smooth(float t) { return t * t * (3.0F - 2.0F * t); }
float saturate(float v) { return std::clamp(v, 0.0F, 1.0F); }

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 0x8da6b343U ^ y * 0xd8163841U ^ seed * 0xcb1ab31fU;
  h ^= h >> 13U;
  h *= 0x5bd1e995U;
  h ^= h >> 15U;
  return h;
}

std::uint32_t wrap(int v, int period) { return static_cast<std::uint32_t>(((v % period) + period) % period); }

float cellValue(int x, int y, int periodX, int periodY, std::uint32_t seed) {
  return static_cast<float>(hash(wrap(x, periodX), wrap(y, periodY), seed) & 0xFFFFU) / 65535.0F;
}
float cellValue(int x, int y, int period, std::uint32_t seed) { return cellValue(x, y, period, period, seed); }

// Value noise that repeats every `periodX` × `periodY` cells; u, v in 0…1 of the texture.
// Unequal periods stretch it (grass blades, hair).
float noise(float u, float v, int periodX, int periodY, std::uint32_t seed) {
  const float x = u * static_cast<float>(periodX);
  const float y = v * static_cast<float>(periodY);
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const float fx = smooth(x - static_cast<float>(x0));
  const float fy = smooth(y - static_cast<float>(y0));
  const float a = cellValue(x0, y0, periodX, periodY, seed);
  const float b = cellValue(x0 + 1, y0, periodX, periodY, seed);
  const float c = cellValue(x0, y0 + 1, periodX, periodY, seed);
  const float d = cellValue(x0 + 1, y0 + 1, periodX, periodY, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}
float noise(float u, float v, int period, std::uint32_t seed) { return noise(u, v, period, period, seed); }

// Octaves of noise, each twice as fine and half as strong; 0…1, tileable.
float fbm(float u, float v, int period, int octaves, std::uint32_t seed) {
  float sum = 0.0F;
  float amp = 0.5F;
  float norm = 0.0F;
  for (int o = 0; o < octaves; ++o) {
    sum += noise(u, v, period << o, seed + static_cast<std::uint32_t>(o) * 101U) * amp;
    norm += amp;
    amp *= 0.5F;
  }
  return sum / norm;
}

// Distance to the nearest of a few random points per cell, for pebbles and flowers; 0…~1.
float cellular(float u, float v, int period, std::uint32_t seed) {
  const float x = u * static_cast<float>(period);
  const float y = v * static_cast<float>(period);
  const int cx = static_cast<int>(std::floor(x));
  const int cy = static_cast<int>(std::floor(y));
  float best = 4.0F;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int gx = cx + dx;
      const int gy = cy + dy;
      const float px = static_cast<float>(gx) + cellValue(gx, gy, period, seed);
      const float py = static_cast<float>(gy) + cellValue(gx, gy, period, seed + 7U);
      const float ddx = px - x;
      const float ddy = py - y;
      best = std::min(best, ddx * ddx + ddy * ddy);
    }
  }
  return std::sqrt(best);
}

using Shader = std::function<void(float u, float v, Rgb& colour, float& alpha)>;

TextureImage paint(int size, const Shader& shader, bool repeat = true) {
  TextureImage img;
  img.width = img.height = size;
  img.repeat = repeat;
  img.rgba.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4U);
  const float inv = 1.0F / static_cast<float>(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgb c{1.0F, 1.0F, 1.0F};
      float a = 1.0F;
      shader((static_cast<float>(x) + 0.5F) * inv, (static_cast<float>(y) + 0.5F) * inv, c, a);
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4U;
      img.rgba[i + 0] = static_cast<std::uint8_t>(std::lround(saturate(c.r) * 255.0F));
      img.rgba[i + 1] = static_cast<std::uint8_t>(std::lround(saturate(c.g) * 255.0F));
      img.rgba[i + 2] = static_cast<std::uint8_t>(std::lround(saturate(c.b) * 255.0F));
      img.rgba[i + 3] = static_cast<std::uint8_t>(std::lround(saturate(a) * 255.0F));
    }
  }
  return img;
}

// Packed track dirt: broad damp and dry patches, clods, small stones and hoof-churned grain.
TextureImage dirt() {
  return paint(256, [](float u, float v, Rgb& c, float&) {
    const float patches = fbm(u, v, 4, 4, 11U);
    const float grain = noise(u, v, 128, 12U);
    const float clods = fbm(u, v, 16, 3, 13U);
    const float stones = cellular(u, v, 24, 14U);
    float l = 0.78F + (patches - 0.5F) * 0.35F + (grain - 0.5F) * 0.12F + (clods - 0.5F) * 0.16F;
    Rgb base = mix(Rgb{0.92F, 0.90F, 0.88F}, Rgb{1.0F, 0.96F, 0.90F}, patches);
    c = scale(base, l);
    if (stones < 0.16F) c = mix(c, Rgb{0.95F, 0.95F, 0.97F}, (0.16F - stones) / 0.16F * 0.6F);
  });
}

// Raked sand: fine grain over long soft ripples.
TextureImage sand() {
  return paint(256, [](float u, float v, Rgb& c, float&) {
    const float ripple = 0.5F + 0.5F * std::sin((v * 12.0F + fbm(u, v, 4, 3, 21U) * 1.5F) * 6.2831853F);  // whole waves
    const float grain = noise(u, v, 128, 22U);
    const float patches = fbm(u, v, 4, 3, 23U);
    const float l = 0.86F + (ripple - 0.5F) * 0.08F + (grain - 0.5F) * 0.14F + (patches - 0.5F) * 0.12F;
    c = scale(Rgb{1.0F, 0.98F, 0.94F}, l);
  });
}

// Short turf: blades stretched along V, clumps of lighter and darker green.
float blades(float u, float v, std::uint32_t seed) {
  const float fine = noise(u, v, 128, 32, seed);
  const float finer = noise(u, v, 256, 128, seed + 1U);
  return fine * 0.6F + finer * 0.4F;
}

TextureImage grass() {
  return paint(256, [](float u, float v, Rgb& c, float&) {
    const float clumps = fbm(u, v, 4, 4, 31U);
    const float b = blades(u, v, 32U);
    const float l = 0.72F + (clumps - 0.5F) * 0.35F + (b - 0.5F) * 0.35F;
    const Rgb lush{0.90F, 1.0F, 0.85F};
    const Rgb dry{1.0F, 0.97F, 0.80F};
    c = scale(mix(lush, dry, saturate((fbm(u, v, 2, 3, 33U) - 0.45F) * 2.0F)), l);
  });
}

// Longer meadow grass with scattered flowers.
TextureImage meadow() {
  return paint(256, [](float u, float v, Rgb& c, float&) {
    const float clumps = fbm(u, v, 4, 4, 41U);
    const float b = blades(u, v, 42U);
    const float l = 0.74F + (clumps - 0.5F) * 0.3F + (b - 0.5F) * 0.4F;
    c = scale(mix(Rgb{0.92F, 1.0F, 0.86F}, Rgb{1.0F, 0.98F, 0.84F}, clumps), l);
    const float f = cellular(u, v, 20, 43U);
    if (f < 0.09F && fbm(u, v, 4, 2, 44U) > 0.45F) {
      const bool yellow = cellValue(static_cast<int>(u * 20.0F), static_cast<int>(v * 20.0F), 20, 45U) > 0.5F;
      // The material's green multiplies this, so flowers are pale to stand out.
      c = mix(c, yellow ? Rgb{1.6F, 1.5F, 0.6F} : Rgb{1.7F, 1.7F, 1.7F}, (0.09F - f) / 0.09F);
    }
  });
}

// Grass creeping over the edge of the road: opaque turf at U = 0.5 thinning out in ragged
// tufts towards U = 0 and 1, where the dirt shows through (so it still tiles both ways; the
// road's edges use the half from 0 to 0.5).
TextureImage grassEdge() {
  TextureImage img = paint(128, [](float u, float v, Rgb& c, float& a) {
    const float b = blades(u, v, 91U);
    const float clumps = fbm(u, v, 4, 3, 92U);
    const float l = 0.72F + (clumps - 0.5F) * 0.3F + (b - 0.5F) * 0.35F;
    c = scale(Rgb{0.92F, 1.0F, 0.86F}, l);
    const float across = 1.0F - std::abs(2.0F * u - 1.0F);
    const float ragged = across + (fbm(0.0F, v, 8, 3, 93U) - 0.5F) * 0.5F + (b - 0.5F) * 0.25F;
    a = saturate((ragged - 0.25F) * 2.2F);
  });
  return img;
}

// Columns of a fading effect: column k (of eight, left to right) is drawn k eighths of the
// way through the effect's life, so a particle or print fades by where its UVs point.
constexpr int kFadeColumns = 8;
float fadeOf(float u) {
  const int k = std::clamp(static_cast<int>(u * kFadeColumns), 0, kFadeColumns - 1);
  return 1.0F - static_cast<float>(k) / kFadeColumns;
}
float inColumn(float u) { return u * kFadeColumns - std::floor(u * kFadeColumns); }

// Dust: a soft, round, grainy cloud in each column, thinning column by column.
TextureImage dust() {
  TextureImage img = paint(128, [](float u, float v, Rgb& c, float& a) {
    const float x = (inColumn(u) - 0.5F) * 2.0F;
    const float y = (v - 0.5F) * 2.0F;
    const float grain = fbm(u, v, 8, 3, 101U);
    const float r = std::sqrt(x * x + y * y) + (grain - 0.5F) * 0.35F;
    const float l = 0.9F + (grain - 0.5F) * 0.2F;
    c = {l, l, l};
    const float round = saturate(1.0F - r);
    a = fadeOf(u) * 0.6F * round * round * (3.0F - 2.0F * round);
  }, false);
  return img;
}

// A hoof print: the horseshoe's curve open at the heel, pressed into the dirt, fading column
// by column. Every edge is soft and the print dies away well inside its column, so on the
// road it reads as a dent in the dirt, never as the square it is drawn on.
float smooth(float from, float to, float v) {
  const float t = saturate((v - from) / (to - from));
  return t * t * (3.0F - 2.0F * t);
}
TextureImage hoofPrint() {
  // Wide enough that each of the eight columns draws its print with soft edges (at 16 texels
  // across, every edge was a hard step).
  TextureImage img = paint(512, [](float u, float v, Rgb& c, float& a) {
    const float x = (inColumn(u) - 0.5F) * 2.0F;  // -1…1 across the print
    const float y = (v - 0.45F) * 2.0F;           // heel at -1, toe at +1
    const float r = std::sqrt(x * x + y * y * 0.8F);
    const float shoe = smooth(0.38F, 0.55F, r) * (1.0F - smooth(0.72F, 0.9F, r)) * smooth(-0.9F, -0.6F, y);
    const float frog = (1.0F - smooth(0.2F, 0.4F, r)) * (1.0F - smooth(0.0F, 0.35F, y));
    const float inside = 1.0F - smooth(0.75F, 0.95F, std::max(std::fabs(x), std::fabs(v - 0.5F) * 2.0F));
    c = {1.0F, 1.0F, 1.0F};
    a = std::max(shoe * 0.7F, frog * 0.3F) * inside * fadeOf(u);
  }, false);
  return img;
}

// Eight by eight squares, black and white: the finish line.
TextureImage checker() {
  return paint(64, [](float u, float v, Rgb& c, float&) {
    const int x = static_cast<int>(u * 8.0F);
    const int y = static_cast<int>(v * 8.0F);
    const float l = ((x + y) % 2 == 0) ? 0.95F : 0.08F;
    c = {l, l, l};
  });
}

// A coat: fine hair running along V with a soft dapple.
TextureImage horse() {
  return paint(128, [](float u, float v, Rgb& c, float&) {
    const float hair = noise(u, v, 128, 16, 51U);
    const float dapple = fbm(u, v, 4, 3, 52U);
    const float l = 0.88F + (hair - 0.5F) * 0.14F + (dapple - 0.5F) * 0.12F;
    c = {l, l, l};
  });
}

// Soft cloud banks with clear sky between them.
TextureImage clouds() {
  return paint(256, [](float u, float v, Rgb& c, float& a) {
    const float n = fbm(u, v, 4, 5, 61U);
    const float cover = saturate((n - 0.48F) * 3.2F);
    const float shade = 0.82F + 0.18F * fbm(u + 0.1F, v + 0.1F, 4, 3, 62U);
    c = {shade, shade, std::min(1.0F, shade + 0.04F)};
    a = cover;
  });
}

// A streak of speed: a thin soft line, brightest in its middle and fading to nothing at both
// ends, fainter column by column (the streak's age picks the column).
TextureImage speedLines() {
  return paint(128, [](float u, float v, Rgb& c, float& a) {
    const float x = (inColumn(u) - 0.5F) * 2.0F;
    const float across = std::exp(-x * x * 5.0F);
    const float along = std::pow(std::sin(3.1415927F * v), 1.5F);
    c = {1.0F, 1.0F, 1.0F};
    a = across * along * fadeOf(u) * 0.8F;
  }, false);
}

// A hurdle's rail: red and white bands, half a metre each.
TextureImage rail() {
  return paint(64, [](float u, float v, Rgb& c, float&) {
    const bool red = u < 0.5F;
    const float wear = 0.94F + 0.06F * noise(u, v, 8, 81U);
    c = red ? scale(Rgb{0.82F, 0.12F, 0.12F}, wear) : scale(Rgb{0.96F, 0.95F, 0.92F}, wear);
  });
}

// A soft round glow, brightest in the middle.
TextureImage glow() {
  return paint(64, [](float u, float v, Rgb& c, float& a) {
    const float x = (u - 0.5F) * 2.0F;
    const float y = (v - 0.5F) * 2.0F;
    const float r = saturate(1.0F - std::sqrt(x * x + y * y));
    c = {1.0F, 1.0F, 1.0F};
    a = r * r;
  }, false);
}

// Weathered stone: grey with darker cracks and lichen.
TextureImage rock() {
  return paint(128, [](float u, float v, Rgb& c, float&) {
    const float grain = fbm(u, v, 8, 4, 91U);
    const float crack = cellular(u, v, 6, 92U);
    const float lichen = saturate((fbm(u + 0.3F, v, 4, 3, 93U) - 0.62F) * 4.0F);
    Rgb stone = scale(Rgb{0.62F, 0.6F, 0.57F}, 0.8F + 0.35F * grain);
    stone = mix(stone, Rgb{0.3F, 0.29F, 0.27F}, saturate((0.12F - crack) * 8.0F));
    c = mix(stone, Rgb{0.55F, 0.6F, 0.38F}, lichen * 0.6F);
  });
}

// Racing saddle cloths by number: the cloth's colour, its trim and the colour of the number.
struct ClothColours {
  Rgb cloth, trim, number;
};
ClothColours clothColours(int number) {
  static const ClothColours table[] = {
      {{0.80F, 0.10F, 0.12F}, {1.0F, 1.0F, 1.0F}, {1.0F, 1.0F, 1.0F}},    // red
      {{0.96F, 0.96F, 0.94F}, {0.10F, 0.10F, 0.12F}, {0.08F, 0.08F, 0.1F}},  // white
      {{0.10F, 0.25F, 0.75F}, {1.0F, 1.0F, 1.0F}, {1.0F, 1.0F, 1.0F}},    // blue
      {{0.98F, 0.82F, 0.12F}, {0.10F, 0.10F, 0.12F}, {0.08F, 0.08F, 0.1F}},  // yellow
      {{0.08F, 0.50F, 0.22F}, {1.0F, 1.0F, 1.0F}, {1.0F, 1.0F, 1.0F}},    // green
      {{0.08F, 0.08F, 0.10F}, {0.98F, 0.82F, 0.12F}, {0.98F, 0.82F, 0.12F}},  // black
      {{0.95F, 0.45F, 0.08F}, {0.10F, 0.10F, 0.12F}, {0.08F, 0.08F, 0.1F}},  // orange
      {{0.95F, 0.55F, 0.70F}, {0.10F, 0.10F, 0.12F}, {0.08F, 0.08F, 0.1F}},  // pink
      {{0.10F, 0.70F, 0.70F}, {0.10F, 0.10F, 0.12F}, {0.08F, 0.08F, 0.1F}},  // turquoise
  };
  constexpr int n = static_cast<int>(std::size(table));
  return table[((number - 1) % n + n) % n];
}

// Digits three cells wide and five high, top row first, most significant bit on the left.
constexpr std::array<std::array<std::uint8_t, 5>, 10> kDigits{{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
}};

// Whether the point (x right, y up, both 0…1 across a panel) falls on a stroke of `number`.
bool onNumber(int number, float x, float y) {
  const std::string digits = std::to_string(number);
  const int count = static_cast<int>(digits.size());
  const int columns = count * 4 - 1;  // three cells a digit and one between
  const int cx = static_cast<int>(std::floor(x * static_cast<float>(columns)));
  const int cy = static_cast<int>(std::floor((1.0F - y) * 5.0F));
  if (cx < 0 || cx >= columns || cy < 0 || cy >= 5 || cx % 4 == 3) return false;
  const int d = digits[static_cast<std::size_t>(cx / 4)] - '0';
  return ((kDigits[static_cast<std::size_t>(d)][static_cast<std::size_t>(cy)] >> (2 - cx % 4)) & 1U) != 0;
}

// A saddle cloth laid over the back, U from the bottom of the left side over to the bottom of
// the right, V from the back edge to the front: its colour with a trim round the edge and a
// number low on each side, readable from that side.
TextureImage saddleCloth(int number) {
  const ClothColours colours = clothColours(number);
  TextureImage img = paint(
      128,
      [&](float u, float v, Rgb& c, float&) {
        const float edge = std::min({u, 1.0F - u, v, 1.0F - v});
        const float weave = 0.94F + 0.06F * noise(u, v, 64, 81U);
        c = scale(edge < 0.04F ? colours.trim : colours.cloth, weave);
        // Panel space: x to the viewer's right, y up. Seen from the left, forward (+V) is to
        // the viewer's left and the top of the side is +U; seen from the right, both turn round.
        const bool left = u < 0.5F;
        const float su = left ? u : 1.0F - u;
        const float sv = left ? 1.0F - v : v;
        const float px = (sv - 0.28F) / 0.44F;
        const float py = (su - 0.08F) / 0.26F;
        if (px < 0.0F || px > 1.0F || py < 0.0F || py > 1.0F) return;
        if (onNumber(number, px, py)) c = colours.number;
      },
      false);
  return img;
}

struct Generator {
  std::string_view name;
  TextureImage (*make)();
};

// Every texture a material may name. Add new ones here.
constexpr std::array kGenerators{
    Generator{"dirt", dirt},     Generator{"sand", sand},     Generator{"grass", grass},
    Generator{"meadow", meadow}, Generator{"checker", checker}, Generator{"horse", horse},
    Generator{"clouds", clouds}, Generator{"grassedge", grassEdge}, Generator{"dust", dust}, Generator{"hoofprint", hoofPrint}, Generator{"speedlines", speedLines},
    Generator{"rail", rail}, Generator{"glow", glow}, Generator{"rock", rock},
};

constexpr std::string_view kClothPrefix = "saddlecloth";
constexpr int kLargestCloth = 99;

// The number of a "saddlecloth<N>" name, 1…99, or 0 for any other name.
int clothNumber(std::string_view name) {
  if (name.size() <= kClothPrefix.size() || name.size() > kClothPrefix.size() + 2) return 0;
  if (name.substr(0, kClothPrefix.size()) != kClothPrefix) return 0;
  int n = 0;
  for (const char ch : name.substr(kClothPrefix.size())) {
    if (ch < '0' || ch > '9') return 0;
    n = n * 10 + (ch - '0');
  }
  return n >= 1 && n <= kLargestCloth && name[kClothPrefix.size()] != '0' ? n : 0;
}

const Generator* find(std::string_view name) {
  for (const Generator& g : kGenerators) {
    if (g.name == name) return &g;
  }
  return nullptr;
}

}  // namespace

std::optional<TextureImage> makeTexture(std::string_view name) {
  if (const int n = clothNumber(name)) return saddleCloth(n);
  const Generator* g = find(name);
  if (!g) return std::nullopt;
  return g->make();
}

bool hasTexture(std::string_view name) { return clothNumber(name) != 0 || find(name) != nullptr; }

std::vector<std::string> textureNames() {
  std::vector<std::string> names;
  names.reserve(kGenerators.size());
  for (const Generator& g : kGenerators) names.emplace_back(g.name);
  for (int n = 1; n <= 9; ++n) names.push_back(std::string(kClothPrefix) + std::to_string(n));
  return names;
}

}  // namespace gallop
