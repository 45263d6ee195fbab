#include "app/gl/gl_shaders.h"

#include <vector>

namespace gallop {
namespace {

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
  std::vector<char> info(static_cast<std::size_t>(length > 0 ? length : 1));
  glGetShaderInfoLog(s, static_cast<GLsizei>(info.size()), nullptr, info.data());
  error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + info.data();
  glDeleteShader(s);
  return 0;
}

// A stage's source: the version line (and on ES the precisions), the shadow switch when asked for, then `body`.
std::string stage(const char* body, bool shadows = false) {
  std::string s = glslPreamble();
  if (shadows) s += "#define SHADOWS 1\n";
  s += body;
  return s;
}

// What the sky's programs share: a direction from the camera, put on the far plane so the
// scene drawn before hides it.
const char* kSkyDirection = R"(
uniform mat4 uViewProj;  // rotation only: the sky travels with the camera
vec4 onFarPlane(vec3 direction) { return (uViewProj * vec4(direction, 1.0)).xyww; }
)";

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
    glDeleteShader(vs);
    error = std::string(name) + " " + error;
    return false;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  glBindAttribLocation(id_, kAttrPosition, "aPosition");
  glBindAttribLocation(id_, kAttrNormal, "aNormal");
  glBindAttribLocation(id_, kAttrUv, "aUv");
  glBindAttribLocation(id_, kAttrModel, "aModel");
  glBindAttribLocation(id_, kAttrColor, "aColor");
  glLinkProgram(id_);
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
  id_ = 0;
  return false;
}

std::string sceneVertexShader(bool shadows) {
  return stage(R"(
in vec3 aPosition;
in vec3 aNormal;
in vec2 aUv;
in mat4 aModel;
in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCamera;
uniform vec3 uViewForward;
uniform vec2 uUvOffset;
uniform vec3 uSunDir;      // towards the sun
uniform vec3 uSunColor;    // colour × intensity; black when no light shines
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
out vec2 vUv;
out vec4 vLight;  // the material's colour in the light, and its alpha
out float vDepth;
#ifdef SHADOWS
uniform mat4 uLightViewProj;
uniform float uNormalBias;
out vec3 vSun;     // the sun's share of the light, which shadow takes away
out vec3 vShadow;
#endif
// Light is worked out per vertex: the software rasteriser pays for every pixel, and our
// surfaces are flat or gently curved. The material's colour is the same over an instance, so
// it goes into the light here too.
void main() {
  vec4 world = aModel * vec4(aPosition, 1.0);
  vec3 n = normalize(mat3(aModel) * aNormal);
  vUv = aUv + uUvOffset;
  vec3 ambient = aColor.rgb * mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
  vec3 sun = aColor.rgb * uSunColor * max(dot(n, uSunDir), 0.0);
  // Depth along the view, which fog follows; it interpolates exactly across a triangle.
  vDepth = dot(world.xyz - uCamera, uViewForward);
#ifdef SHADOWS
  vLight = vec4(ambient, aColor.a);
  vSun = sun;
  // Pushed out along the normal so a surface does not shadow itself; an orthographic light
  // lets the coordinates interpolate exactly too.
  vec4 ls = uLightViewProj * vec4(world.xyz + n * uNormalBias, 1.0);
  vShadow = ls.xyz * 0.5 + 0.5;
#else
  vLight = vec4(ambient + sun, aColor.a);
#endif
  gl_Position = uViewProj * world;
}
)",
               shadows);
}

std::string sceneFragmentShader(bool shadows) {
  return stage(R"(
in vec2 vUv;
in vec4 vLight;
in float vDepth;
uniform sampler2D uBase;
uniform vec3 uFogColor;
uniform vec2 uFog;         // start, 1 / (end - start); 0 range: no fog
#ifdef SHADOWS
in vec3 vSun;
in vec3 vShadow;
uniform sampler2DShadow uShadow;
uniform vec2 uShadowTexel;
// One bilinear compare tap, `at` texels off the point.
float tap(vec2 at) { return texture(uShadow, vec3(vShadow.xy + at * uShadowTexel, vShadow.z)); }
#endif
out vec4 fragColor;

void main() {
  vec4 base = texture(uBase, vUv);
  vec3 light = vLight.rgb;
#ifdef SHADOWS
  // Four bilinear compare taps (sixteen texels) give soft edges; outside the map is lit.
  float shade = 1.0;
  if (vShadow.z < 1.0 && all(greaterThan(vShadow.xy, vec2(0.0))) && all(lessThan(vShadow.xy, vec2(1.0)))) {
    shade = (tap(vec2(-0.5, -0.5)) + tap(vec2(0.5, -0.5)) + tap(vec2(-0.5, 0.5)) + tap(vec2(0.5, 0.5))) * 0.25;
  }
  light += vSun * shade;
#endif
  vec3 lit = base.rgb * light;
  float fog = clamp((vDepth - uFog.x) * uFog.y, 0.0, 1.0);
  fragColor = vec4(mix(lit, uFogColor, fog), base.a * vLight.a);
}
)",
               shadows);
}

std::string depthVertexShader() {
  return stage(R"(
in vec3 aPosition;
in mat4 aModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (aModel * vec4(aPosition, 1.0)); }
)");
}

std::string depthFragmentShader() {
  return stage(R"(
void main() {}
)");
}

std::string skyVertexShader() {
  // A dome of directions around the camera, its colours worked out per vertex.
  return stage(kSkyDirection) + R"(
in vec3 aPosition;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec3 vColor;
void main() {
  vec3 d = aPosition;
  vColor = d.y >= 0.0 ? mix(uHorizon, uTop, pow(d.y, 0.6)) : mix(uHorizon, uGround, clamp(-d.y * 6.0, 0.0, 1.0));
  gl_Position = onFarPlane(d);
}
)";
}

std::string skyFragmentShader() {
  return stage(R"(
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)");
}

std::string sunVertexShader() {
  // A square around the sun's direction, facing the camera, for its disc and glow.
  return stage(kSkyDirection) + R"(
uniform vec3 uSunDir;    // towards the sun
uniform float uExtent;   // tangent of the glow's half angle
out vec2 vAt;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
  vec3 side = normalize(cross(abs(uSunDir.y) > 0.99 ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 1.0, 0.0), uSunDir));
  vec3 up = cross(uSunDir, side);
  vec3 d = uSunDir + (side * corner.x + up * corner.y) * uExtent;
  vAt = corner;
  gl_Position = onFarPlane(d);
}
)";
}

std::string sunFragmentShader() {
  return stage(R"(
in vec2 vAt;
uniform vec3 uSunColor;
uniform float uDisc;     // the disc's radius in the square's units
out vec4 fragColor;
void main() {
  float r = length(vAt);
  float glow = pow(max(1.0 - r, 0.0), 3.0) * 0.45;
  float disc = 1.0 - smoothstep(uDisc * 0.85, uDisc, r);
  vec3 c = mix(uSunColor * glow, vec3(1.0, 0.98, 0.92), disc);
  fragColor = vec4(c, max(glow, disc));
}
)");
}

std::string smoothVertexShader() {
  return stage(R"(
out vec2 vUv;
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = corner;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)");
}

std::string smoothFragmentShader(bool scaled) {
  // Where the brightness around a pixel changes sharply, the picture is blended along the
  // edge's direction; flat areas are copied as they are. Scaled: the picture has fewer pixels
  // than the window and is stretched over it, filtered.
  return stage(scaled ? "#define SCALED 1\n" : "") + R"(
in vec2 vUv;
uniform sampler2D uPicture;
uniform vec2 uTexel;       // of the picture
out vec4 fragColor;
const float kReduceMin = 1.0 / 128.0;
const float kReduceMul = 1.0 / 8.0;
const float kSpanMax = 8.0;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  // Whole texels (no filtering) for the test, the cheap part every pixel pays.
#ifdef SCALED
  ivec2 at = ivec2(vUv / uTexel);
#else
  ivec2 at = ivec2(gl_FragCoord.xy);
#endif
  ivec2 last = textureSize(uPicture, 0) - 1;
  vec3 middle = texelFetch(uPicture, at, 0).rgb;
  float lm = luma(middle);
  float nw = luma(texelFetch(uPicture, clamp(at + ivec2(-1, 1), ivec2(0), last), 0).rgb);
  float ne = luma(texelFetch(uPicture, clamp(at + ivec2(1, 1), ivec2(0), last), 0).rgb);
  float sw = luma(texelFetch(uPicture, clamp(at + ivec2(-1, -1), ivec2(0), last), 0).rgb);
  float se = luma(texelFetch(uPicture, clamp(at + ivec2(1, -1), ivec2(0), last), 0).rgb);
  float lo = min(lm, min(min(nw, ne), min(sw, se)));
  float hi = max(lm, max(max(nw, ne), max(sw, se)));
  if (hi - lo < max(0.05, hi * 0.125)) {
#ifdef SCALED
    fragColor = vec4(texture(uPicture, vUv).rgb, 1.0);
#else
    fragColor = vec4(middle, 1.0);
#endif
    return;
  }
  vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
  float reduce = max((nw + ne + sw + se) * 0.25 * kReduceMul, kReduceMin);
  float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * scale, vec2(-kSpanMax), vec2(kSpanMax)) * uTexel;
  vec3 a = 0.5 * (texture(uPicture, vUv + dir * (1.0 / 3.0 - 0.5)).rgb +
                  texture(uPicture, vUv + dir * (2.0 / 3.0 - 0.5)).rgb);
  vec3 b = a * 0.5 + 0.25 * (texture(uPicture, vUv - dir * 0.5).rgb + texture(uPicture, vUv + dir * 0.5).rgb);
  float lb = luma(b);
  fragColor = vec4((lb < lo || lb > hi) ? a : b, 1.0);
}
)";
}

}  // namespace gallop
