#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A capsule along the object's local Y axis. `height` is the full height, caps included; a
// height below twice the radius gives a sphere. The radius scales with the larger of the X and Z
// scales, the height with the Y scale.
class CapsuleCollider : public Collider {
 public:
  const Vector3& center() const { return center_; }
  void setCenter(const Vector3& center);
  float radius() const { return radius_; }
  void setRadius(float radius);
  float height() const { return height_; }
  void setHeight(float height);

  ColliderShape shape() const override;

 private:
  Vector3 center_;
  float radius_ = 0.5f;
  float height_ = 2.0f;
};

}  // namespace engine
