#include "platform/render.h"

#include <glm/gtc/matrix_transform.hpp>

namespace gallop {

Vec2 Material::textureOffset(std::string_view property) const {
  auto it = offsets_.find(property);
  return it == offsets_.end() ? Vec2{0.0F} : it->second;
}

void Material::setTextureOffset(std::string_view property, Vec2 offset) {
  auto it = offsets_.find(property);
  if (it == offsets_.end()) {
    offsets_.emplace(std::string(property), offset);
  } else {
    it->second = offset;
  }
}

void Renderer::setMaterial(MaterialRef material) {
  if (materials.empty()) {
    materials.push_back(std::move(material));
  } else {
    materials.front() = std::move(material);
  }
  own_.reset();
}

std::shared_ptr<Material> Renderer::ownMaterial() {
  if (materials.empty() || !materials.front()) return nullptr;
  // The slot may have been reassigned directly through `materials`.
  if (!own_ || materials.front() != own_) {
    own_ = std::make_shared<Material>(*materials.front());
    own_->name += " (Instance)";
    materials.front() = own_;
  }
  return own_;
}

Mat4 Camera::projection(float aspect) const {
  // Our world looks along +Z; flip Z so GL's right-handed perspective sees it.
  const Mat4 flip = glm::scale(Mat4{1.0F}, Vec3{1.0F, 1.0F, -1.0F});
  return glm::perspective(glm::radians(fieldOfView), aspect > 0.0F ? aspect : 1.0F, nearClip, farClip) * flip;
}

Mat4 Camera::view() const {
  const Transform& t = object().transform();
  // Without scale: a scaled camera object must not squash the picture.
  const Mat4 pose = glm::translate(Mat4{1.0F}, t.position()) * glm::mat4_cast(t.rotation());
  return glm::inverse(pose);
}

}  // namespace gallop
