#pragma once

#include <memory>
#include <string>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/render/Texture2D.h"

namespace engine {

// A rectangle of a texture shown by UI images. `rect` is in texture pixels (origin lower-left);
// `pivot` is normalised within the rect.
class Sprite {
 public:
  // The rect is clipped to the texture; a null texture gives a sprite that draws as plain colour.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect,
                                        Vector2 pivot = {0.5f, 0.5f}, std::string name = {});
  // The whole texture.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, std::string name = {});

  const std::string& name() const { return name_; }
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  const Rect& rect() const { return rect_; }
  Vector2 pivot() const { return pivot_; }
  // The rect in texture coordinates 0..1, for a front end's UVs.
  Rect uvRect() const;

 private:
  std::string name_;
  std::shared_ptr<Texture2D> texture_;
  Rect rect_;
  Vector2 pivot_{0.5f, 0.5f};
};

}  // namespace engine
