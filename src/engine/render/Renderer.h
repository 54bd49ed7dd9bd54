#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace engine {

// Something the front end draws with an ordered list of material slots. Slot i shades sub-mesh i;
// slots past the last sub-mesh draw the whole mesh again on top (how a part's overlay in slot 1
// covers its look in slot 0).
class Renderer : public Component {
 public:
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  // The slots in order. Null handles are allowed (an empty slot draws nothing).
  const std::vector<MaterialPtr>& materials() const { return materials_; }
  void setMaterials(std::vector<MaterialPtr> materials) { materials_ = std::move(materials); }
  std::size_t materialCount() const { return materials_.size(); }

  // Slot 0; null when there are no slots.
  MaterialPtr sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
  // Puts a material into slot 0, creating the slot if the list is empty.
  void setSharedMaterial(MaterialPtr material);
  // Puts a material into slot `index`; returns false when there is no such slot.
  bool setMaterial(std::size_t index, MaterialPtr material);
  MaterialPtr material(std::size_t index) const {
    return index < materials_.size() ? materials_[index] : nullptr;
  }

  // A renderer drawn in another renderer's slots (pieces bolted onto a part follow its look and
  // its overlay). The source must live as long as this renderer: on the same object or a parent.
  void setMaterialSource(const Renderer* source) { materialSource_ = source; }
  const Renderer* materialSource() const { return materialSource_; }
  // The slots drawn: the source's when there is one, else the renderer's own.
  const std::vector<MaterialPtr>& drawnMaterials() const {
    return materialSource_ ? materialSource_->materials() : materials_;
  }

  // Index into RenderSettings::lightmaps, -1 for none.
  int lightmapIndex = -1;
  bool castShadows = true;

 private:
  bool enabled_ = true;
  std::vector<MaterialPtr> materials_;
  const Renderer* materialSource_ = nullptr;
};

}  // namespace engine
