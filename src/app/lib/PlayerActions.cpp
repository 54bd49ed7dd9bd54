/*
 * Carries out a scripted player's actions: standing before an object, walking into it, swiping the
 * look pad, holding the joystick and naming what is hovered. StandAndFace and WalkInto set the
 * body's position directly and then sync the physics, so that later queries see it there. Swipe
 * and HoldJoystick work through pointer events and step the engine themselves, so game time passes
 * inside those calls. HoldJoystick leaves its finger down, and ReleaseJoystick must follow to lift
 * it from the stored point.
 */
#include "app/lib/PlayerActions.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvents.h"
#include "game/player/FirstPersonController.h"
#include "game/player/PlayerInteraction.h"
#include "platform/controls/OnScreenJoystick.h"
#include "platform/controls/TouchPad.h"

using game::FirstPersonController;
using game::PlayerInteraction;

namespace app {

namespace {

constexpr int kActionFinger = 7;  // fingers the scripted hands use, clear of the mouse
constexpr int kJoystickFinger = 8;

engine::GameObject* PlayerBody(engine::Engine& e) {
  auto* body = FirstPersonController::instance.get();
  // Without a first-person controller, the object tagged "Player" serves as the body, and may be
  // null.
  return body ? &body->gameObject() : e.FindWithTag("Player");
}

}  // namespace

void PlayerActions::Bounds(const engine::GameObject& target, engine::Vector3& centre,
                           engine::Vector3& half) {
  // These values stand when no box below is usable: the object's own position and a cube 0.6 wide.
  centre = target.transform().position();
  half = {0.3f, 0.3f, 0.3f};
  auto boxes = target.GetComponentsInChildren<engine::BoxCollider>(true);
  for (auto* box : boxes) {
    // A trigger box is skipped when there are others, but a lone trigger is used. The first box
    // that passes decides the result.
    if (box->isTrigger() && boxes.size() > 1) continue;
    centre = box->transform().TransformPoint(box->center());
    engine::Vector3 s = engine::Vector3::Scale(box->size(), box->transform().lossyScale()) * 0.5f;
    // World-aligned extents of the rotated box.
    engine::Quaternion r = box->transform().rotation();
    // Each half axis is turned into world space and the absolute parts are added up. Half sizes
    // (1, 0.5, 0.2) turned 90 degrees about the vertical axis give (0.2, 0.5, 1).
    engine::Vector3 ax = r * engine::Vector3{s.x, 0, 0}, ay = r * engine::Vector3{0, s.y, 0},
                    az = r * engine::Vector3{0, 0, s.z};
    half = {std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
            std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
            std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
    return;
  }
}

// True only when a spot with a clear view of the aim was found. When false, the body may still
// have been moved to a spot without that view and turned towards the aim; with no body or camera
// nothing changes.
bool PlayerActions::StandAndFace(engine::GameObject& target, engine::Vector3 offset) {
  engine::GameObject* body = PlayerBody(engine_);
  engine::Camera* camera = engine::Camera::main(engine_);
  if (!body || !camera) return false;
  auto& physics = engine_.Get<engine::PhysicsWorld>();
  engine::Vector3 centre, half;
  Bounds(target, centre, half);
  const engine::Vector3 aim = centre + offset;
  float reach = 3.0f;
  if (auto* view = PlayerInteraction::instance.get()) reach = view->envInteractionDistance;
  // Feet on the floor: the body's centre sits half its height (and its skin) above it.
  auto* cc = body->GetComponent<engine::CharacterController>();
  // The floor is taken to be at height 0: a height of 2 and a skin of 0.08 put the centre at 1.09,
  // the last 0.01 keeping it just off the floor.
  float standY = cc ? cc->height() / 2 + cc->skinWidth() + 0.01f : body->transform().position().y;
  float bodyRadius = cc ? cc->radius() : 0.4f;
  float eyeHeight = camera->transform().position().y - body->transform().position().y;

  // Climbs from the collider through its parents, so a hit on a child of the target counts as
  // well.
  auto belongsToTarget = [&](const engine::Collider* c) {
    for (const engine::Transform* t = &c->transform(); t; t = t->parent())
      if (t == &target.transform()) return true;
    return false;
  };
  auto clear = [&](engine::Vector3 at) {
    // Two spheres, below and above the body's centre, stand in for its shape. The player's own
    // colliders are left out, or the place where it stands now would look taken.
    for (float y : {-0.5f, 0.4f}) {
      for (engine::Collider* c :
           physics.OverlapSphere({at.x, at.y + y, at.z}, bodyRadius, engine::kAllLayers,
                                 engine::QueryTriggers::Ignore))
        if (!c->transform().IsChildOf(body->transform())) return false;
    }
    return true;
  };

  // Candidate spots around the aim, the side facing the player first; the first one with a free
  // floor and a clear line of sight to the aim wins.
  // An aim off the centre sideways is a spot on that side: look at it from there.
  engine::Vector3 toPlayer = body->transform().position() - aim;
  toPlayer.y = 0;
  engine::Vector3 side{offset.x, 0, offset.z};
  // Only a sideways offset longer than 0.1 sets the side, as 0.01 is the squared length.
  engine::Vector3 from = side.sqrMagnitude() > 0.01f ? side : toPlayer;
  float startAngle = std::atan2(from.x, from.z);
  float radius = std::sqrt(half.x * half.x + half.z * half.z);
  std::optional<engine::Vector3> chosen, fallback;
  for (float distance : {0.8f, 1.4f, 2.1f, 2.8f, 3.3f}) {
    for (int k = 0; k < 16 && !chosen; ++k) {
      // The angles fan out from the start by turns: 0, +22.5, -22.5, +45 degrees and so on up to
      // 180 at k = 15, so the 16 tries cover the circle.
      float angle =
          startAngle + static_cast<float>((k + 1) / 2) * (k % 2 ? 1.0f : -1.0f) * (3.14159265f / 8);
      engine::Vector3 dir{std::sin(angle), 0, std::cos(angle)};
      // How far the direction runs before it leaves the box through an x side; one almost parallel
      // to that side gets a huge value instead of a division by zero. With half sizes 1 and 0.5
      // and direction (0.8, 0, 0.6), tx is 1.25, tz about 0.83, and the smaller one counts.
      float tx = std::fabs(dir.x) > 1e-4f ? half.x / std::fabs(dir.x) : 1e9f;
      float tz = std::fabs(dir.z) > 1e-4f ? half.z / std::fabs(dir.z) : 1e9f;
      float toSide = std::min({tx, tz, radius});
      engine::Vector3 stand = aim + dir * (toSide + distance);
      stand.y = standY;
      if (!clear(stand)) continue;
      // Kept from the nearest ring that has a free floor, in case no spot sees the aim.
      if (!fallback) fallback = stand;
      engine::Vector3 eye = stand + engine::Vector3{0, eyeHeight, 0};
      engine::Vector3 ray = aim - eye;
      auto hit = physics.Raycast(eye, ray.normalized(), reach);
      // The ray must land on the target near the spot aimed at, not elsewhere on it.
      bool onSpot = offset == engine::Vector3::zero() ||
                    engine::Vector3::Distance(hit ? hit->point : eye, aim) < 0.3f;
      if (hit && hit->collider && belongsToTarget(hit->collider) && onSpot) chosen = stand;
    }
    if (chosen) break;
  }
  engine::Vector3 stand = chosen ? *chosen : fallback.value_or(body->transform().position());
  body->transform().setPosition(stand);
  // Aimed from the camera itself: it need not sit on the body's axis, and where it is depends
  // on the turn, so the aim is refined a few times from where the camera ends up.
  engine::Vector3 eye = stand + engine::Vector3{0, eyeHeight, 0};
  for (int pass = 0; pass < 3; ++pass) {
    // An aim one unit ahead and one below the eye gives a pitch of +45 degrees, so looking down is
    // positive. The body takes the yaw and the camera only the pitch.
    engine::Vector3 look = aim - eye;
    float yaw = std::atan2(look.x, look.z) * engine::Mathf::Rad2Deg;
    float flat = std::sqrt(look.x * look.x + look.z * look.z);
    float pitch = -std::atan2(look.y, flat) * engine::Mathf::Rad2Deg;
    body->transform().setRotation(engine::Quaternion::Euler(0, yaw, 0));
    camera->transform().setLocalRotation(engine::Quaternion::Euler(pitch, 0, 0));
    eye = camera->transform().position();
  }
  // Must follow the loop, so that the mouse look is initialised with the final rotations.
  if (auto* fpc = FirstPersonController::instance.get())
    fpc->m_MouseLook.Init(body->transform(), camera->transform());
  physics.SyncTransforms();
  return chosen.has_value();
}

bool PlayerActions::WalkInto(engine::GameObject& target) {
  engine::GameObject* body = PlayerBody(engine_);
  if (!body) return false;
  engine::Vector3 centre, half;
  Bounds(target, centre, half);
  auto* box = target.GetComponentInChildren<engine::BoxCollider>(true);
  engine::Vector3 at = centre;
  // A trigger is entered at its centre. For anything else the body stops 0.8 short of the side
  // facing negative z: with half.z at 0.5, that is 1.3 from the centre.
  if (!box || !box->isTrigger()) at = centre + engine::Vector3{0, 0, -(half.z + 0.8f)};
  at.y = body->transform().position().y;
  body->transform().setPosition(at);
  engine_.Get<engine::PhysicsWorld>().SyncTransforms();
  return true;
}

bool PlayerActions::Swipe(float dx, float dy) {
  auto pads = engine_.FindObjectsOfType<platform::controls::TouchPad>();
  if (pads.empty()) return false;
  auto* rect = pads.front()->GetComponent<engine::RectTransform>();
  if (!rect) return false;
  engine::Vector2 c = engine::UIEvents::CentreOf(*rect);
  auto& ui = engine_.Get<engine::UIEvents>();
  ui.Press(c, kActionFinger);
  // A step after each event puts the press, the move and the release in frames of their own.
  engine_.Step(1.0 / 60.0);
  ui.Move({c.x + dx, c.y + dy}, kActionFinger);
  engine_.Step(1.0 / 60.0);
  ui.Release({c.x + dx, c.y + dy}, kActionFinger);
  engine_.Step(1.0 / 60.0);
  return true;
}

bool PlayerActions::HoldJoystick(float x, float y) {
  auto sticks = engine_.FindObjectsOfType<platform::controls::OnScreenJoystick>();
  if (sticks.empty()) return false;
  auto* stick = sticks.front();
  auto* rect = stick->GetComponent<engine::RectTransform>();
  if (!rect) return false;
  engine::Vector2 c = engine::UIEvents::CentreOf(*rect);
  engine::Rect r = rect->GetScreenRect();
  float radius = std::min(r.width, r.height) / 2;
  auto& ui = engine_.Get<engine::UIEvents>();
  ui.Press(c, kJoystickFinger);
  engine_.Step(1.0 / 60.0);
  // x and y are shares of the stick's radius, not clamped here: with a radius of 80, x = 0.5 moves
  // the finger 40 pixels right. No step follows, so the caller must run the frames.
  ui.Move({c.x + x * radius, c.y + y * radius}, kJoystickFinger);
  joystickAt_ = {c.x + x * radius, c.y + y * radius, 0};
  joystickHeld_ = true;
  return true;
}

void PlayerActions::ReleaseJoystick() {
  if (!joystickHeld_) return;
  engine_.Get<engine::UIEvents>().Release({joystickAt_.x, joystickAt_.y}, kJoystickFinger);
  joystickHeld_ = false;
}

std::string PlayerActions::Hovered() const {
  auto* view = PlayerInteraction::instance.get();
  if (!view || !view->currentInteractingObj) return "";
  auto* component = dynamic_cast<engine::Component*>(view->currentInteractingObj.get());
  // An empty name covers three cases: no interaction view, nothing hovered, or a hovered object
  // that is not an engine component.
  return component ? component->gameObject().name() : "";
}

}  // namespace app
