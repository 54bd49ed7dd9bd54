/*
 * Setters store only values that pass the base class's checks, then request a shape refresh; a
 * refused value leaves the old one in force.
 */
#include "engine/physics/CapsuleCollider.h"

namespace engine {

void CapsuleCollider::setCenter(const Vector3& center) {
  if (!CheckVector(center, "capsule centre")) return;
  center_ = center;
  ShapeChanged();
}

void CapsuleCollider::setRadius(float radius) {
  if (!CheckDimension(radius, "capsule radius")) return;
  radius_ = radius;
  ShapeChanged();
}

void CapsuleCollider::setHeight(float height) {
  if (!CheckDimension(height, "capsule height")) return;
  height_ = height;
  ShapeChanged();
}

ColliderShape CapsuleCollider::shape() const {
  // The radius goes in unhalved and undoubled: the defaults give {0.5, 2, 0.5}.
  return {ColliderShape::Kind::Capsule, center_, {radius_, height_, radius_}};
}

}  // namespace engine
