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
  // Puts `material` in the first slot (shared, not copied).
  void setMaterial(MaterialRef material);
  // The renderer's own copy of its first material, made on first use after a setMaterial, so
  // changes (scrolling offsets, tints) stay on this renderer. nullptr when there is none.
  std::shared_ptr<Material> ownMaterial();

 private:
  std::shared_ptr<Material> own_;  // the copy ownMaterial made, while it is in the first slot
};

class Camera : public Component {
 public:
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

}  // namespace gallop
