#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A sphere; a non-uniform scale uses the largest axis for the radius.
class SphereCollider : public Collider {
 public:
  const Vector3& center() const { return center_; }
  void setCenter(const Vector3& center);
  float radius() const { return radius_; }
  void setRadius(float radius);

  ColliderShape shape() const override;

 private:
  Vector3 center_;
  float radius_ = 0.5f;
};

}  // namespace engine
