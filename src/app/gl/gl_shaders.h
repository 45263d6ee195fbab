#pragma once
// The renderer's GLSL 3.30 programs: the lit scene, the shadow depth pass and the sky.
#include "app/gl/gl_api.h"

#include <string>

namespace gallop {

// A linked program; deletes itself with its context still current.
class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  // False with `error` naming the stage and the compiler's words.
  bool build(const char* name, const std::string& vertex, const std::string& fragment, std::string& error);
  GLuint id() const { return id_; }
  GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }

 private:
  GLuint id_ = 0;
};

// Vertex attribute slots shared by every mesh and program.
enum : GLuint {
  kAttrPosition = 0,
  kAttrNormal = 1,
  kAttrUv = 2,
  kAttrModel = 3,  // four columns: 3…6, one per instance
  kAttrColor = 7,  // the material's colour, one per instance
};

// Texture units.
enum : GLint { kUnitBase = 0, kUnitShadow = 1 };

// The lit program, with or without the shadow map.
std::string sceneVertexShader(bool shadows);
std::string sceneFragmentShader(bool shadows);
std::string depthVertexShader();
std::string depthFragmentShader();
std::string skyVertexShader();
std::string skyFragmentShader();
std::string sunVertexShader();
std::string sunFragmentShader();
// A full-window triangle that smooths the edges of a drawn picture by its brightness (the
// cheap stand-in for multisampling where that costs the frame several times over).
std::string smoothVertexShader();
std::string smoothFragmentShader(bool scaled);

}  // namespace gallop
