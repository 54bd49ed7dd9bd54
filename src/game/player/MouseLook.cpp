/*
 * Turns swipe input into rotation, yaw on the character and pitch on the camera, and keeps the
 * flag for cursor capture. Init must run before UpdateSensitvity, which builds on the start values
 * stored there. LookRotation does one step: read the present rotations, add the input, clamp the
 * pitch, then write the result directly or smoothed.
 */
#include "game/player/MouseLook.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "platform/controls/VirtualInput.h"

using engine::Mathf;
using engine::Quaternion;

namespace game {

namespace {
// The pad reports half the finger's travel in pixels; an eighth of that keeps a finger's sweep
// across a phone screen to a comfortable turn.
constexpr float kSwipeScale = 0.125f;
}  // namespace

void MouseLook::Init(engine::Transform& character, engine::Transform& camera) {
  m_CharacterTargetRot = character.localRotation();
  m_CameraTargetRot = camera.localRotation();
  startHorSensitvity = XSensitivity;
  startVerSensitivity = YSensitivity;
}

// Adds to the stored start values, so repeated calls do not pile up: from a start of 2, passing 1
// twice gives 3 both times.
void MouseLook::UpdateSensitvity(float _val) {
  XSensitivity = startHorSensitvity + _val;
  YSensitivity = startVerSensitivity + _val;
}

void MouseLook::LookRotation(engine::Transform& character, engine::Transform& camera) {
  engine::Engine& e = character.gameObject().engine();
  const auto& input = e.Get<platform::controls::VirtualInput>();

  m_CharacterTargetRot = character.localRotation();
  m_CameraTargetRot = camera.localRotation();

  float s = input.GetAxis("SwipeMagnitude") * kSwipeScale;
  // With a swipe of 8, an axis value of 0.5 and a sensitivity of 2 the turn is 8 * 0.125 * 0.5 * 2
  // = 2 * 0.5 = 1 degree.
  float yRot = s * input.GetAxis("Mouse X") * XSensitivity;
  float xRot = s * input.GetAxis("Mouse Y") * YSensitivity;

  m_CharacterTargetRot = m_CharacterTargetRot * Quaternion::Euler(0, yRot, 0);
  m_CameraTargetRot = m_CameraTargetRot * Quaternion::Euler(-xRot, 0, 0);

  if (clampVerticalRotation) m_CameraTargetRot = ClampRotationAroundXAxis(m_CameraTargetRot);

  if (smooth) {
    // This is the share of the turn made in this step: 5 * 0.02 s = 0.1, a tenth.
    float t = smoothTime * e.time().deltaTime;
    character.setLocalRotation(
        Quaternion::Slerp(character.localRotation(), m_CharacterTargetRot, t));
    camera.setLocalRotation(Quaternion::Slerp(camera.localRotation(), m_CameraTargetRot, t));
  } else {
    character.setLocalRotation(m_CharacterTargetRot);
    camera.setLocalRotation(m_CameraTargetRot);
  }

  UpdateCursorLock(character);
}

void MouseLook::SetCursorLock(bool value) {
  lockCursor = value;
  // Only releasing acts at once; after switching the lock on again, the flag waits for a click in
  // UpdateCursorLock.
  if (!lockCursor) m_cursorIsLocked = false;
}

void MouseLook::UpdateCursorLock(engine::Transform& any) {
  if (!lockCursor) return;
  const auto& keys = any.gameObject().engine().Get<engine::Input>();
  if (keys.GetKeyUp(engine::KeyCode::Escape)) {
    m_cursorIsLocked = false;
  } else if (keys.GetMouseButtonUp(0)) {
    m_cursorIsLocked = true;
  }
}

Quaternion MouseLook::ClampRotationAroundXAxis(Quaternion q) const {
  // A camera turned exactly upside down has no defined pitch to clamp; leave it alone.
  if (std::fabs(q.w) < 1e-6f) return q;
  // Dividing by w turns x into the tangent of half the pitch, so the angle can be read, limited
  // and put back. For x / w = 1 the pitch is 2 * 45 = 90 degrees; with MaximumX at 60, x becomes
  // tan(30), about 0.577. Setting w to 1 leaves a quaternion that is not of unit length, hence the
  // final normalizing.
  q.x /= q.w;
  q.y /= q.w;
  q.z /= q.w;
  q.w = 1.0f;
  float angleX = 2.0f * Mathf::Rad2Deg * std::atan(q.x);
  angleX = Mathf::Clamp(angleX, MinimumX, MaximumX);
  q.x = std::tan(0.5f * Mathf::Deg2Rad * angleX);
  return q.normalized();
}

}  // namespace game
