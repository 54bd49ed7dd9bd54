#pragma once

// Internal to src/engine/physics: the Bullet side of the physics world. Not for game code.

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/BroadphaseWalk.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Engine;
class GameObject;

namespace physics_detail {

// Collision filter groups. Every collider has one proxy object in the Bullet world (its shape at
// its world pose) used by queries, triggers, particles and controller sweeps. Rigid bodies are
// separate Bullet bodies made of their colliders' shapes; they collide with static proxies,
// controllers and each other, and queries never see them directly (they see the proxies, which
// follow the bodies).
enum Group : int {
  kStatic = 1,      // non-trigger collider without a rigid body
  kAttached = 2,    // non-trigger collider of a rigid body
  kTrigger = 4,     // trigger collider, with or without a rigid body
  kController = 8,  // character controller capsule
  kBody = 16,       // Bullet rigid body
  kQuery = 32       // queries, sweeps, overlaps and the trigger pass
};

inline btVector3 ToBt(const Vector3& v) {
  return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
inline btQuaternion ToBt(const Quaternion& q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
  return {static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()),
          static_cast<float>(q.w())};
}

struct BodySlot;

struct ColliderSlot {
  Collider* collider = nullptr;
  std::uint64_t id = 0;  // creation order; orders every callback and result list
  bool isController = false;
  bool wanted = false;   // active and enabled (between OnEnable and OnDisable)
  bool inWorld = false;  // proxy added to the Bullet world
  int group = 0;
  int mask = 0;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> proxy;
  BodySlot* body = nullptr;                           // rigid body this collider moves with
  btTransform relative = btTransform::getIdentity();  // pose relative to the body
  std::uint64_t version = ~0ULL;                      // transform version last synced
  Vector3 scale{1, 1, 1};                             // absolute lossy scale last synced
  // A trigger's contacts at its last update and the world's revision then: they hold while
  // nothing changed within its reach.
  bool contactsKnown = false;
  std::uint64_t contactsRevision = 0;
  std::vector<ColliderSlot*> contacts;
};

struct BodySlot {
  Rigidbody* rb = nullptr;
  std::uint64_t id = 0;
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderSlot*> attached;  // wanted colliders moving with this body
  bool inWorld = false;
  std::uint64_t version = ~0ULL;
  Vector3 pendingForce;
  Vector3 pendingTorque;
};

struct SweepResult {
  ColliderSlot* slot = nullptr;
  float fraction = 1;
  Vector3 point;
  Vector3 normal;
};

// One ray of a batch and the closest hit found for it so far.
struct BatchRay {
  std::size_t segment = 0;  // index of the caller's segment
  btVector3 from, dir, to;  // to = from + dir * length, dir of unit length
  btScalar length = 0;
  bool hit = false;
  SweepResult best;
};

// Which colliders a query considers.
struct QueryFilter {
  int layerMask = kAllLayers;
  bool triggers = false;
  const ColliderSlot* ignore = nullptr;
  // Sweeps of the character controller: hits whose normal does not oppose the motion are skipped,
  // so a capsule resting against a surface can move away from it.
  bool onlyOpposing = false;
};

inline ColliderSlot* SlotOf(const btCollisionObject* object) {
  return object ? static_cast<ColliderSlot*>(object->getUserPointer()) : nullptr;
}

bool LayerAllowed(const ColliderSlot& slot, int layerMask);
// Strictly inside the collider's shape.
bool ShapeContains(const ColliderSlot& slot, const btVector3& point);

}  // namespace physics_detail

struct PhysicsWorld::Impl {
  using ColliderSlot = physics_detail::ColliderSlot;
  using BodySlot = physics_detail::BodySlot;

  explicit Impl(PhysicsWorld& owner);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  PhysicsWorld& owner;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;

  std::vector<std::unique_ptr<ColliderSlot>> colliders;  // creation order
  std::vector<std::unique_ptr<BodySlot>> bodies;         // creation order
  std::uint64_t nextId = 1;

  struct TriggerPair {
    Ref<Collider> a;
    Ref<Collider> b;
  };
  std::map<std::pair<std::uint64_t, std::uint64_t>, TriggerPair> triggerPairs;

  // Rises whenever anything the queries see changes: a proxy moved, added, removed or
  // re-shaped. Equal counts mean an identical query gets an identical answer.
  std::uint64_t revision = 0;

  // The latest changes and the box each touched (a moved proxy's old and new bounds; everything
  // for a proxy added, removed or re-shaped), so that a query asked again can tell whether
  // anything changed near it, not just anywhere: a tool carried across the room, or a part
  // moved on the other side of it, leaves a resting character controller's answer as it was.
  struct Change {
    std::uint64_t revision = 0;
    btVector3 lo;
    btVector3 hi;
  };
  static constexpr std::size_t kChangeLog = 128;
  std::array<Change, kChangeLog> changes{};
  void NoteChange(const btVector3& lo, const btVector3& hi);
  void NoteChangeEverywhere();
  // True when no change after revision `since` touched the box lo..hi (false when the log no
  // longer reaches back that far).
  bool UnchangedWithin(std::uint64_t since, const btVector3& lo, const btVector3& hi) const;

  // The last sphere cast through all layers and its answer: a body standing still probes the
  // ground under it with the very same cast every step. Reused while nothing changed within
  // reach of the cast (a mask of every layer makes the objects' layers irrelevant).
  struct SphereCastMemo {
    bool valid = false;
    Vector3 origin;
    Vector3 dir;
    float radius = 0;
    float length = 0;
    bool triggers = false;
    std::uint64_t revision = 0;
    std::optional<RaycastHit> hit;
  };
  SphereCastMemo sphereCastMemo;

  // Leaves that joined the broadphase's resting tree since it was last rebuilt, and its size
  // after the last step (Bullet moves proxies into it only while stepping).
  int restingInserts = 0;
  int restingLeaves = 0;

  // Scratch space of the broadphase walks of ray casts, sweeps and ray batches (one walk at a
  // time).
  std::vector<std::pair<const btDbvtNode*, btScalar>> walkStack;
  std::vector<physics_detail::BatchRay> batchRays;
  std::vector<const btDbvtNode*> nearLeaves;
  // The boxes of nearLeaves grown by a rounding margin (see Rays).
  std::vector<btDbvtVolume> nearBoxes;
  btNodeStack nodeStack;
  // The colliders an overlap query found, before they are sorted into its answer.
  std::vector<ColliderSlot*> overlapScratch;
  // The contact-breaking threshold of SphereContacts' last probe radius.
  struct {
    btScalar radius = -1;
    btScalar value = 0;
  } sphereThreshold;

  Engine& engine() const;
  void SyncIfStale() { owner.SyncIfStale(); }

  // --- colliders and bodies ---
  ColliderSlot* AddCollider(Collider& collider);
  void RemoveCollider(ColliderSlot* slot);
  void SetWanted(ColliderSlot& slot, bool wanted);
  // Re-reads everything about the collider (shape, scale, body, pose) and re-inserts its proxy.
  void Refresh(ColliderSlot& slot);
  BodySlot* AddBody(Rigidbody& rb);
  void RemoveBody(BodySlot* slot);
  // Rebuilds the body's compound shape and mass properties and (re)inserts it when it should be
  // simulated. With resetVelocity the body starts at rest.
  void RebuildBody(BodySlot& body, bool resetVelocity = false);
  // Colliders on this object and its descendants find their rigid body again.
  void ReattachSubtree(GameObject& root);
  BodySlot* FindBody(const ColliderSlot& slot) const;

  // --- poses ---
  bool ColliderPose(const ColliderSlot& slot, btTransform& out) const;
  static bool BodyPoseFromTransform(const BodySlot& body, btTransform& out);
  btTransform BodyPose(const BodySlot& body) const;
  void UpdateAttachedProxies(BodySlot& body);
  void PlaceProxy(ColliderSlot& slot, const btTransform& pose);
  void WakeBodies();

  // --- the step ---
  void Sync();
  void Step(float dt);
  void WriteBack();
  void UpdateTriggers();
  // Rebuilds the broadphase's resting tree once many leaves have joined it one by one.
  void TidyRestingTree();

  // --- queries ---
  // Closest hit of the segment from .. from + dir * length (dir of unit length, length > 0).
  bool Ray(const btVector3& from, const btVector3& dir, btScalar length,
           const physics_detail::QueryFilter& filter, physics_detail::SweepResult& out);
  // Closest hits of all of `batchRays` (segment, from, dir, to and length set) at once.
  void Rays(const physics_detail::QueryFilter& filter);
  bool Sweep(const btConvexShape& shape, const btTransform& from, const btTransform& to,
             const physics_detail::QueryFilter& filter, physics_detail::SweepResult& out);
  // Calls `fn(slot, distance, normalPointingOutOfOther)` for each contact of the probe with a
  // collider that passes the filter; distance <= maxDistance (negative means penetration).
  void Contacts(btCollisionObject& probe, const physics_detail::QueryFilter& filter,
                float maxDistance,
                const std::function<void(ColliderSlot&, float, const btVector3&)>& fn);
  // The colliders that pass the filter and for which Contacts of a sphere probe (centre, radius)
  // would report a contact, each once, in no set order. Only the pairs whose answer is not plain
  // from their distance run Bullet's narrow phase.
  void SphereContacts(const btVector3& centre, btScalar radius,
                      const physics_detail::QueryFilter& filter, std::vector<ColliderSlot*>& out);

  void Warn(const std::string& text) const;
};

}  // namespace engine
