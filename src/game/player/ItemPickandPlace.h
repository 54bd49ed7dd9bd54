#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace game {

class PlayerController;

// An object the player can carry: taken into view (it becomes a child of the camera and moves to
// a fixed spot in front of it), thrown away, or placed onto a marker. At most one item is carried
// at a time; GameController::currentPicketItem holds it.
//
// Each operation starts a transition that the item runs frame by frame: every frame a value moves
// the share lerpTransition (clamped to 0..1) of its remaining way to its target, then
// lerpTransition grows (2 x frame time for taking and placing, about half a second; 50 x frame
// time for a throw's scale, a frame or two). Once it passes 1 the values snap to their targets.
// An operation started during a transition keeps the running lerpTransition.
class ItemPickandPlace : public engine::Behaviour {
 public:
  enum class ItemState : std::int32_t { picking = 0, placing = 1, throwing = 2, ready = 3 };

  static constexpr float kPickPlaceRate = 2.0f;
  static constexpr float kThrowScaleRate = 50.0f;
  // The throw's push per unit of throwForceMul, along the body's level facing.
  static constexpr float kThrowForce = 100.0f;

  // The first player controller of the scene, found when the item first runs.
  engine::Ref<PlayerController> player;
  // Placement markers.
  std::vector<engine::Ref<engine::GameObject>> indicator;
  std::int32_t currentIndicator = 0;
  // Carried pose in the camera's local space (angles in degrees).
  engine::Vector3 pickedPosition;
  engine::Vector3 pickedAngle;
  float camChildScale = 1;
  float throwForceMul = 1;
  // Uniform scale after a throw.
  float normalScale = 1;
  // Targets of the running transition.
  engine::Vector3 targetPosition;
  engine::Quaternion targetRotation;
  engine::Vector3 targetScale{1, 1, 1};
  // Progress of the running transition; 0 between transitions.
  float lerpTransition = 0;
  ItemState itemCondition = ItemState::ready;

  void Start() override;
  void Update() override;

  // Takes this item into view. The caller has already made it the carried item.
  void SetObjectToCam();
  // Releases this item to physics with a push along the player's level facing; the player's
  // current tool stays as it is.
  void ThrowPickedObjects();
  // Places the carried item onto indicator[currentIndicator]. It stays a child of the camera and
  // kinematic; nothing happens without a carried item or a valid marker.
  virtual void PlaceItem();
  // Starts the placing transition towards the marker's world pose and scale.
  void OnItemRightPlaced(engine::Transform& _placingIndicaterRef);
  // Switches a carried painting gun's spray (child 0 of this item) on or off.
  void ToolP3dScriptManage(bool _enable);

 private:
  void SetOwnColliders(bool enabled);
  void SetChildBoxColliders(bool enabled);
  void FinishTransition();
};

}  // namespace game
