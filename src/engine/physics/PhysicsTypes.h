#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/math/Vector3.h"

namespace engine {

class CharacterController;
class Collider;
class GameObject;
class Rigidbody;
class Transform;

// How AddForce changes a body. Force and Acceleration act over the next physics step (and are
// cleared after it); Impulse and VelocityChange change the velocity at once.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Whether a query sees trigger colliders: as the world's queriesHitTriggers setting says, never,
// or always.
enum class QueryTriggers { UseGlobal, Ignore, Collide };

// What a character controller touched during its last Move. A bit set.
enum class CollisionFlags : unsigned { None = 0, Sides = 1, Above = 2, Below = 4 };

constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
inline CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) {
  return a = a | b;
}
constexpr bool Any(CollisionFlags f) {
  return f != CollisionFlags::None;
}

// Layer masks for queries: bit n selects GameObject layer n. Layer 2 ("Ignore Raycast") is left
// out of the default ray-cast mask.
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr int kAllLayers = ~0;
inline constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);

// Longest query distance; longer (or infinite) requests are clamped to it.
inline constexpr float kMaxQueryDistance = 100000.0f;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Result of a ray or sphere cast. Pointers stay valid until the end of the frame (objects are
// only destroyed at the frame's end).
struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  // The collider's rigid body (its own object's or the nearest ancestor's), if any.
  Rigidbody* rigidbody = nullptr;
  // The rigid body's transform when there is one, otherwise the collider's.
  Transform* transform = nullptr;
};

// A segment for PhysicsWorld::Linecasts.
struct LineSegment {
  Vector3 from;
  Vector3 to;
};

// What PhysicsWorld::Linecasts found for one of its segments.
struct SegmentHit {
  std::size_t segment = 0;  // index into the segments passed
  RaycastHit hit;
};

// Passed to OnControllerColliderHit of the controller's behaviours, once per touched collider and
// Move call.
class ControllerColliderHit {
 public:
  CharacterController* controller = nullptr;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the touched collider's rigid body, if any
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
  Vector3 point;
  Vector3 normal;
  Vector3 moveDirection;  // direction of the part of the move that ran into the collider
  float moveLength = 0;   // distance travelled in that direction before the contact
};

}  // namespace engine
