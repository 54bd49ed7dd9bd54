/*
 * Stores a box's centre and size and describes them as a ColliderShape; rejected input leaves the
 * old values, and accepted input is stored before ShapeChanged() runs.
 */
#include "engine/physics/BoxCollider.h"

namespace engine {

void BoxCollider::setCenter(const Vector3& center) {
  if (!CheckVector(center, "box centre")) return;
  center_ = center;
  ShapeChanged();
}

void BoxCollider::setSize(const Vector3& size) {
  // One bad axis rejects the whole size.
  if (!CheckVector(size, "box size") || !CheckDimension(size.x, "box size") ||
      !CheckDimension(size.y, "box size") || !CheckDimension(size.z, "box size"))
    return;
  size_ = size;
  ShapeChanged();
}

ColliderShape BoxCollider::shape() const {
  return {ColliderShape::Kind::Box, center_, size_};
}

}  // namespace engine
