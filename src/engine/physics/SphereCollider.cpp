/*
 * Holds a sphere's centre and radius; a setter stores only values that pass the base class check,
 * then calls ShapeChanged.
 */
#include "engine/physics/SphereCollider.h"

namespace engine {

void SphereCollider::setCenter(const Vector3& center) {
  if (!CheckVector(center, "sphere centre")) return;
  center_ = center;
  ShapeChanged();
}

void SphereCollider::setRadius(float radius) {
  if (!CheckDimension(radius, "sphere radius")) return;
  radius_ = radius;
  ShapeChanged();
}

ColliderShape SphereCollider::shape() const {
  // The radius fills all three size components.
  return {ColliderShape::Kind::Sphere, center_, {radius_, radius_, radius_}};
}

}  // namespace engine
