#include "app/gl/gl_api.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>

namespace gallop {
namespace {

// A browser names its own WebGL as the renderer; the device underneath (a GPU, or a
// software rasteriser such as SwiftShader) is told by an extension.
EM_JS(char*, gallop_gl_device_name, (), {
  let name = '';
  try {
    const ext = GLctx.getExtension('WEBGL_debug_renderer_info');
    if (ext) name = String(GLctx.getParameter(ext.UNMASKED_RENDERER_WEBGL) || '');
  } catch (e) {}
  return stringToNewUTF8(name);
});

}  // namespace

std::string glDeviceName() {
  char* name = gallop_gl_device_name();
  std::string s = name ? name : "";
  std::free(name);  // the JavaScript side allocated it with malloc
  return s;
}

}  // namespace gallop
#else
namespace gallop {

std::string glDeviceName() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));  // NOLINT: GL's strings are bytes
  return name ? name : "";
}

}  // namespace gallop
#endif
