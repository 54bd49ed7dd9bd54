#pragma once

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

// A perspective view from its object along the object's forward axis. Screen points are in
// pixels of the engine's screen size, origin lower-left, y up (the same frame as UI rects).
class Camera : public Component {
 public:
  enum class ClearFlags { Skybox, SolidColor };

  static constexpr const char* kMainCameraTag = "MainCamera";

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  ClearFlags clearFlags = ClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  // Cameras draw in ascending depth.
  float depth = 0;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  // The first enabled camera on an active object tagged "MainCamera", in creation order; null
  // when there is none.
  static Camera* main(const Engine& engine);

  float aspect() const;
  Matrix4x4 projectionMatrix() const;
  Matrix4x4 worldToCameraMatrix() const;

  // A ray from the near plane through the screen point, in world space.
  Ray ScreenPointToRay(Vector2 screenPoint) const;
  Ray ScreenPointToRay(const Vector3& screenPoint) const {
    return ScreenPointToRay(Vector2{screenPoint.x, screenPoint.y});
  }
  // Screen pixels in x/y and the distance in front of the camera (along its forward) in z;
  // z <= 0 means the point is behind the camera.
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;

 private:
  bool enabled_ = true;
};

}  // namespace engine
