/*
 * Builds linked GL programs from GLSL text and supplies that text for the lit scene, the
 * depth-only pass from the light and the sky. The build step compiles both stages, ties vertex
 * attributes to fixed locations and links, passing failures back as a message. The source
 * functions only assemble strings, but compiling, linking and destroying a program need a current
 * GL context.
 */
#include "app/window/gl_shaders.h"

#include <vector>

namespace gallop {
namespace {

// Returns 0 on failure, with the stage and the driver's log in `error`; the caller puts the
// program's name in front.
GLuint compile(GLenum stage, const std::string& source, std::string& error) {
  GLuint s = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return s;
  GLint length = 0;
  glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the closing null. At least one zeroed byte is kept, so an empty log
  // still reads as a valid C string.
  std::vector<char> info(static_cast<std::size_t>(length > 0 ? length : 1));
  glGetShaderInfoLog(s, static_cast<GLsizei>(info.size()), nullptr, info.data());
  error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + info.data();
  glDeleteShader(s);
  return 0;
}

// GLSL wants #version before anything else, so defines are appended after this line.
const char* kHeader = "#version 330 core\n";

}  // namespace

GlProgram::~GlProgram() {
  if (id_ != 0) glDeleteProgram(id_);
}

bool GlProgram::build(const char* name, const std::string& vertex, const std::string& fragment, std::string& error) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertex, error);
  if (vs == 0) {
    error = std::string(name) + " " + error;
    return false;
  }
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, error);
  if (fs == 0) {
    // The vertex stage has already compiled and would leak on this early return.
    glDeleteShader(vs);
    error = std::string(name) + " " + error;
    return false;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  // Bindings take effect only at link time, so they must precede glLinkProgram. Names a shader
  // lacks are ignored, which lets the depth program share this list. aModel is a mat4 and fills
  // four consecutive locations from kAttrModel.
  glBindAttribLocation(id_, kAttrPosition, "aPosition");
  glBindAttribLocation(id_, kAttrNormal, "aNormal");
  glBindAttribLocation(id_, kAttrUv, "aUv");
  glBindAttribLocation(id_, kAttrModel, "aModel");
  glLinkProgram(id_);
  // Attached shaders are only marked here; GL frees them together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return true;
  GLint length = 0;
  glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> info(static_cast<std::size_t>(length > 0 ? length : 1));
  glGetProgramInfoLog(id_, static_cast<GLsizei>(info.size()), nullptr, info.data());
  error = std::string(name) + " program: " + info.data();
  glDeleteProgram(id_);
  // Zero keeps the destructor from deleting the program a second time.
  id_ = 0;
  return false;
}

// Use the same `shadows` value for both scene stages, because vShadow exists only with the define.
// Shadow coordinates go from -1…1 to 0…1 without a divide by w, so uLightViewProj must be
// orthographic.
std::string sceneVertexShader(bool shadows) {
  std::string s = kHeader;
  if (shadows) s += "#define SHADOWS 1\n";
  s += R"(
in vec3 aPosition;
in vec3 aNormal;
in vec2 aUv;
in mat4 aModel;
uniform mat4 uViewProj;
uniform vec3 uCamera;
uniform vec2 uUvOffset;
out vec3 vNormal;
out vec2 vUv;
out vec3 vToCamera;
#ifdef SHADOWS
uniform mat4 uLightViewProj;
uniform float uNormalBias;
out vec3 vShadow;
#endif
void main() {
  vec4 world = aModel * vec4(aPosition, 1.0);
  vec3 n = normalize(mat3(aModel) * aNormal);
  vNormal = n;
  vUv = aUv + uUvOffset;
  vToCamera = uCamera - world.xyz;
#ifdef SHADOWS
  // Pushed out along the normal so a surface does not shadow itself; an orthographic light
  // lets the coordinates interpolate exactly across the triangle.
  vec4 ls = uLightViewProj * vec4(world.xyz + n * uNormalBias, 1.0);
  vShadow = ls.xyz * 0.5 + 0.5;
#endif
  gl_Position = uViewProj * world;
}
)";
  return s;
}

// Points outside the shadow map count as lit, and surfaces turned from the sun skip the lookup.
// Fog from 50 to 150 is uFog = (50, 0.01): at distance 75 the ramp is 0.25, smoothed to about
// 0.16.
std::string sceneFragmentShader(bool shadows) {
  std::string s = kHeader;
  if (shadows) s += "#define SHADOWS 1\n";
  s += R"(
in vec3 vNormal;
in vec2 vUv;
in vec3 vToCamera;
uniform sampler2D uBase;
uniform vec4 uColor;
uniform vec3 uSunDir;      // towards the sun
uniform vec3 uSunColor;    // colour × intensity; black when no light shines
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform vec2 uFog;         // start, 1 / (end - start); 0 range: no fog
#ifdef SHADOWS
in vec3 vShadow;
uniform sampler2DShadow uShadow;
uniform vec2 uShadowTexel;
#endif
out vec4 fragColor;

float sunShadow() {
#ifdef SHADOWS
  if (vShadow.z >= 1.0 || any(lessThan(vShadow.xy, vec2(0.0))) || any(greaterThan(vShadow.xy, vec2(1.0)))) return 1.0;
  // Four bilinear compare taps (sixteen texels) give soft edges.
  float sum = 0.0;
  sum += texture(uShadow, vec3(vShadow.xy + vec2(-0.5, -0.5) * uShadowTexel, vShadow.z));
  sum += texture(uShadow, vec3(vShadow.xy + vec2( 0.5, -0.5) * uShadowTexel, vShadow.z));
  sum += texture(uShadow, vec3(vShadow.xy + vec2(-0.5,  0.5) * uShadowTexel, vShadow.z));
  sum += texture(uShadow, vec3(vShadow.xy + vec2( 0.5,  0.5) * uShadowTexel, vShadow.z));
  return sum * 0.25;
#else
  return 1.0;
#endif
}

void main() {
  vec4 base = uColor * texture(uBase, vUv);
  vec3 n = normalize(vNormal);
  vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
  float lambert = max(dot(n, uSunDir), 0.0);
  vec3 sun = uSunColor * lambert;
  if (lambert > 0.0) sun *= sunShadow();
  vec3 lit = base.rgb * (ambient + sun);
  float fog = clamp((length(vToCamera) - uFog.x) * uFog.y, 0.0, 1.0);
  fragColor = vec4(mix(lit, uFogColor, fog * fog * (3.0 - 2.0 * fog)), base.a);
}
)";
  return s;
}

// Applies the same model transform as the scene shader but without its normal bias, which is added
// only on lookup.
std::string depthVertexShader() {
  return std::string(kHeader) + R"(
in vec3 aPosition;
in mat4 aModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (aModel * vec4(aPosition, 1.0)); }
)";
}

// Depth is written without any fragment output, so the body stays empty.
std::string depthFragmentShader() {
  return std::string(kHeader) + R"(
void main() {}
)";
}

// Needs no vertex attributes: IDs 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3). Depth lands at
// exactly 1, so a GL_LESS test against a buffer cleared to 1 would reject the sky. Subtracting the
// near point from the far one cancels the camera's position.
std::string skyVertexShader() {
  // One triangle over the whole viewport, on the far plane.
  return std::string(kHeader) + R"(
uniform mat4 uInverseViewProj;
out vec3 vDirection;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  vec4 farPoint = uInverseViewProj * vec4(p, 1.0, 1.0);
  vec4 nearPoint = uInverseViewProj * vec4(p, -1.0, 1.0);
  vDirection = farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";
}

// Below the horizon the ground colour is complete at d.y = -1/6; at -0.1 it is 60% mixed in. A
// black uSunColor removes the glow, but the disc is still at least white.
std::string skyFragmentShader() {
  return std::string(kHeader) + R"(
in vec3 vDirection;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;     // towards the sun
uniform vec3 uSunColor;
uniform float uSunCos;    // cosine of the disc's half angle
out vec4 fragColor;
void main() {
  vec3 d = normalize(vDirection);
  vec3 sky;
  if (d.y >= 0.0) {
    sky = mix(uHorizon, uTop, pow(d.y, 0.6));
  } else {
    sky = mix(uHorizon, uGround, clamp(-d.y * 6.0, 0.0, 1.0));
  }
  float c = dot(d, uSunDir);
  // A bright disc with a soft rim, and a wide glow around it.
  float disc = smoothstep(uSunCos - 0.00025, uSunCos + 0.00025, c);
  float glow = pow(max(c, 0.0), 64.0) * 0.35 + pow(max(c, 0.0), 8.0) * 0.12;
  sky += uSunColor * glow;
  sky = mix(sky, max(uSunColor * 1.3, vec3(1.0)), disc);
  fragColor = vec4(sky, 1.0);
}
)";
}

}  // namespace gallop
