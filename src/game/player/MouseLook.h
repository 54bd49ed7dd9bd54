#pragma once

#include "engine/math/Quaternion.h"

namespace engine {
class Transform;
}

namespace game {

// Look settings of the first-person controller: turns the body about the vertical axis and the
// camera about its sideways axis from the look pad's virtual axes ("Mouse X", "Mouse Y"), scaled
// by the swipe length the pad reports ("SwipeMagnitude"). Each step starts again from the
// current rotations, so code that turns the body or camera in between is respected.
class MouseLook {
 public:
  float XSensitivity = 2.0f;
  float YSensitivity = 2.0f;
  bool clampVerticalRotation = true;
  float MinimumX = -90.0f;
  float MaximumX = 90.0f;
  bool smooth = false;
  float smoothTime = 5.0f;
  bool lockCursor = true;

  engine::Quaternion m_CharacterTargetRot;
  engine::Quaternion m_CameraTargetRot;
  bool m_cursorIsLocked = true;
  float startHorSensitvity = 0;
  float startVerSensitivity = 0;

  // Remembers the current rotations and the sensitivities that run-time changes add to.
  void Init(engine::Transform& character, engine::Transform& camera);
  // One look step; the virtual axes are read from the character's engine.
  void LookRotation(engine::Transform& character, engine::Transform& camera);
  // Sensitivities become the start values plus `_val`, so 0 restores them.
  void UpdateSensitvity(float _val);

  void SetCursorLock(bool value);
  // Escape releases the cursor, a mouse click captures it again; no effect on a touch screen.
  void UpdateCursorLock(engine::Transform& any);

 private:
  engine::Quaternion ClampRotationAroundXAxis(engine::Quaternion q) const;
};

}  // namespace game
