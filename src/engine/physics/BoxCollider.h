#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// An axis-aligned box in the object's local space (it turns with the object).
class BoxCollider : public Collider {
 public:
  const Vector3& center() const { return center_; }
  void setCenter(const Vector3& center);
  const Vector3& size() const { return size_; }
  void setSize(const Vector3& size);

  ColliderShape shape() const override;

 private:
  Vector3 center_;
  Vector3 size_{1, 1, 1};
};

}  // namespace engine
