/*
 * Builds sprites from a texture and a pixel rectangle, and turns that rectangle into texture
 * coordinates. Clipping happens once, at creation, while uvRect divides by the size the texture
 * has when it is called.
 */
#include "engine/render/Sprite.h"

#include <algorithm>

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       std::string name) {
  auto s = std::make_shared<Sprite>();
  if (texture) {
    float w = static_cast<float>(texture->width());
    float h = static_cast<float>(texture->height());
    float x0 = std::clamp(rect.x, 0.0f, w), y0 = std::clamp(rect.y, 0.0f, h);
    // The far edges are clamped from x0 and y0 upwards, so the size cannot go negative. On a
    // texture 100 wide, x -10 with width 30 gives x0 0, x1 20 and width 20.
    float x1 = std::clamp(rect.xMax(), x0, w), y1 = std::clamp(rect.yMax(), y0, h);
    s->rect_ = {x0, y0, x1 - x0, y1 - y0};
    if (name.empty()) name = texture->name();
  } else {
    s->rect_ = {0, 0, std::max(rect.width, 0.0f), std::max(rect.height, 0.0f)};
  }
  s->texture_ = std::move(texture);
  s->pivot_ = pivot;
  s->name_ = std::move(name);
  return s;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, std::string name) {
  // The size is read before the handle is moved away below.
  Rect whole = texture ? Rect(0, 0, static_cast<float>(texture->width()),
                              static_cast<float>(texture->height()))
                       : Rect(0, 0, 1, 1);
  return Create(std::move(texture), whole, {0.5f, 0.5f}, std::move(name));
}

Rect Sprite::uvRect() const {
  if (!texture_) return {0, 0, 1, 1};
  float w = static_cast<float>(texture_->width());
  float h = static_cast<float>(texture_->height());
  return {rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h};
}

}  // namespace engine
