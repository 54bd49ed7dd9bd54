#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

// An upright capsule moved by Move() rather than by forces. It is a Collider: queries, triggers
// and dynamic bodies see it, and trigger zones report it as the other collider.
//
// Move(delta) sweeps the capsule through the world with collide-and-slide in three passes: up
// (the upward part of the motion, plus the step offset while grounded and moving sideways),
// sideways (sliding along walls; surfaces steeper than slopeLimit act as vertical walls), and
// down (the downward part of the motion, plus taking back the step offset). It keeps skinWidth
// between itself and what it touches, so at rest on a floor it floats skinWidth above it. The
// sweeps are continuous, so no speed makes it pass through a floor or wall. Triggers are ignored
// by the sweeps.
//
// The capsule stays upright whatever the object's rotation; its centre is the object's position
// plus `center` scaled by the lossy scale. Radius scales with max(|x|, |z|), height with |y|.
class CharacterController : public Collider {
 public:
  const Vector3& center() const { return center_; }
  void setCenter(const Vector3& center);
  float radius() const { return radius_; }
  void setRadius(float radius);
  float height() const { return height_; }
  void setHeight(float height);
  float stepOffset() const { return stepOffset_; }
  void setStepOffset(float offset);
  float slopeLimit() const { return slopeLimit_; }  // degrees
  void setSlopeLimit(float degrees);
  float skinWidth() const { return skinWidth_; }
  void setSkinWidth(float width);

  // Moves by `motion` (world units). Raises OnControllerColliderHit on the behaviours of this
  // object, once per touched collider, before it returns; by then collisionFlags(), isGrounded()
  // and velocity() already describe this move. A NaN or infinite motion, or a move of a
  // controller that is not in the world, is refused with a warning and changes nothing.
  CollisionFlags Move(const Vector3& motion);

  bool isGrounded() const { return Any(collisionFlags_ & CollisionFlags::Below); }
  CollisionFlags collisionFlags() const { return collisionFlags_; }
  // Displacement of the last Move divided by the step it ran in (the fixed step inside physics
  // steps, the frame time otherwise).
  const Vector3& velocity() const { return velocity_; }

  ColliderShape shape() const override;

  // While the controller rests on the ground and each Move asks for the same motion with no
  // sideways part (gravity alone: no input), from the same place, in a world in which nothing
  // within reach of the sweeps has changed (a tool carried about or a part moved elsewhere does
  // not count), the answer is the last one, so Move gives it without sweeping again. On by default;
  // off makes every Move sweep (tests compare the two).
  bool reusesRestingMoves() const { return reuseResting_; }
  void setReusesRestingMoves(bool reuse);
  // Moves answered from the resting move, for tools and tests.
  long reusedMoves() const { return reusedMoves_; }

 private:
  // The last Move that ended at rest on the ground, and what it said.
  struct RestingMove {
    Vector3 start;
    Vector3 motion;
    std::uint64_t revision = 0;
    CollisionFlags flagsBefore = CollisionFlags::None;
    float skinWidth = 0;
    float slopeLimit = 0;
    float stepOffset = 0;
    CollisionFlags flags = CollisionFlags::None;
    std::vector<ControllerColliderHit> reports;
  };
  bool Matches(const RestingMove& rest, const Vector3& start, const Vector3& motion,
               const PhysicsWorld::Impl& impl) const;

  Vector3 center_;
  float radius_ = 0.5f;
  float height_ = 2.0f;
  float stepOffset_ = 0.3f;
  float slopeLimit_ = 45.0f;
  float skinWidth_ = 0.08f;
  CollisionFlags collisionFlags_ = CollisionFlags::None;
  Vector3 velocity_;
  bool reuseResting_ = true;
  std::optional<RestingMove> resting_;
  long reusedMoves_ = 0;
};

}  // namespace engine
