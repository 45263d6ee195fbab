#include "app/gl/gl_textures.h"

#include <array>
#include <cstdint>
#include <vector>

#include "app/gl/gl_check.h"
#include "content/textures.h"
#include "platform/log.h"

namespace gallop {
namespace {

GLuint upload(int width, int height, const std::uint8_t* rgba, bool repeat, bool mipmaps, float anisotropy,
              bool blendLevels) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mipmaps ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? (blendLevels ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST) : GL_NEAREST);
  if (mipmaps) {
    glGenerateMipmap(GL_TEXTURE_2D);
    if (anisotropy > 1.0F) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  checkGl();
  return id;
}

}  // namespace

GlTextures::~GlTextures() {
  for (auto& [name, t] : byName_) {
    if (t.id != white_.id && t.id != missing_.id) glDeleteTextures(1, &t.id);
  }
  if (white_.id != 0) glDeleteTextures(1, &white_.id);
  if (missing_.id != 0) glDeleteTextures(1, &missing_.id);
}

void GlTextures::init(float maxAnisotropy, bool blendLevels) {
  anisotropy_ = maxAnisotropy;
  blendLevels_ = blendLevels;
  const std::array<std::uint8_t, 4> white{255, 255, 255, 255};
  white_.id = upload(1, 1, white.data(), true, false, 1.0F, false);
  // Magenta and black squares: unmistakable on any surface.
  std::vector<std::uint8_t> check(8 * 8 * 4);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool on = ((x / 4) + (y / 4)) % 2 == 0;
      std::uint8_t* p = &check[static_cast<std::size_t>((y * 8 + x) * 4)];
      p[0] = on ? 255 : 40;
      p[1] = 0;
      p[2] = on ? 255 : 40;
      p[3] = 255;
    }
  }
  missing_.id = upload(8, 8, check.data(), true, false, 1.0F, false);
}

const GlTexture& GlTextures::get(std::string_view name, Log& log) {
  if (name.empty()) return white_;
  auto it = byName_.find(std::string(name));
  if (it != byName_.end()) return it->second;
  GlTexture t = missing_;
  if (auto image = makeTexture(name);
      image && image->width > 0 && image->height > 0 &&
      image->rgba.size() == static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4U) {
    t.id = upload(image->width, image->height, image->rgba.data(), image->repeat, true, anisotropy_, blendLevels_);
    for (std::size_t i = 3; i < image->rgba.size(); i += 4) {
      if (image->rgba[i] < 255) {
        t.translucent = true;
        break;
      }
    }
  } else {
    log.error("texture \"" + std::string(name) + "\" is unknown: drawn magenta");
  }
  return byName_.emplace(std::string(name), t).first->second;
}

bool GlTextures::isMissing(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it != byName_.end() && it->second.id == missing_.id;
}

}  // namespace gallop
