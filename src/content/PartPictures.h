#pragma once

#include <memory>

#include "content/DesignerData.h"

namespace engine {
class Sprite;
}

namespace content {

// The storage-list picture of a part: its shape's silhouette in its painted colour on a dark
// plate, drawn once at load time.
std::shared_ptr<engine::Sprite> PartPicture(const PartData& part);

}  // namespace content
