/*
 * Draws a part's picture in memory: a 64 by 64 texture with a silhouette in the part's painted
 * colour and a lighter rim on a dark ground, returned as a sprite named after the part.
 */
#include "content/PartPictures.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace content {

std::shared_ptr<engine::Sprite> PartPicture(const PartData& part) {
  constexpr int kSize = 64;
  auto texture = engine::Texture2D::Create(kSize, kSize, part.name + " picture",
                                           engine::Color32{34, 38, 44, 255});
  engine::Color c = part.looks.painted;
  engine::Color32 fill{static_cast<std::uint8_t>(c.r * 255), static_cast<std::uint8_t>(c.g * 255),
                       static_cast<std::uint8_t>(c.b * 255), 255};
  // The cap keeps the rim inside a byte: a channel of 0.9 gives 229.5 + 60 = 289.5, stored as 255.
  engine::Color32 edge{static_cast<std::uint8_t>(std::min(255.0f, c.r * 255 + 60)),
                       static_cast<std::uint8_t>(std::min(255.0f, c.g * 255 + 60)),
                       static_cast<std::uint8_t>(std::min(255.0f, c.b * 255 + 60)), 255};
  // The silhouette keeps the shape's proportions: width from x (or z), height from y.
  float w = std::max(part.shape.size.x, part.shape.size.z), h = part.shape.size.y;
  // The longer side spans 44 pixels, and thin ones keep a half-size of 4: width 4 and height 0.5
  // give scale 11, hw 22, and hh 4 instead of 2.75.
  float scale = 44.0f / std::max(w, h);
  float hw = std::max(4.0f, w * scale / 2), hh = std::max(4.0f, h * scale / 2);
  bool round = part.shape.mesh != engine::PrimitiveType::Box;
  auto pixels = texture->EditPixels();
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float dx = (static_cast<float>(x) + 0.5f - kSize / 2.0f) / hw;
      float dy = (static_cast<float>(y) + 0.5f - kSize / 2.0f) / hh;
      // Distance in half-sizes, with 1 as the outline: an ellipse for round meshes, a rectangle
      // for boxes.
      float d = round ? std::sqrt(dx * dx + dy * dy) : std::max(std::fabs(dx), std::fabs(dy));
      if (d <= 1.0f) pixels[static_cast<std::size_t>(y * kSize + x)] = d > 0.85f ? edge : fill;
    }
  texture->Apply();
  return engine::Sprite::Create(texture, part.name);
}

}  // namespace content
