#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "game/restoration/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsTypes.h"
#include "game/player/CurveControlledBob.h"
#include "game/player/FOVKick.h"
#include "game/player/LerpControlledBob.h"
#include "game/player/MouseLook.h"

namespace engine {
class AudioSource;
class Camera;
class CharacterController;
}  // namespace engine
namespace platform::controls {
class OnScreenJoystick;
}

namespace game {

// The player's body: a capsule character controller walked by the on-screen joystick under
// gravity, turned by the look pad (through m_MouseLook), with head bob, a dip after landing and
// footstep, jump and landing sounds. It pushes the rigid bodies it walks into.
//
// Nothing happens until one frame after it first ran (gamestarted), so the workshop's first
// frame neither moves nor turns the player. Footsteps sound only while isMusicOnFootStep is set;
// the sound shell keeps it in line with the sound-effects switch.
class FirstPersonController : public engine::Behaviour {
 public:
  // The latest controller to run.
  static engine::Ref<FirstPersonController> instance;

  // Which of the two speeds and step lengths applies; no input changes it.
  bool m_IsWalking = true;
  float m_WalkSpeed = 5.0f;
  float m_RunSpeed = 10.0f;
  float m_RunstepLenghten = 0.7f;
  float m_JumpSpeed = 10.0f;
  // Downward speed kept while grounded, so the body follows slopes and steps down.
  float m_StickToGroundForce = 10.0f;
  float m_GravityMultiplier = 2.0f;
  engine::Ref<platform::controls::OnScreenJoystick> joystick;
  MouseLook m_MouseLook;
  bool m_UseFovKick = true;
  FOVKick m_FovKick;
  bool m_UseHeadBob = true;
  CurveControlledBob m_HeadBob;
  LerpControlledBob m_JumpBob;
  // Step-cycle distance between footsteps.
  float m_StepInterval = 5.0f;
  // Element 0 is the clip played last; at least two are needed.
  std::vector<engine::AudioClipPtr> m_FootstepSounds;
  engine::AudioClipPtr m_JumpSound;
  engine::AudioClipPtr m_LandSound;

  engine::Ref<engine::Camera> m_Camera;
  bool m_Jump = false;
  engine::Vector2 m_Input;
  engine::Vector3 m_MoveDir;
  engine::Ref<engine::CharacterController> m_CharacterController;
  engine::Ref<engine::AudioSource> m_AudioSource;
  engine::CollisionFlags m_CollisionFlags = engine::CollisionFlags::None;
  bool m_PreviouslyGrounded = false;
  bool m_Jumping = false;
  engine::Vector3 m_OriginalCameraPosition;
  float m_StepCycle = 0;
  float m_NextStep = 0;
  bool gamestarted = false;
  bool isMusicOnFootStep = true;

  // Adds `_val` to the look sensitivities the controller started with (the settings slider).
  void UpdateSensitivity(float _val);

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnControllerColliderHit(const engine::ControllerColliderHit& hit) override;

 private:
  engine::Routine SetUp();
  float GetInput();
  void ProgressStepCycle(float speed, float dt);
  void PlayFootStepAudio();
  void PlayJumpSound();
  void PlayLandingSound();
  void UpdateCameraPosition(float speed, float dt);
  bool Grounded() const;

  bool m_WasWalking = true;
  engine::Vector3 pushVelocity_;
  engine::RoutineHandle fovRoutine_;
  engine::RoutineHandle jumpBobRoutine_;
 private:
  Subscription footstepSound_;
  Subscription viewSensitivity_;
};

}  // namespace game
