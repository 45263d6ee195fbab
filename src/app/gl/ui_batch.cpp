#include "app/gl/ui_batch.h"

#include "app/gl/gl_api.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "content/sprites.h"

// Our own copy of the rasteriser and packer, kept to this file.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace gallop {

namespace {

constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
constexpr int kSpriteAtlas = 2048;
constexpr int kGlyphAtlas = 2048;
constexpr int kSpritePad = 2;

struct Vertex {
  float x, y, u, v;
  std::uint8_t r, g, b, a;
  float mode;  // 0 sprite atlas, 1 glyph atlas
};

// Both follow glslPreamble().
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
uniform vec2 uViewport;
out vec2 vUv;
out vec4 vColor;
out float vMode;
void main() {
  vUv = aUv;
  vColor = vec4(aColor.rgb * aColor.a, aColor.a);
  vMode = aMode;
  gl_Position = vec4(aPos / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kFragmentShader = R"(
in vec2 vUv;
in vec4 vColor;
in float vMode;
uniform sampler2D uSprites;
uniform sampler2D uGlyphs;
out vec4 fragColor;
void main() {
  if (vMode < 0.5) {
    fragColor = texture(uSprites, vUv) * vColor;
  } else {
    fragColor = vColor * texture(uGlyphs, vUv).r;
  }
}
)";

std::uint8_t byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0F, 1.0F) * 255.0F)); }

std::vector<char32_t> decodeUtf8(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
      out.push_back(U'?');  // a broken sequence shows as a question mark, never reads past the end
      ++i;
      continue;
    }
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    out.push_back(ok ? cp : U'?');
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

GLuint compile(GLenum kind, const char* source, std::string& error) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    std::array<char, 1024> log{};
    glGetShaderInfoLog(s, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = std::string("interface shader: ") + log.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}

struct Font {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, lineGap = 0;
};

bool loadFont(Font& f, const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the interface font " + path;
    return false;
  }
  f.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (f.data.empty() || !stbtt_InitFont(&f.info, f.data.data(), stbtt_GetFontOffsetForIndex(f.data.data(), 0))) {
    error = "the interface font " + path + " is not a TrueType font";
    return false;
  }
  stbtt_GetFontVMetrics(&f.info, &f.ascent, &f.descent, &f.lineGap);
  return true;
}

struct Glyph {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bitmap box from the pen, y down
};

struct SpriteSlot {
  const SpriteImage* image = nullptr;
  int x = 0, y = 0;  // top-left in the atlas
};

}  // namespace

struct UiBatch::Impl {
  bool ready = false;
  bool painting = false;
  int width = 0, height = 0;
  float scale = 1.0F;
  Vec2 canvas{kCanvasWidth, kCanvasHeight};

  GLuint program = 0, vao = 0, vbo = 0, spriteTex = 0, glyphTex = 0;
  GLint viewportLoc = -1;

  std::array<Font, 2> fonts;
  std::unordered_map<std::uint64_t, Glyph> glyphs;
  int shelfX = 0, shelfY = 0, shelfH = 0;

  std::unordered_map<std::string_view, SpriteSlot> sprites;
  Vec2 whiteUv{0.0F};

  std::vector<Vertex> vertices;
  bool clipOn = false;
  std::array<int, 4> clip{0, 0, 0, 0};
  int quads = 0, drawCalls = 0, lastQuads = 0, lastDrawCalls = 0;
  long long totalQuads = 0, totalDrawCalls = 0;

  ~Impl() {
    if (program) glDeleteProgram(program);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (vao) glDeleteVertexArrays(1, &vao);
    if (spriteTex) glDeleteTextures(1, &spriteTex);
    if (glyphTex) glDeleteTextures(1, &glyphTex);
  }

  bool buildAtlas(std::string& error) {
    const auto& all = uiSprites();
    std::vector<stbrp_rect> rects(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
      rects[i].id = static_cast<int>(i);
      rects[i].w = all[i].width + 2 * kSpritePad;
      rects[i].h = all[i].height + 2 * kSpritePad;
    }
    std::vector<stbrp_node> nodes(kSpriteAtlas);
    stbrp_context ctx;
    stbrp_init_target(&ctx, kSpriteAtlas, kSpriteAtlas, nodes.data(), static_cast<int>(nodes.size()));
    if (!stbrp_pack_rects(&ctx, rects.data(), static_cast<int>(rects.size()))) {
      error = "the interface sprites do not fit their atlas";
      return false;
    }
    // Premultiplied, so filtering at a sprite's soft edge never darkens it; each sprite's edge
    // pixels repeat into its padding so stretched edges do not pick up their neighbours.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kSpriteAtlas) * kSpriteAtlas * 4, 0);
    for (const stbrp_rect& r : rects) {
      const SpriteImage& s = all[static_cast<std::size_t>(r.id)];
      const int ox = r.x + kSpritePad;
      const int oy = r.y + kSpritePad;
      for (int y = -kSpritePad; y < s.height + kSpritePad; ++y) {
        for (int x = -kSpritePad; x < s.width + kSpritePad; ++x) {
          const int sx = std::clamp(x, 0, s.width - 1);
          const int sy = std::clamp(y, 0, s.height - 1);
          const std::uint8_t* src = &s.rgba[static_cast<std::size_t>((sy * s.width + sx) * 4)];
          std::uint8_t* dst = &pixels[static_cast<std::size_t>(((oy + y) * kSpriteAtlas + ox + x) * 4)];
          const unsigned a = src[3];
          for (int k = 0; k < 3; ++k) dst[k] = static_cast<std::uint8_t>((src[k] * a + 127) / 255);
          dst[3] = src[3];
        }
      }
      sprites[s.name] = {&s, ox, oy};
    }
    if (auto it = sprites.find("panel"); it != sprites.end()) {
      whiteUv = Vec2{static_cast<float>(it->second.x) + 4.0F, static_cast<float>(it->second.y) + 4.0F} /
                static_cast<float>(kSpriteAtlas);
    }
    glGenTextures(1, &spriteTex);
    glBindTexture(GL_TEXTURE_2D, spriteTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSpriteAtlas, kSpriteAtlas, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
  }

  // Glyph uploads go through the glyph atlas's own unit: binding it on unit 0 in the middle
  // of a frame would make every later sprite sample the glyphs.
  void bindGlyphs() const {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, glyphTex);
  }

  void clearGlyphs() {
    glyphs.clear();
    shelfX = shelfY = shelfH = 0;
    const std::vector<std::uint8_t> zero(static_cast<std::size_t>(kGlyphAtlas) * kGlyphAtlas, 0);
    bindGlyphs();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kGlyphAtlas, kGlyphAtlas, GL_RED, GL_UNSIGNED_BYTE, zero.data());
    glActiveTexture(GL_TEXTURE0);
  }

  const Glyph& glyph(int font, int px, char32_t cp) {
    const std::uint64_t key = (static_cast<std::uint64_t>(font) << 48) | (static_cast<std::uint64_t>(px) << 32) | cp;
    if (auto it = glyphs.find(key); it != glyphs.end()) return it->second;
    const Font& f = fonts[static_cast<std::size_t>(font)];
    const float sc = stbtt_ScaleForPixelHeight(&f.info, static_cast<float>(px));
    Glyph g;
    stbtt_GetCodepointBitmapBox(&f.info, static_cast<int>(cp), sc, sc, &g.x0, &g.y0, &g.x1, &g.y1);
    const int w = g.x1 - g.x0;
    const int h = g.y1 - g.y0;
    if (w > 0 && h > 0 && w < kGlyphAtlas && h < kGlyphAtlas) {
      if (shelfX + w + 1 > kGlyphAtlas) {
        shelfX = 0;
        shelfY += shelfH + 1;
        shelfH = 0;
      }
      if (shelfY + h + 1 > kGlyphAtlas) {
        // Full: draw what uses the old glyphs, then start the cache again.
        flush();
        clearGlyphs();
      }
      std::vector<unsigned char> bitmap(static_cast<std::size_t>(w * h));
      stbtt_MakeCodepointBitmap(&f.info, bitmap.data(), w, h, w, sc, sc, static_cast<int>(cp));
      bindGlyphs();
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(GL_TEXTURE_2D, 0, shelfX, shelfY, w, h, GL_RED, GL_UNSIGNED_BYTE, bitmap.data());
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glActiveTexture(GL_TEXTURE0);
      const auto n = static_cast<float>(kGlyphAtlas);
      g.u0 = static_cast<float>(shelfX) / n;
      g.v0 = static_cast<float>(shelfY) / n;
      g.u1 = static_cast<float>(shelfX + w) / n;
      g.v1 = static_cast<float>(shelfY + h) / n;
      shelfX += w + 1;
      shelfH = std::max(shelfH, h);
    }
    return glyphs.emplace(key, g).first->second;
  }

  void quad(float x0, float y0, float x1, float y1, float u0, float vTop, float u1, float vBottom, Color c,
            float mode) {
    const Vertex a{x0, y0, u0, vBottom, byte(c.r), byte(c.g), byte(c.b), byte(c.a), mode};
    Vertex b = a, d = a, e = a;
    b.x = x1;
    b.u = u1;
    d.x = x1;
    d.y = y1;
    d.u = u1;
    d.v = vTop;
    e.y = y1;
    e.v = vTop;
    vertices.insert(vertices.end(), {a, b, d, a, d, e});
    ++quads;
  }

  void flush() {
    if (vertices.empty()) return;
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STREAM_DRAW);
    if (clipOn) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(clip[0], clip[1], clip[2], clip[3]);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    ++drawCalls;
    vertices.clear();
  }

  // ---- text ----

  struct Line {
    std::size_t begin, end;
    float width;  // framebuffer pixels
  };

  float advance(const Font& f, float sc, char32_t cp, char32_t next) const {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&f.info, static_cast<int>(cp), &adv, &lsb);
    float a = static_cast<float>(adv) * sc;
    if (next) a += static_cast<float>(stbtt_GetCodepointKernAdvance(&f.info, static_cast<int>(cp), static_cast<int>(next))) * sc;
    return a;
  }

  float measure(const Font& f, float sc, const std::vector<char32_t>& cps, std::size_t b, std::size_t e) const {
    float w = 0.0F;
    for (std::size_t i = b; i < e; ++i) w += advance(f, sc, cps[i], i + 1 < e ? cps[i + 1] : 0);
    return w;
  }

  // Greedy word wrap at spaces; a word wider than the line stays whole on its own line.
  std::vector<Line> wrap(const Font& f, float sc, const std::vector<char32_t>& cps, float maxWidth) const {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start <= cps.size()) {
      std::size_t end = start;
      std::size_t lastFit = start;
      bool broke = false;
      while (end < cps.size() && cps[end] != U'\n') {
        std::size_t wordEnd = end;
        while (wordEnd < cps.size() && cps[wordEnd] != U' ' && cps[wordEnd] != U'\n') ++wordEnd;
        if (lastFit != start && measure(f, sc, cps, start, wordEnd) > maxWidth) {
          broke = true;
          break;
        }
        lastFit = wordEnd;
        end = wordEnd;
        while (end < cps.size() && cps[end] == U' ') ++end;
      }
      const std::size_t lineEnd = broke ? lastFit : end;
      lines.push_back({start, lineEnd, measure(f, sc, cps, start, lineEnd)});
      if (broke) {
        start = lastFit;
        while (start < cps.size() && cps[start] == U' ') ++start;
      } else if (end < cps.size()) {
        start = end + 1;  // past the newline
      } else {
        break;
      }
    }
    return lines;
  }
};

UiBatch::UiBatch() : impl_(std::make_unique<Impl>()) {}
UiBatch::~UiBatch() = default;

bool UiBatch::init(std::string& error) {
  Impl& m = *impl_;
  if (m.ready) return true;
  if (!loadFont(m.fonts[0], std::string(kFontDir) + "DejaVuSans.ttf", error) ||
      !loadFont(m.fonts[1], std::string(kFontDir) + "DejaVuSans-Bold.ttf", error)) {
    return false;
  }
  const GLuint vs = compile(GL_VERTEX_SHADER, (std::string(glslPreamble()) + kVertexShader).c_str(), error);
  if (!vs) return false;
  const GLuint fs = compile(GL_FRAGMENT_SHADER, (std::string(glslPreamble()) + kFragmentShader).c_str(), error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  m.program = glCreateProgram();
  glAttachShader(m.program, vs);
  glAttachShader(m.program, fs);
  glLinkProgram(m.program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(m.program, GL_LINK_STATUS, &linked);
  if (!linked) {
    error = "interface shader does not link";
    return false;
  }
  m.viewportLoc = glGetUniformLocation(m.program, "uViewport");
  glUseProgram(m.program);
  glUniform1i(glGetUniformLocation(m.program, "uSprites"), 0);
  glUniform1i(glGetUniformLocation(m.program, "uGlyphs"), 1);
  glUseProgram(0);

  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offsetof(Vertex, r)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, mode)));
  glBindVertexArray(0);

  if (!m.buildAtlas(error)) return false;
  glGenTextures(1, &m.glyphTex);
  glBindTexture(GL_TEXTURE_2D, m.glyphTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kGlyphAtlas, kGlyphAtlas, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  m.clearGlyphs();
  glBindTexture(GL_TEXTURE_2D, 0);
  m.ready = glGetError() == GL_NO_ERROR;
  if (!m.ready) error = "interface textures could not be made";
  return m.ready;
}

bool UiBatch::ready() const { return impl_->ready; }
bool UiBatch::painting() const { return impl_->painting; }
float UiBatch::scale() const { return impl_->scale; }
Vec2 UiBatch::canvas() const { return impl_->canvas; }
int UiBatch::lastQuads() const { return impl_->lastQuads; }
int UiBatch::lastDrawCalls() const { return impl_->lastDrawCalls; }
long long UiBatch::totalQuads() const { return impl_->totalQuads; }
long long UiBatch::totalDrawCalls() const { return impl_->totalDrawCalls; }

void UiBatch::begin(int width, int height) {
  Impl& m = *impl_;
  if (!m.ready || m.painting) return;
  m.painting = true;
  m.width = std::max(width, 1);
  m.height = std::max(height, 1);
  m.canvas = canvasSizeFor({static_cast<float>(m.width), static_cast<float>(m.height)});
  m.scale = static_cast<float>(m.height) / m.canvas.y;
  m.quads = m.drawCalls = 0;
  m.clipOn = false;
  glViewport(0, 0, m.width, m.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(m.program);
  glUniform2f(m.viewportLoc, static_cast<float>(m.width), static_cast<float>(m.height));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, m.spriteTex);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, m.glyphTex);
  glActiveTexture(GL_TEXTURE0);
}

void UiBatch::end() {
  Impl& m = *impl_;
  if (!m.painting) return;
  m.flush();
  m.painting = false;
  m.lastQuads = m.quads;
  m.lastDrawCalls = m.drawCalls;
  m.totalQuads += m.quads;
  m.totalDrawCalls += m.drawCalls;
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glUseProgram(0);
}

void UiBatch::setClip(const Rect& c) {
  Impl& m = *impl_;
  const std::array<int, 4> px{static_cast<int>(std::floor(c.x * m.scale)), static_cast<int>(std::floor(c.y * m.scale)),
                              static_cast<int>(std::ceil(c.width * m.scale)),
                              static_cast<int>(std::ceil(c.height * m.scale))};
  const bool whole = px[0] <= 0 && px[1] <= 0 && px[0] + px[2] >= m.width && px[1] + px[3] >= m.height;
  if (whole) {
    clearClip();
    return;
  }
  if (m.clipOn && px == m.clip) return;
  m.flush();
  m.clipOn = true;
  m.clip = px;
}

void UiBatch::clearClip() {
  Impl& m = *impl_;
  if (!m.clipOn) return;
  m.flush();
  m.clipOn = false;
}

void UiBatch::rect(const Rect& r, Color color) {
  Impl& m = *impl_;
  if (!m.painting || color.a <= 0.0F) return;
  const float s = m.scale;
  m.quad(r.x * s, r.y * s, (r.x + r.width) * s, (r.y + r.height) * s, m.whiteUv.x, m.whiteUv.y, m.whiteUv.x,
         m.whiteUv.y, color, 0.0F);
}

void UiBatch::sprite(std::string_view name, const Rect& r, Color color, FillMethod method, float fill) {
  Impl& m = *impl_;
  if (!m.painting || color.a <= 0.0F || r.width <= 0.0F || r.height <= 0.0F) return;
  fill = std::clamp(std::isnan(fill) ? 0.0F : fill, 0.0F, 1.0F);
  if (method != FillMethod::None && fill <= 0.0F) return;
  const auto it = m.sprites.find(name);
  if (it == m.sprites.end()) {
    Rect cut = r;
    if (method == FillMethod::Horizontal) cut.width *= fill;
    rect(cut, color);
    return;
  }
  const SpriteImage& img = *it->second.image;
  const auto n = static_cast<float>(kSpriteAtlas);
  const float s = m.scale;
  float x0 = r.x * s, y0 = r.y * s, x1 = (r.x + r.width) * s, y1 = (r.y + r.height) * s;
  float u0 = static_cast<float>(it->second.x) / n;
  const float v0 = static_cast<float>(it->second.y) / n;
  float u1 = static_cast<float>(it->second.x + img.width) / n;
  const float v1 = static_cast<float>(it->second.y + img.height) / n;
  const bool sliced = img.border[0] + img.border[1] + img.border[2] + img.border[3] > 0;

  if (method == FillMethod::Radial) {
    // A clockwise sweep from twelve o'clock: a fan from the centre to the rect's edge.
    const Vec2 c{(x0 + x1) * 0.5F, (y0 + y1) * 0.5F};
    const Vec2 half{(x1 - x0) * 0.5F, (y1 - y0) * 0.5F};
    const auto edge = [&](float a) {
      const Vec2 d{std::sin(a), std::cos(a)};
      const float t = std::min(std::abs(d.x) > 1e-6F ? half.x / std::abs(d.x) : 1e9F,
                               std::abs(d.y) > 1e-6F ? half.y / std::abs(d.y) : 1e9F);
      return c + d * t;
    };
    const auto uv = [&](Vec2 p) {
      return Vec2{lerp(u0, u1, (p.x - x0) / (x1 - x0)), lerp(v1, v0, (p.y - y0) / (y1 - y0))};
    };
    const int steps = std::max(2, static_cast<int>(std::ceil(64.0F * fill)));
    const float sweep = fill * 2.0F * 3.14159265F;
    const Color col = color;
    const Vertex centre{c.x, c.y, uv(c).x, uv(c).y, byte(col.r), byte(col.g), byte(col.b), byte(col.a), 0.0F};
    Vec2 prev = edge(0.0F);
    for (int i = 1; i <= steps; ++i) {
      const Vec2 next = edge(sweep * static_cast<float>(i) / static_cast<float>(steps));
      Vertex a = centre, b = centre;
      a.x = prev.x, a.y = prev.y, a.u = uv(prev).x, a.v = uv(prev).y;
      b.x = next.x, b.y = next.y, b.u = uv(next).x, b.v = uv(next).y;
      m.vertices.insert(m.vertices.end(), {centre, a, b});
      prev = next;
    }
    ++m.quads;
    return;
  }
  if (method == FillMethod::Horizontal) {
    if (sliced) {
      x1 = x0 + (x1 - x0) * fill;
    } else {
      x1 = x0 + (x1 - x0) * fill;
      u1 = u0 + (u1 - u0) * fill;
    }
  }
  if (!sliced) {
    m.quad(x0, y0, x1, y1, u0, v0, u1, v1, color, 0.0F);
    return;
  }
  // Nine slices: the corners keep their size (shrunk together when the rect is smaller).
  const float k = img.borderScale * s;
  float bl = static_cast<float>(img.border[0]) * k, bb = static_cast<float>(img.border[1]) * k;
  float br = static_cast<float>(img.border[2]) * k, bt = static_cast<float>(img.border[3]) * k;
  const float fitX = std::min(1.0F, (x1 - x0) / std::max(bl + br, 1e-3F));
  const float fitY = std::min(1.0F, (y1 - y0) / std::max(bb + bt, 1e-3F));
  bl *= fitX, br *= fitX, bb *= fitY, bt *= fitY;
  const std::array<float, 4> xs{x0, x0 + bl, x1 - br, x1};
  const std::array<float, 4> ys{y0, y0 + bb, y1 - bt, y1};
  const std::array<float, 4> us{u0, u0 + static_cast<float>(img.border[0]) / n, u1 - static_cast<float>(img.border[2]) / n, u1};
  // Texture rows run down: the bottom of the rect takes the sprite's last rows.
  const std::array<float, 4> vs{v1, v1 - static_cast<float>(img.border[1]) / n, v0 + static_cast<float>(img.border[3]) / n, v0};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      if (xs[static_cast<std::size_t>(i + 1)] - xs[static_cast<std::size_t>(i)] <= 0.0F ||
          ys[static_cast<std::size_t>(j + 1)] - ys[static_cast<std::size_t>(j)] <= 0.0F) {
        continue;
      }
      const auto I = static_cast<std::size_t>(i);
      const auto J = static_cast<std::size_t>(j);
      m.quad(xs[I], ys[J], xs[I + 1], ys[J + 1], us[I], vs[J + 1], us[I + 1], vs[J], color, 0.0F);
    }
  }
}

float UiBatch::textWidth(std::string_view text, float size, bool bold) {
  Impl& m = *impl_;
  if (!m.ready) return 0.0F;
  const Font& f = m.fonts[bold ? 1 : 0];
  const auto cps = decodeUtf8(text);
  const float px = std::max(1.0F, std::round(size * m.scale));
  return m.measure(f, stbtt_ScaleForPixelHeight(&f.info, px), cps, 0, cps.size()) / m.scale;
}

void UiBatch::text(std::string_view text, const Rect& r, float size, TextAlign align, Color color, bool bold,
                   bool shadow) {
  Impl& m = *impl_;
  if (!m.painting || text.empty() || color.a <= 0.0F || !(size > 0.0F)) return;
  const int fontIndex = bold ? 1 : 0;
  const Font& f = m.fonts[static_cast<std::size_t>(fontIndex)];
  const auto cps = decodeUtf8(text);
  const float maxW = r.width * m.scale;
  const float maxH = r.height * m.scale;
  // The largest whole pixel size, down to half the asked one, at which the text fits.
  int px = std::clamp(static_cast<int>(std::lround(size * m.scale)), 4, 400);
  const int smallest = std::max(4, px / 2);
  std::vector<Impl::Line> lines;
  float sc = 0.0F, spacing = 0.0F;
  for (;;) {
    sc = stbtt_ScaleForPixelHeight(&f.info, static_cast<float>(px));
    spacing = static_cast<float>(f.ascent - f.descent + f.lineGap) * sc;
    lines = m.wrap(f, sc, cps, maxW);
    float widest = 0.0F;
    for (const auto& l : lines) widest = std::max(widest, l.width);
    const float tall = spacing * static_cast<float>(lines.size() - 1) + static_cast<float>(px);
    if ((widest <= maxW && tall <= maxH * 1.05F) || px <= smallest) break;
    px = std::max(smallest, static_cast<int>(static_cast<float>(px) * 0.92F));
  }
  const float ascent = static_cast<float>(f.ascent) * sc;
  const float total = spacing * static_cast<float>(lines.size() - 1) + static_cast<float>(px);
  const float top = (r.y + r.height * 0.5F) * m.scale + total * 0.5F;
  const float offset = std::max(1.0F, std::round(static_cast<float>(px) * 0.06F));
  // Dark lettering (on light ads and notices) gets no shadow: a dark one under it only smears.
  const bool light = 0.3F * color.r + 0.59F * color.g + 0.11F * color.b > 0.45F;
  for (int pass = shadow && light ? 0 : 1; pass < 2; ++pass) {
    const Color c = pass == 0 ? Color{0.1F, 0.05F, 0.02F, color.a * 0.55F} : color;
    const float dy = pass == 0 ? -offset : 0.0F;
    for (std::size_t li = 0; li < lines.size(); ++li) {
      const auto& line = lines[li];
      float pen = align == TextAlign::Left     ? r.x * m.scale
                  : align == TextAlign::Right  ? (r.x + r.width) * m.scale - line.width
                                               : (r.x + r.width * 0.5F) * m.scale - line.width * 0.5F;
      pen = std::round(pen);
      const float baseline = std::round(top - ascent - spacing * static_cast<float>(li)) + dy;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        const Glyph& g = m.glyph(fontIndex, px, cps[i]);
        if (g.x1 > g.x0) {
          const float gx = std::round(pen) + static_cast<float>(g.x0) + (pass == 0 ? offset * 0.5F : 0.0F);
          m.quad(gx, baseline - static_cast<float>(g.y1), gx + static_cast<float>(g.x1 - g.x0),
                 baseline - static_cast<float>(g.y0), g.u0, g.v0, g.u1, g.v1, c, 1.0F);
        }
        pen += m.advance(f, sc, cps[i], i + 1 < line.end ? cps[i + 1] : 0);
      }
    }
  }
}

}  // namespace gallop
