/*
 * Sizes the viewport to the frame and clears it to opaque light blue, resetting depth as well.
 */
#include "app/window/gl_renderer.h"

#include <epoxy/gl.h>

namespace gallop {

// Defined ahead of the constructor and destructor, since unique_ptr needs the complete type to
// delete it.
struct GlRenderer::State {};

GlRenderer::GlRenderer(Quality quality) : quality_(quality), state_(std::make_unique<State>()) {}
GlRenderer::~GlRenderer() = default;

bool GlRenderer::init(std::string& /*error*/) { return true; }

void GlRenderer::render(World& /*world*/, int width, int height, float /*interpolation*/) {
  glViewport(0, 0, width, height);
  glClearColor(0.53F, 0.81F, 0.92F, 1.0F);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace gallop
