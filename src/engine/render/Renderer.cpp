/*
 * Writes material slots: slot 0 is created on demand, while an indexed write never grows the list.
 */
#include "engine/render/Renderer.h"

namespace engine {

void Renderer::setSharedMaterial(MaterialPtr material) {
  if (materials_.empty())
    materials_.push_back(std::move(material));
  else
    materials_[0] = std::move(material);
}

bool Renderer::setMaterial(std::size_t index, MaterialPtr material) {
  // With two slots, index 2 is refused.
  if (index >= materials_.size()) return false;
  materials_[index] = std::move(material);
  return true;
}

}  // namespace engine
