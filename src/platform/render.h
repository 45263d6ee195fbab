#pragma once
// Render model: materials, renderers and cameras as data. The window front end draws them;
// headless runs keep them only so game code and tests can see what would be drawn.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/color.h"
#include "platform/math.h"
#include "platform/mesh.h"
#include "platform/object.h"

namespace gallop {

class Material {
 public:
  static constexpr std::string_view kMainTexture = "_MainTex";

  Material() = default;
  explicit Material(std::string name, Color color = Color::white(), std::string mainTexture = {})
      : name(std::move(name)), color(color), mainTexture(std::move(mainTexture)) {}

  std::string name;
  Color color = Color::white();
  std::string mainTexture;  // texture name; empty: untextured
  // The texture property the main texture is bound to.
  std::string mainTextureProperty{kMainTexture};

  // Texture offsets (UV scroll) by texture property name; an unset one reads (0, 0).
  Vec2 textureOffset(std::string_view property) const;
  void setTextureOffset(std::string_view property, Vec2 offset);
  Vec2 mainTextureOffset() const { return textureOffset(mainTextureProperty); }
  void setMainTextureOffset(Vec2 offset) { setTextureOffset(mainTextureProperty, offset); }
  const std::map<std::string, Vec2, std::less<>>& textureOffsets() const { return offsets_; }

 private:
  std::map<std::string, Vec2, std::less<>> offsets_;
};

// Materials are shared read-only, like meshes; a renderer's own copy (ownMaterial) is the
// one place a material is changed at run time.
using MaterialRef = std::shared_ptr<const Material>;

inline std::shared_ptr<Material> makeMaterial(std::string name, Color color = Color::white(), std::string mainTexture = {}) {
  return std::make_shared<Material>(std::move(name), color, std::move(mainTexture));
}

enum class RendererKind { Mesh, Skinned };

class Renderer : public Component {
 public:
  Renderer() = default;
  explicit Renderer(RendererKind kind, MeshRef mesh = {}, MaterialRef material = {})
      : kind(kind), mesh(std::move(mesh)) {
    if (material) materials.push_back(std::move(material));
  }

  RendererKind kind = RendererKind::Mesh;
  MeshRef mesh;
  // Materials by sub-mesh; the first one is "the" material.
  std::vector<MaterialRef> materials;
  bool visible = true;

  // The first material, shared with whoever else uses it; nullptr when there is none.
  MaterialRef material() const { return materials.empty() ? nullptr : materials.front(); }
  // The same, to compare with, without taking a share of it.
  const Material* materialPtr() const { return materials.empty() ? nullptr : materials.front().get(); }
  // Puts `material` in the first slot (shared, not copied).
  void setMaterial(MaterialRef material);
  // The renderer's own copy of its first material, made on first use after a setMaterial, so
  // changes (scrolling offsets, tints) stay on this renderer. nullptr when there is none.
  std::shared_ptr<Material> ownMaterial();

 private:
  std::shared_ptr<Material> own_;  // the copy ownMaterial made, while it is in the first slot
};

// What a camera clears before it draws: sky and depth, its colour and depth, depth only
// (draws over the cameras below it), or nothing.
enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

// A part of the window in 0…1 of its width and height, from the bottom left.
struct ViewportRect {
  float x = 0.0F;
  float y = 0.0F;
  float width = 1.0F;
  float height = 1.0F;
};

class Camera : public Component {
 public:
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  ViewportRect viewport;
  float fieldOfView = 60.0F;  // vertical, degrees
  float nearClip = 0.3F;
  float farClip = 1000.0F;
  // Cameras draw in increasing depth; a higher one draws over a lower one.
  float depth = 0.0F;
  Color clearColor{0.19F, 0.30F, 0.47F, 1.0F};

  // Perspective projection for a viewport of that aspect (width / height).
  Mat4 projection(float aspect) const;
  // World-to-camera matrix of this camera's object (looking along its forward, +Z).
  Mat4 view() const;
};

enum class LightKind { Directional };

// A light on its object: a directional light shines along the object's forward (+Z).
// Switching the object off switches the light off.
class Light : public Component {
 public:
  LightKind kind = LightKind::Directional;
  Color color{1.0F, 0.96F, 0.88F, 1.0F};
  float intensity = 1.0F;
  bool castsShadows = true;
};

// The sky, ambient light and fog of a scene; one per scene (the first live one counts).
// A scene without one is drawn with these defaults.
class Environment : public Component {
 public:
  Color skyTop = Color::fromHex("#3f7fd0");
  Color skyHorizon = Color::fromHex("#cfe3f2");
  Color ground = Color::fromHex("#6f8f5a");  // below the horizon, for the lower sky dome
  // Hemisphere ambient: light from above and from the ground.
  Color ambientSky = Color::fromHex("#9fb8d8");
  Color ambientGround = Color::fromHex("#6a6250");
  float ambientIntensity = 0.55F;
  // The sun disc in the sky; with `sunFromLight` its direction and colour are the first live
  // directional light's, otherwise these.
  bool sunFromLight = true;
  Vec3 sunDirection{0.5F, -0.6F, 0.6F};  // the way the light travels
  Color sunColor{1.0F, 0.95F, 0.85F, 1.0F};
  float sunSize = 2.5F;  // degrees across
  // Distance fog towards the horizon colour, metres from the camera.
  bool fog = true;
  float fogStart = 120.0F;
  float fogEnd = 650.0F;
};

}  // namespace gallop
