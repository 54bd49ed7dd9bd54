/*
 * Picks the active camera and converts between world space and the screen. The conversions share
 * one model: a point at depth z spans z * tan(fov / 2) vertically, and aspect() times that
 * horizontally. Results follow the object's transform and the engine's current screen size, with
 * nothing cached.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace engine {

Camera* Camera::main(const Engine& engine) {
  for (const auto& object : engine.objects()) {
    if (object->destroyRequested() || !object->CompareTag(kMainCameraTag) ||
        !object->activeInHierarchy())
      continue;
    for (Camera* c : object->GetComponents<Camera>())
      if (c->enabled()) return c;
  }
  return nullptr;
}

float Camera::aspect() const {
  const Engine& e = engine();
  // A screen without height counts as square, which avoids dividing by zero.
  return e.screenHeight() > 0
             ? static_cast<float>(e.screenWidth()) / static_cast<float>(e.screenHeight())
             : 1.0f;
}

Matrix4x4 Camera::projectionMatrix() const {
  return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  return Matrix4x4::View(transform().position(), transform().rotation());
}

Ray Camera::ScreenPointToRay(Vector2 screenPoint) const {
  const Engine& e = engine();
  float w = static_cast<float>(std::max(e.screenWidth(), 1));
  float h = static_cast<float>(std::max(e.screenHeight(), 1));
  // Maps pixels to -1..1: on an 800-pixel width, x = 600 gives 0.5 and x = 400 gives 0, the
  // centre.
  float nx = 2.0f * screenPoint.x / w - 1.0f;
  float ny = 2.0f * screenPoint.y / h - 1.0f;
  float tanHalf = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
  Vector3 local{nx * tanHalf * aspect(), ny * tanHalf, 1.0f};
  Quaternion rot = transform().rotation();
  Vector3 dir = rot * local;
  // The local direction has z = 1, so scaling it by nearClipPlane lands exactly on the near plane,
  // even off-centre.
  return Ray(transform().position() + dir * nearClipPlane, dir);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  const Engine& e = engine();
  Vector3 local = Quaternion::Inverse(transform().rotation()) * (world - transform().position());
  float tanHalf = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
  // A point in the camera's own plane has no projection, so the division by depth is skipped.
  if (std::fabs(local.z) < 1e-6f) return {0, 0, local.z};
  float nx = local.x / (local.z * tanHalf * aspect());
  float ny = local.y / (local.z * tanHalf);
  return {(nx + 1.0f) * 0.5f * static_cast<float>(e.screenWidth()),
          (ny + 1.0f) * 0.5f * static_cast<float>(e.screenHeight()), local.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
  float tanHalf = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
  // Viewport x and y run 0..1 and z is depth: (0.5, 0.5, 10) lies 10 units straight ahead.
  Vector3 local{(viewport.x * 2 - 1) * tanHalf * aspect() * viewport.z,
                (viewport.y * 2 - 1) * tanHalf * viewport.z, viewport.z};
  return transform().position() + transform().rotation() * local;
}

}  // namespace engine
