/*
 * Moves a carried item between the world, the camera and a placement marker. Taking, throwing and
 * placing each change parent, colliders or physics body at once, store target values and set
 * itemCondition; Update then eases the transform frame by frame and returns the item to ready.
 * GameController::currentPicketItem is the state shared with the tools: it has to be set before
 * SetObjectToCam runs and is cleared only after the steps of a throw that look up the carried
 * tool.
 */
#include "game/player/ItemPickandPlace.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/player/FirstPersonController.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerEvents.h"
#include "game/player/Tool.h"
#include "game/shell/GameController.h"

using engine::Quaternion;
using engine::Vector3;

namespace game {

namespace {

// Covers the share t of the way that is left, not of the original way. Going from 10 to 20, a step
// with t = 0.25 gives 12.5 and a following one with t = 0.5 gives 16.25.
Vector3 Approach(const Vector3& current, const Vector3& target, float t) {
  return current + (target - current) * t;
}

}  // namespace

void ItemPickandPlace::Start() {
  player = engine().FindObjectOfType<PlayerController>();
}

void ItemPickandPlace::SetOwnColliders(bool enabled) {
  for (engine::Collider* collider : gameObject().GetComponents<engine::Collider>())
    collider->setEnabled(enabled);
}

// Reaches the children that transform().children() yields and the one BoxCollider that
// GetComponent returns for each; the item's own colliders, of whatever shape, are switched by
// SetOwnColliders.
void ItemPickandPlace::SetChildBoxColliders(bool enabled) {
  for (engine::Transform* child : transform().children()) {
    if (auto* box = child->gameObject().GetComponent<engine::BoxCollider>())
      box->setEnabled(enabled);
  }
}

void ItemPickandPlace::SetObjectToCam() {
  gameObject().SetActive(true);
  GameController* game = GameController::instance.get();
  if (game && game->MainCamera) {
    transform().SetParent(&game->MainCamera->transform(), true);
  } else {
    // Without a camera the pickup still goes on: the item keeps its present parent and eases to
    // the picked pose in that parent's space.
    engine().log().Error("SetObjectToCam: no main camera to carry " + gameObject().name());
  }
  // The view ray and physics must not see a carried item.
  SetChildBoxColliders(false);
  SetOwnColliders(false);
  // While kinematic, the body is not moved by gravity or forces, which would otherwise compete
  // with the pose Update writes.
  if (auto* body = GetComponent<engine::Rigidbody>()) body->setIsKinematic(true);

  itemCondition = ItemState::picking;
  targetPosition = pickedPosition;
  targetRotation = Quaternion::Euler(pickedAngle);
  targetScale = Vector3(camChildScale, camChildScale, camChildScale);

  engine().Get<PlayerEvents>().interactButtonChanged.Emit(1, true);
  // Looks up the carried tool through currentPicketItem, so the caller must have set that before
  // this method runs.
  ToolP3dScriptManage(true);
}

// Undoes the pickup in one frame: parent, colliders and body are restored here, and only the scale
// is left for Update to ease. An item without a Rigidbody is detached but gets no push.
void ItemPickandPlace::ThrowPickedObjects() {
  transform().SetParent(nullptr, true);
  SetOwnColliders(true);
  if (auto* body = GetComponent<engine::Rigidbody>()) {
    // Has to come before AddForce, since a kinematic body does not respond to forces.
    body->setIsKinematic(false);
    // Along the body's facing, not the camera's: looking down must not throw into the floor.
    if (FirstPersonController* mover = FirstPersonController::instance.get()) {
      // The push grows in proportion to throwForceMul: 1 gives 100 and 2.5 gives 250.
      body->AddForce(mover->transform().forward() * kThrowForce * throwForceMul,
                     engine::ForceMode::Force);
    } else {
      engine().log().Warning("ThrowPickedObjects: no player body to throw " + gameObject().name() +
                             " along; it drops");
    }
  }
  SetChildBoxColliders(true);
  targetScale = Vector3(normalScale, normalScale, normalScale);
  ToolP3dScriptManage(false);
  // Tool::Carried() reads currentPicketItem, so this step and the spray switch above must run
  // before the reset below; after it they would find no tool.
  if (const Tool* carried = Tool::Carried();
      carried && carried->toolType == ToolType::SandingTool) {
    if (auto* animator = carried->GetComponent<engine::Animator>()) animator->setEnabled(false);
  }
  if (GameController* game = GameController::instance.get()) game->currentPicketItem.reset();
  engine().Get<PlayerEvents>().interactButtonChanged.Emit(0, true);
  itemCondition = ItemState::throwing;
}

void ItemPickandPlace::PlaceItem() {
  GameController* game = GameController::instance.get();
  if (!game || !game->currentPicketItem) return;
  // An empty indicator list rejects every index. The sign is tested first so that the cast to an
  // unsigned type is made only for values from 0 up.
  if (currentIndicator < 0 || static_cast<std::size_t>(currentIndicator) >= indicator.size())
    return;
  engine::GameObject* marker = indicator[static_cast<std::size_t>(currentIndicator)].get();
  if (!marker) return;

  SetOwnColliders(true);
  if (auto* carried = game->currentPicketItem->GetComponent<ItemPickandPlace>()) {
    carried->OnItemRightPlaced(marker->transform());
  }
  game->currentPicketItem.reset();
  SetChildBoxColliders(true);
}

// The marker's pose is read once, here. A marker that moves during the transition is not followed.
void ItemPickandPlace::OnItemRightPlaced(engine::Transform& _placingIndicaterRef) {
  targetPosition = _placingIndicaterRef.position();
  targetRotation = _placingIndicaterRef.rotation();
  targetScale = _placingIndicaterRef.lossyScale();
  itemCondition = ItemState::placing;
}

// The tool type tested is that of the item in hand, while the child switched is that of this item.
// With empty hands, another tool or no children nothing changes.
void ItemPickandPlace::ToolP3dScriptManage(bool _enable) {
  const Tool* carried = Tool::Carried();
  if (!carried || carried->toolType != ToolType::PaintingGun) return;
  if (transform().childCount() > 0) transform().GetChild(0)->gameObject().SetActive(_enable);
}

void ItemPickandPlace::Update() {
  if (itemCondition == ItemState::ready) return;
  engine::Transform& t = transform();
  float dt = engine().time().deltaTime;
  float f = engine::Mathf::Clamp01(lerpTransition);

  // Picking eases the local pose, because its target is a spot in the camera's space; placing
  // eases the world pose, because its target is a marker in the scene. The share f is taken before
  // lerpTransition grows, so a transition started from 0 does not move in its first frame. With
  // frames of 0.25 s, f is 0, 0.5 and 1, and the third frame ends it.
  switch (itemCondition) {
    case ItemState::picking:
      t.setLocalPosition(Approach(t.localPosition(), targetPosition, f));
      t.setLocalRotation(Quaternion::Slerp(t.localRotation(), targetRotation, f));
      t.setLocalScale(Approach(t.localScale(), targetScale, f));
      lerpTransition += kPickPlaceRate * dt;
      if (lerpTransition > 1) {
        itemCondition = ItemState::ready;
        t.setLocalPosition(targetPosition);
        t.setLocalRotation(targetRotation);
        FinishTransition();
      }
      break;
    case ItemState::placing:
      t.setPosition(Approach(t.position(), targetPosition, f));
      t.setRotation(Quaternion::Slerp(t.rotation(), targetRotation, f));
      t.setLocalScale(Approach(t.localScale(), targetScale, f));
      lerpTransition += kPickPlaceRate * dt;
      if (lerpTransition > 1) {
        itemCondition = ItemState::ready;
        t.setPosition(targetPosition);
        t.setRotation(targetRotation);
        FinishTransition();
      }
      break;
    // Position and rotation are left to physics here. At 0.02 s a frame the progress reaches 1
    // after the first frame, which does not yet pass the test, and the second frame finishes the
    // scale.
    case ItemState::throwing:
      t.setLocalScale(Approach(t.localScale(), targetScale, f));
      lerpTransition += kThrowScaleRate * dt;
      if (lerpTransition > 1) {
        itemCondition = ItemState::ready;
        FinishTransition();
      }
      break;
    case ItemState::ready:
      break;
  }
}

// Resetting the progress lets the next operation start from 0; left above 1, it would jump to its
// target in a single frame.
void ItemPickandPlace::FinishTransition() {
  transform().setLocalScale(targetScale);
  lerpTransition = 0;
}

}  // namespace game
