#pragma once
// The one place that chooses the OpenGL headers: OpenGL 3.3 core through libepoxy on the
// desktop, OpenGL ES 3.0 (WebGL 2) in the browser. Shader sources are shared; they start
// with glslPreamble(), the only place the two shading languages differ.
#include <SDL.h>

#include <string>

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#else
#include <epoxy/gl.h>
#endif

namespace gallop {

#ifdef __EMSCRIPTEN__
inline constexpr bool kGlEs = true;
// ES has no default precision for floats in fragment shaders nor for the shadow sampler;
// highp everywhere keeps the picture the desktop's.
inline constexpr const char* kGlslPreamble =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;\n"
    "precision highp sampler2DShadow;\n";
inline bool glHasExtension(const char* name) { return SDL_GL_ExtensionSupported(name) == SDL_TRUE; }
inline int glVersion() { return 30; }  // WebGL 2 is ES 3.0
inline void glClearDepthValue(float depth) { glClearDepthf(depth); }
#else
inline constexpr bool kGlEs = false;
inline constexpr const char* kGlslPreamble = "#version 330 core\n";
inline bool glHasExtension(const char* name) { return epoxy_has_gl_extension(name); }
inline int glVersion() { return epoxy_gl_version(); }  // 33 for 3.3
inline void glClearDepthValue(float depth) { glClearDepth(depth); }
#endif

inline const char* glslPreamble() { return kGlslPreamble; }

// The device that draws: the driver's renderer string (on the web the device under the
// browser's WebGL, where the browser tells it; else empty).
std::string glDeviceName();

// Asks SDL for the context the renderer draws with, before the window opens: OpenGL 3.3
// core, or OpenGL ES 3.0 in the browser (a core request fails there). The browser's canvas
// is opaque.
inline void requestGlContext() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kGlEs ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kGlEs ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  // The page's canvas is opaque (the compositor need not blend it over the page); a
  // multisampled picture resolves into it with the same format, RGB8.
  if (kGlEs) SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
}

// Draws into no colour buffer of the bound framebuffer (ES has only the plural call).
inline void glDrawNoColour() {
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
}

}  // namespace gallop
