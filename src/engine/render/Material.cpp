/*
 * Creates and copies materials as shared handles.
 */
#include "engine/render/Material.h"

namespace engine {

Material::Material(std::string name, Color color) : name_(std::move(name)), color_(color) {}

std::shared_ptr<Material> Material::Create(std::string name, Color color) {
  return std::make_shared<Material>(std::move(name), color);
}

std::shared_ptr<Material> Material::Clone(std::string name) const {
  auto m = std::make_shared<Material>(*this);
  // An empty name keeps the source's name, already copied. The version restarts at 1 rather than
  // continuing the source's count.
  if (!name.empty()) m->name_ = std::move(name);
  m->version_ = 1;
  return m;
}

}  // namespace engine
