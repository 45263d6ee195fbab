#pragma once
// GPU copies of the procedural textures materials name, generated and uploaded on first use
// with their mipmaps. A name no generator makes is logged once and drawn magenta.
#include "app/gl/gl_api.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace gallop {

class Log;

struct GlTexture {
  GLuint id = 0;
  bool translucent = false;  // some texel is not fully opaque
};

class GlTextures {
 public:
  GlTextures() = default;
  ~GlTextures();
  GlTextures(const GlTextures&) = delete;
  GlTextures& operator=(const GlTextures&) = delete;

  // Makes the plain white texture untextured materials sample, and the fallback. Textures
  // blend between mipmap levels only when `blendLevels` (trilinear filtering costs a
  // software rasteriser twice the lookups).
  void init(float maxAnisotropy, bool blendLevels);
  const GlTexture& white() const { return white_; }
  const GlTexture& missing() const { return missing_; }
  // The texture of that name; empty: white; unknown: the fallback, logged once to `log`.
  const GlTexture& get(std::string_view name, Log& log);
  // Whether `name` came out as the fallback.
  bool isMissing(std::string_view name) const;

 private:
  GlTexture white_;
  GlTexture missing_;
  float anisotropy_ = 1.0F;
  bool blendLevels_ = true;
  std::unordered_map<std::string, GlTexture> byName_;
};

}  // namespace gallop
