#include "game/player/FirstPersonController.h"

#include <utility>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/shell/GameManager.h"
#include "game/shell/SessionEvents.h"
#include "game/shell/GamePlaySound.h"
#include "platform/controls/OnScreenJoystick.h"
#include "platform/controls/VirtualInput.h"

using engine::Vector3;

namespace game {

engine::Ref<FirstPersonController> FirstPersonController::instance;

namespace {
// Share of the controller's velocity handed to a body it walks into, as an impulse.
constexpr float kPushFactor = 0.1f;
// A landing holds the next footstep back by this much of the step cycle.
constexpr float kStepDelayAfterLanding = 0.5f;
constexpr float kFixedDt = static_cast<float>(engine::Time::kFixedDeltaTime);
}  // namespace

void FirstPersonController::Start() {
  StartCoroutine(SetUp());
  instance = this;
  // The shell's switches reach the latest body only, as through the instance.
  auto& session = engine().Get<SessionEvents>();
  footstepSound_ = session.footstepSoundSwitched.Subscribe([this](bool on) {
    if (instance.get() == this) isMusicOnFootStep = on;
  });
  viewSensitivity_ = session.viewSensitivityChanged.Subscribe([this](float value) {
    if (instance.get() == this) UpdateSensitivity(value);
  });
}

engine::Routine FirstPersonController::SetUp() {
  co_await engine::NextFrame{};
  m_CharacterController = GetComponent<engine::CharacterController>();
  m_AudioSource = GetComponent<engine::AudioSource>();
  m_Camera = engine::Camera::main(engine());
  if (!m_CharacterController || !m_Camera) {
    engine().log().Error(std::string("FirstPersonController on ") + gameObject().name() +
                         (m_Camera ? " has no character controller" : " finds no main camera") +
                         "; the player cannot move");
    co_return;
  }
  if (m_FootstepSounds.size() < 2) {
    engine().log().Warning("FirstPersonController needs at least two footstep sounds, has " +
                           std::to_string(m_FootstepSounds.size()));
  }
  engine::Transform& cam = m_Camera->transform();
  m_OriginalCameraPosition = cam.localPosition();
  m_FovKick.Setup(*m_Camera);
  m_HeadBob.Setup(cam, m_StepInterval);
  m_StepCycle = 0;
  m_NextStep = 0;
  m_Jumping = false;
  m_WasWalking = m_IsWalking;
  m_MouseLook.Init(transform(), cam);
  // The settings slider outlives the workshop: its value carries over to each new body.
  if (GameManager* shell = GameManager::instance.get()) {
    UpdateSensitivity(shell->ViewSensitivity());
  }
  gamestarted = true;
}

void FirstPersonController::UpdateSensitivity(float _val) {
  m_MouseLook.UpdateSensitvity(_val);
}

bool FirstPersonController::Grounded() const {
  return m_CharacterController && m_CharacterController->isGrounded();
}

void FirstPersonController::Update() {
  if (!gamestarted || !m_Camera) return;
  m_MouseLook.LookRotation(transform(), m_Camera->transform());

  if (!m_Jump) m_Jump = engine().Get<platform::controls::VirtualInput>().GetButtonDown("Jump");

  bool grounded = Grounded();
  if (!m_PreviouslyGrounded && grounded) {
    if (jumpBobRoutine_) StopCoroutine(jumpBobRoutine_);
    jumpBobRoutine_ = StartCoroutine(m_JumpBob.DoBobCycle(engine().time()));
    PlayLandingSound();
    m_MoveDir.y = 0;
    m_Jumping = false;
  }
  if (!grounded && !m_Jumping && m_PreviouslyGrounded) m_MoveDir.y = 0;
  m_PreviouslyGrounded = grounded;
}

float FirstPersonController::GetInput() {
  float horizontal = joystick ? joystick->Horizontal() : 0.0f;
  float vertical = joystick ? joystick->Vertical() : 0.0f;
  float speed = m_IsWalking ? m_WalkSpeed : m_RunSpeed;
  m_Input = {horizontal, vertical};
  if (m_Input.sqrMagnitude() > 1) m_Input = m_Input.normalized();

  // Switching between walking and running kicks the field of view while moving.
  if (m_IsWalking != m_WasWalking && m_UseFovKick && m_CharacterController &&
      m_CharacterController->velocity().sqrMagnitude() > 0) {
    if (fovRoutine_) StopCoroutine(fovRoutine_);
    fovRoutine_ = StartCoroutine(m_IsWalking ? m_FovKick.FOVKickDown(engine().time())
                                             : m_FovKick.FOVKickUp(engine().time()));
  }
  m_WasWalking = m_IsWalking;
  return speed;
}

void FirstPersonController::FixedUpdate() {
  if (!gamestarted || !m_CharacterController) return;
  float speed = GetInput();
  engine::Transform& body = transform();
  Vector3 desiredMove = body.forward() * m_Input.y + body.right() * m_Input.x;

  // Walk along the surface underfoot, so slopes neither slow the body nor launch it.
  auto& physics = engine().Get<engine::PhysicsWorld>();
  auto hit = physics.SphereCast(body.position(), m_CharacterController->radius(), Vector3::down(),
                                m_CharacterController->height() / 2, engine::kAllLayers,
                                engine::QueryTriggers::Ignore);
  Vector3 normal = hit ? hit->normal : Vector3::zero();
  desiredMove = Vector3::ProjectOnPlane(desiredMove, normal).normalized();

  m_MoveDir.x = desiredMove.x * speed;
  m_MoveDir.z = desiredMove.z * speed;

  if (Grounded()) {
    m_MoveDir.y = -m_StickToGroundForce;
    if (m_Jump) {
      m_MoveDir.y = m_JumpSpeed;
      PlayJumpSound();
      m_Jump = false;
      m_Jumping = true;
    }
  } else {
    m_MoveDir += physics.gravity() * m_GravityMultiplier * kFixedDt;
  }
  // Bodies touched during this move are pushed with the velocity the body had coming in: the
  // velocity of a move that ran into something is already cut short by it.
  pushVelocity_ = m_CharacterController->velocity();
  m_CollisionFlags = m_CharacterController->Move(m_MoveDir * kFixedDt);

  ProgressStepCycle(speed, kFixedDt);
  UpdateCameraPosition(speed, kFixedDt);
  m_MouseLook.UpdateCursorLock(body);
}

void FirstPersonController::ProgressStepCycle(float speed, float dt) {
  Vector3 velocity = m_CharacterController->velocity();
  if (velocity.sqrMagnitude() > 0 && (m_Input.x != 0 || m_Input.y != 0)) {
    m_StepCycle += (velocity.magnitude() + speed * (m_IsWalking ? 1.0f : m_RunstepLenghten)) * dt;
  }
  if (!(m_StepCycle > m_NextStep)) return;
  m_NextStep = m_StepCycle + m_StepInterval;
  PlayFootStepAudio();
}

void FirstPersonController::PlayFootStepAudio() {
  if (!Grounded() || !isMusicOnFootStep || !m_AudioSource || m_FootstepSounds.empty()) return;
  if (m_FootstepSounds.size() == 1) {
    m_AudioSource->PlayOneShot(m_FootstepSounds[0]);
    return;
  }
  // Never the same clip twice in a row: element 0 holds the last one and is not drawn.
  int n = engine().random().Range(1, static_cast<int>(m_FootstepSounds.size()));
  auto& sounds = m_FootstepSounds;
  m_AudioSource->PlayOneShot(sounds[static_cast<std::size_t>(n)]);
  std::swap(sounds[static_cast<std::size_t>(n)], sounds[0]);
}

// Jumps and landings are sound effects like any other: silent while the switch is off.
void FirstPersonController::PlayJumpSound() {
  if (!m_AudioSource || !SoundEffectsOn()) return;
  m_AudioSource->clip = m_JumpSound;
  m_AudioSource->Play();
}

void FirstPersonController::PlayLandingSound() {
  if (m_AudioSource && SoundEffectsOn()) {
    m_AudioSource->clip = m_LandSound;
    m_AudioSource->Play();
  }
  m_NextStep = m_StepCycle + kStepDelayAfterLanding;
}

void FirstPersonController::UpdateCameraPosition(float speed, float dt) {
  if (!m_UseHeadBob || !m_Camera) return;
  engine::Transform& cam = m_Camera->transform();
  Vector3 position;
  Vector3 velocity = m_CharacterController->velocity();
  if (velocity.magnitude() > 0 && Grounded()) {
    position = m_HeadBob.DoHeadBob(
        velocity.magnitude() + speed * (m_IsWalking ? 1.0f : m_RunstepLenghten), dt);
    position.y -= m_JumpBob.Offset();
  } else {
    position = cam.localPosition();
    position.y = m_OriginalCameraPosition.y - m_JumpBob.Offset();
  }
  cam.setLocalPosition(position);
}

void FirstPersonController::OnControllerColliderHit(const engine::ControllerColliderHit& hit) {
  // Standing on a body does not push it; walking into one does.
  if (!hit.controller || hit.controller->collisionFlags() == engine::CollisionFlags::Below) return;
  engine::Rigidbody* body = hit.rigidbody;
  if (!body || body->isKinematic()) return;
  body->AddForceAtPosition(pushVelocity_ * kPushFactor, hit.point, engine::ForceMode::Impulse);
}

}  // namespace game
