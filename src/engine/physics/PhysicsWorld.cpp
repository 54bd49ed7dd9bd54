/*
 * Mirrors the engine's colliders and rigid bodies into a Bullet dynamics world and carries poses
 * both ways. A collider gets a proxy of its own for queries and triggers, while a rigid body
 * collides through a shape built from its attached solid colliders. Refresh and RebuildBody do the
 * structural work: they take an object out of the world, reconfigure it and put it back. In a
 * fixed step, Sync pulls changed transforms in, Step simulates and writes poses back, and
 * UpdateTriggers then compares touching pairs with the previous set. Transform version numbers
 * show what moved, and a numbered log of changed boxes lets trigger contacts be reused.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using physics_detail::BodySlot;
using physics_detail::ColliderSlot;
using physics_detail::FromBt;
using physics_detail::ToBt;
namespace pd = physics_detail;

namespace {

// Lower limit for half extents and radii, so a zero size or a zero scale still gives a shape with
// some volume.
constexpr float kMinDimension = 1e-4f;
// Fewest new resting leaves that make the resting tree worth rebuilding.
constexpr int kRestingRebuildMin = 32;

// Mirroring is dropped: scales of 2 and -2 give the same shape, and Sync does not treat a flip
// between them as a rescale.
Vector3 AbsScale(const Transform& t) {
  Vector3 s = t.lossyScale();
  return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// The meaning of size depends on the kind: full edge lengths for a box, the radius in x for a
// sphere, the radius in x and the total height with caps in y for a capsule. Bullet wants only the
// capsule's cylinder part: radius 0.5 and height 2 give 1, while height 0.8 gives 0, in effect a
// sphere.
std::unique_ptr<btCollisionShape> BuildShape(const ColliderShape& s, const Vector3& scale) {
  switch (s.kind) {
    case ColliderShape::Kind::Box: {
      btVector3 half(std::max(s.size.x * scale.x * 0.5f, kMinDimension),
                     std::max(s.size.y * scale.y * 0.5f, kMinDimension),
                     std::max(s.size.z * scale.z * 0.5f, kMinDimension));
      auto box = std::make_unique<btBoxShape>(half);
      // Bullet keeps the margin inside the box; thin boxes need a thinner one.
      btScalar smallest = std::min({half.x(), half.y(), half.z()});
      // A smallest half extent of 0.01 gives a margin of 0.0025; from 0.16 upwards the margin
      // stays at 0.04.
      box->setMargin(std::clamp<btScalar>(smallest * 0.25f, 0.0005f, 0.04f));
      return box;
    }
    case ColliderShape::Kind::Sphere: {
      float r = s.size.x * std::max({scale.x, scale.y, scale.z});
      return std::make_unique<btSphereShape>(std::max(r, kMinDimension));
    }
    case ColliderShape::Kind::Capsule: {
      float r = std::max(s.size.x * std::max(scale.x, scale.z), kMinDimension);
      float total = s.size.y * scale.y;
      return std::make_unique<btCapsuleShape>(r, std::max(total - 2 * r, 0.0f));
    }
  }
  // Reached only for a kind outside the enum. Refresh hands the result straight to Bullet, so it
  // must not be null.
  return std::make_unique<btSphereShape>(kMinDimension);
}

bool Finite(const btTransform& t) {
  const btVector3& o = t.getOrigin();
  btQuaternion q = t.getRotation();
  return std::isfinite(o.x()) && std::isfinite(o.y()) && std::isfinite(o.z()) &&
         std::isfinite(q.x()) && std::isfinite(q.y()) && std::isfinite(q.z()) &&
         std::isfinite(q.w());
}

// The position limit is squared, so it allows 1e-5 units. The quaternion dot product is taken
// without its sign because q and -q are the same rotation.
bool NearlyEqual(const btTransform& a, const btTransform& b) {
  if ((a.getOrigin() - b.getOrigin()).length2() > 1e-10) return false;
  btQuaternion qa = a.getRotation(), qb = b.getRotation();
  return std::fabs(std::fabs(qa.dot(qb)) - 1) < 1e-7;
}

// Bullet pairs two objects only if each one's mask accepts the other's group. Attached and trigger
// proxies accept queries alone, so a body never collides with the proxies of its own colliders;
// its solid contacts come from the body's shape.
int MaskFor(int group) {
  switch (group) {
    case pd::kStatic:
    case pd::kController:
      return pd::kBody | pd::kQuery;
    default:
      return pd::kQuery;
  }
}

// Delivers a trigger callback to one object's behaviours that are awake, active and enabled.
void SendTrigger(GameObject& target, Collider& other, bool enter) {
  // The receivers are gathered before the first callback, because a callback may destroy or
  // disable components. Each one is looked up and checked again just before its turn.
  std::vector<Ref<Behaviour>> receivers;
  for (Behaviour* b : target.GetComponents<Behaviour>()) receivers.emplace_back(b);
  for (auto& ref : receivers) {
    Behaviour* b = ref.get();
    if (!b || !b->awoken() || !b->isActiveAndEnabled()) continue;
    if (enter)
      b->OnTriggerEnter(other);
    else
      b->OnTriggerExit(other);
  }
}

// The rigid body's object is told as well, but only if it is a different object, so a collider
// sitting beside its Rigidbody does not deliver twice.
void SendTriggerFor(Collider& self, Collider& other, bool enter) {
  SendTrigger(self.gameObject(), other, enter);
  Rigidbody* rb = self.attachedRigidbody();
  if (rb && &rb->gameObject() != &self.gameObject()) SendTrigger(rb->gameObject(), other, enter);
}

}  // namespace

namespace physics_detail {

// A layer outside 0 to 31 is treated as layer 0, which keeps the shift valid. With the default
// ray-cast mask, layer 2 gives false and layer 0 gives true.
bool LayerAllowed(const ColliderSlot& slot, int layerMask) {
  int layer = slot.collider->gameObject().layer();
  if (layer < 0 || layer > 31) layer = 0;
  return (static_cast<unsigned>(layerMask) >> layer) & 1u;
}

// Tests in the shape's local space and demands that the point lie deeper than the tolerance. A
// point exactly on the surface is therefore outside: x = 0.5 on a box with half extent 0.5 fails.
bool ShapeContains(const ColliderSlot& slot, const btVector3& point) {
  constexpr btScalar kTolerance = 1e-5f;
  btVector3 p = slot.proxy->getWorldTransform().invXform(point);
  switch (slot.shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape&>(*slot.shape).getHalfExtentsWithMargin();
      return std::fabs(p.x()) < h.x() - kTolerance && std::fabs(p.y()) < h.y() - kTolerance &&
             std::fabs(p.z()) < h.z() - kTolerance;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      btScalar r = static_cast<const btSphereShape&>(*slot.shape).getRadius();
      return p.length() < r - kTolerance;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& c = static_cast<const btCapsuleShape&>(*slot.shape);
      btScalar half = c.getHalfHeight();
      // The closest point on the capsule's inner axis segment, which runs along local Y. The
      // distance to it covers the cylinder and both caps in one test.
      btScalar y = std::clamp(p.y(), -half, half);
      return (p - btVector3(0, y, 0)).length() < c.getRadius() - kTolerance;
    }
    default:
      return false;
  }
}

}  // namespace physics_detail

// ---------------------------------------------------------------- Impl

PhysicsWorld::Impl::Impl(PhysicsWorld& o)
    : owner(o), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
  // The owner is still under construction here, so whatever gravity() reads must be initialised
  // before impl_.
  world.setGravity(ToBt(owner.gravity()));
  // Bullet then refreshes bounds only for active objects. Anything moved by hand while asleep
  // needs updateSingleAabb, as PlaceProxy does.
  world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::Impl::~Impl() {
  for (auto& b : bodies)
    if (b->inWorld) world.removeRigidBody(b->body.get());
  for (auto& c : colliders)
    if (c->inWorld) world.removeCollisionObject(c->proxy.get());
  // Components that outlive the world must not reach back into it.
  for (auto& b : bodies) b->rb->slot_ = nullptr, b->rb->world_ = nullptr;
  for (auto& c : colliders) c->collider->slot_ = nullptr, c->collider->world_ = nullptr;
}

Engine& PhysicsWorld::Impl::engine() const {
  return owner.engine();
}

void PhysicsWorld::Impl::Warn(const std::string& text) const {
  owner.engine().log().Warning(text);
}

// The slot starts without a shape and outside the world; SetWanted(true) brings it in. Bullet's
// user pointer stays valid when the vector grows because the slot itself lives on the heap.
ColliderSlot* PhysicsWorld::Impl::AddCollider(Collider& collider) {
  auto slot = std::make_unique<ColliderSlot>();
  slot->collider = &collider;
  slot->id = nextId++;
  slot->isController = collider.As<CharacterController>() != nullptr;
  slot->proxy = std::make_unique<btCollisionObject>();
  slot->proxy->setUserPointer(slot.get());
  ColliderSlot* raw = slot.get();
  colliders.push_back(std::move(slot));
  return raw;
}

// Leaving the world comes first, since it also detaches the slot from its body and marks a change
// everywhere, which makes cached contact lists naming this slot stale. Its trigger pairs are
// erased without an exit callback.
void PhysicsWorld::Impl::RemoveCollider(ColliderSlot* slot) {
  if (!slot) return;
  SetWanted(*slot, false);
  std::erase_if(triggerPairs, [&](const auto& entry) {
    return entry.first.first == slot->id || entry.first.second == slot->id;
  });
  std::erase_if(colliders, [&](const auto& c) { return c.get() == slot; });
}

// Refresh runs even if the value is the same, so a repeated call rebuilds the collider.
void PhysicsWorld::Impl::SetWanted(ColliderSlot& slot, bool wanted) {
  slot.wanted = wanted;
  Refresh(slot);
}

// The search stops at the nearest Rigidbody, even one whose slot_ is null. While RemoveBody runs,
// its colliders therefore become static instead of joining a body further up.
BodySlot* PhysicsWorld::Impl::FindBody(const ColliderSlot& slot) const {
  if (slot.isController) return nullptr;
  for (const Transform* t = &slot.collider->transform(); t; t = t->parent())
    if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>()) return rb->slot_;
  return nullptr;
}

// The centre offset is scaled first and then rotated: centre (0, 1, 0) at scale 2 lies 2 units
// along the object's up axis. Controllers ignore rotation and stay upright. On false, out holds a
// pose that must not be used.
bool PhysicsWorld::Impl::ColliderPose(const ColliderSlot& slot, btTransform& out) const {
  const Transform& t = slot.collider->transform();
  ColliderShape s = slot.collider->shape();
  Vector3 scale = AbsScale(t);
  Vector3 offset = Vector3::Scale(s.center, scale);
  Vector3 position = t.position();
  Quaternion rotation = slot.isController ? Quaternion::identity() : t.rotation();
  if (!slot.isController) offset = rotation * offset;
  out = btTransform(ToBt(rotation), ToBt(position + offset));
  return Finite(out);
}

bool PhysicsWorld::Impl::BodyPoseFromTransform(const BodySlot& body, btTransform& out) {
  const Transform& t = body.rb->transform();
  out = btTransform(ToBt(t.rotation()), ToBt(t.position()));
  return Finite(out);
}

// In the world Bullet's pose counts. Outside it the transform does, with the body's last pose as
// the fallback when the transform is not finite.
btTransform PhysicsWorld::Impl::BodyPose(const BodySlot& body) const {
  if (body.inWorld) return body.body->getWorldTransform();
  btTransform pose;
  if (!BodyPoseFromTransform(body, pose)) return body.body->getWorldTransform();
  return pose;
}

// The log is a ring: a new entry overwrites the one made kChangeLog revisions earlier.
void PhysicsWorld::Impl::NoteChange(const btVector3& lo, const btVector3& hi) {
  ++revision;
  changes[revision % kChangeLog] = {revision, lo, hi};
}

void PhysicsWorld::Impl::NoteChangeEverywhere() {
  const btScalar far = BT_LARGE_FLOAT;
  NoteChange(btVector3(-far, -far, -far), btVector3(far, far, far));
}

// Checks the entries after since: from 5 to revision 8 it tests 6, 7 and 8. If the span may have
// been overwritten in the ring, the answer is false, which costs a fresh test but never hides a
// change.
bool PhysicsWorld::Impl::UnchangedWithin(std::uint64_t since, const btVector3& lo,
                                         const btVector3& hi) const {
  if (since > revision || revision - since >= kChangeLog) return since == revision;
  for (std::uint64_t r = since + 1; r <= revision; ++r) {
    const Change& c = changes[r % kChangeLog];
    if (TestAabbAgainstAabb2(c.lo, c.hi, lo, hi)) return false;
  }
  return true;
}

void PhysicsWorld::Impl::PlaceProxy(ColliderSlot& slot, const btTransform& pose) {
  const btTransform old = slot.proxy->getWorldTransform();
  // Placed where it already is (a controller turned on the spot, a body that did not move),
  // nothing a query sees has changed. Bullet is still told, as before: its broadphase moves the
  // proxy between its trees on every update, and that order decides ties between equal hits.
  if (slot.inWorld && !(old == pose)) {
    // The logged box covers both the old and the new place, because a query near the spot just
    // left is affected too.
    btVector3 lo, hi, newLo, newHi;
    slot.shape->getAabb(old, lo, hi);
    slot.shape->getAabb(pose, newLo, newHi);
    lo.setMin(newLo);
    hi.setMax(newHi);
    NoteChange(lo, hi);
  }
  slot.proxy->setWorldTransform(pose);
  slot.proxy->setInterpolationWorldTransform(pose);
  if (slot.inWorld) world.updateSingleAabb(slot.proxy.get());
}

// A sleeping body does not notice that its support has moved or gone, so every dynamic body is
// woken instead of working out which ones rested on it.
void PhysicsWorld::Impl::WakeBodies() {
  for (auto& b : bodies)
    if (b->inWorld && !b->rb->isKinematic()) b->body->activate(true);
}

// Takes the collider out of the world and, if it is wanted and its pose is finite, puts it back
// with a new shape, group and body link. It is the one path for enabling, disabling, rescaling and
// re-parenting, so it must cope with any earlier state.
void PhysicsWorld::Impl::Refresh(ColliderSlot& slot) {
  NoteChangeEverywhere();
  BodySlot* oldBody = slot.body;
  if (slot.inWorld) {
    world.removeCollisionObject(slot.proxy.get());
    slot.inWorld = false;
    if (!oldBody) WakeBodies();
  }
  if (!slot.wanted) {
    if (oldBody) {
      std::erase(oldBody->attached, &slot);
      slot.body = nullptr;
      RebuildBody(*oldBody);
    }
    return;
  }

  BodySlot* newBody = FindBody(slot);
  const Transform& t = slot.collider->transform();
  // Recorded before the pose is checked, so a collider with a bad transform is tried again, and
  // warned about again, only once its transform changes.
  slot.scale = AbsScale(t);
  slot.version = t.version();
  btTransform pose;
  if (!ColliderPose(slot, pose)) {
    Warn("Physics: " + slot.collider->gameObject().name() +
         " has a NaN or infinite transform; its collider stays out of the world");
    if (oldBody) {
      std::erase(oldBody->attached, &slot);
      slot.body = nullptr;
      RebuildBody(*oldBody);
    }
    return;
  }

  // Controller wins over trigger, and trigger over attached. A trigger below a rigid body is still
  // linked to it and follows it, but RebuildBody leaves it out of the solid shape.
  bool trigger = !slot.isController && slot.collider->isTrigger();
  slot.group = slot.isController ? pd::kController
               : trigger         ? pd::kTrigger
               : newBody         ? pd::kAttached
                                 : pd::kStatic;
  slot.mask = MaskFor(slot.group);

  // The body's compound refers to the old shape: take the collider out of it before replacing it.
  if (oldBody) {
    std::erase(oldBody->attached, &slot);
    slot.body = nullptr;
    RebuildBody(*oldBody);
  }
  // The assignment frees the old shape while the proxy still points to it. That works only because
  // the proxy is out of the world and gets the new shape on the next line.
  slot.shape = BuildShape(slot.collider->shape(), slot.scale);
  slot.proxy->setCollisionShape(slot.shape.get());
  int flags = slot.isController ? btCollisionObject::CF_KINEMATIC_OBJECT
                                : btCollisionObject::CF_STATIC_OBJECT;
  if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  slot.proxy->setCollisionFlags(flags);
  // Only the controller moves by itself; the other proxies are placed explicitly, so Bullet need
  // not refresh their bounds every step.
  slot.proxy->forceActivationState(slot.isController ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  PlaceProxy(slot, pose);
  world.addCollisionObject(slot.proxy.get(), slot.group, slot.mask);
  slot.inWorld = true;

  if (newBody) {
    slot.body = newBody;
    newBody->attached.push_back(&slot);
    // Sorting by id makes the order of the compound's children independent of the order in which
    // colliders were attached.
    std::sort(newBody->attached.begin(), newBody->attached.end(),
              [](const ColliderSlot* a, const ColliderSlot* b) { return a->id < b->id; });
    // Both poses from transforms: the relative pose holds even if the body has not synced yet.
    btTransform bodyPose;
    // With the body at (1, 0, 0) and the collider at (1, 2, 0), both unrotated, this is (0, 2, 0).
    // Multiplying the body's pose by it gives the collider's pose back.
    slot.relative = BodyPoseFromTransform(*newBody, bodyPose) ? bodyPose.inverse() * pose
                                                              : btTransform::getIdentity();
    RebuildBody(*newBody);
  } else {
    WakeBodies();
  }
}

// The body starts with an empty compound and outside the world. RebuildBody fills in shape,
// inertia and flags once there is something to attach.
BodySlot* PhysicsWorld::Impl::AddBody(Rigidbody& rb) {
  auto slot = std::make_unique<BodySlot>();
  slot->rb = &rb;
  slot->id = nextId++;
  slot->compound = std::make_unique<btCompoundShape>();
  slot->motion = std::make_unique<btDefaultMotionState>();
  btRigidBody::btRigidBodyConstructionInfo info(rb.mass(), slot->motion.get(), slot->compound.get(),
                                                btVector3(0, 0, 0));
  slot->body = std::make_unique<btRigidBody>(info);
  // Without this flag Bullet would overwrite the body's own gravity with the world's on insertion,
  // and useGravity could not be turned off per body.
  slot->body->setFlags(slot->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  slot->body->setSleepingThresholds(0.1f, 0.1f);
  BodySlot* raw = slot.get();
  bodies.push_back(std::move(slot));
  return raw;
}

void PhysicsWorld::Impl::RemoveBody(BodySlot* slot) {
  if (!slot) return;
  if (slot->inWorld) {
    world.removeRigidBody(slot->body.get());
    slot->inWorld = false;
  }
  // Works on a copy, as the slot's own list is cleared before the colliders are refreshed.
  std::vector<ColliderSlot*> attached = slot->attached;
  slot->attached.clear();
  for (ColliderSlot* c : attached) c->body = nullptr;
  // Remove first, so the colliders do not find this body again.
  std::unique_ptr<BodySlot> owned;
  for (auto& b : bodies)
    if (b.get() == slot) owned = std::move(b);
  std::erase_if(bodies, [](const auto& b) { return !b; });
  // Must happen before the refresh below, since FindBody reads slot_. The body itself stays alive
  // in owned until the function returns.
  owned->rb->slot_ = nullptr;
  for (ColliderSlot* c : attached) Refresh(*c);
}

void PhysicsWorld::Impl::ReattachSubtree(GameObject& root) {
  for (Collider* c : root.GetComponentsInChildren<Collider>(true))
    if (c->slot_ && c->slot_->wanted && FindBody(*c->slot_) != c->slot_->body) Refresh(*c->slot_);
}

// Rebuilds the shape from the attached colliders and inserts the body afresh. A dynamic body's
// velocities are saved from Bullet before removal and set again afterwards, so adding or removing
// a collider does not stop it; resetVelocity clears them instead.
void PhysicsWorld::Impl::RebuildBody(BodySlot& b, bool resetVelocity) {
  Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  if (b.inWorld) {
    if (!resetVelocity && !rb.isKinematic()) {
      rb.velocity_ = FromBt(body.getLinearVelocity());
      rb.angularVelocity_ = FromBt(body.getAngularVelocity());
    }
    world.removeRigidBody(&body);
    b.inWorld = false;
  }
  if (resetVelocity) rb.velocity_ = rb.angularVelocity_ = Vector3::zero();

  auto compound = std::make_unique<btCompoundShape>();
  for (ColliderSlot* c : b.attached)
    if (c->inWorld && c->group == pd::kAttached)
      compound->addChildShape(c->relative, c->shape.get());
  // A single centred collider is used as it is: Bullet's continuous collision only works for
  // convex body shapes, not compounds.
  btCollisionShape* shape = compound.get();
  // The child shape belongs to its collider slot, not to the compound. The compound is kept even
  // when unused, because its child count is read below.
  if (compound->getNumChildShapes() == 1 &&
      NearlyEqual(compound->getChildTransform(0), btTransform::getIdentity()))
    shape = compound->getChildShape(0);
  body.setCollisionShape(shape);
  b.compound = std::move(compound);

  btTransform pose;
  bool poseOk = BodyPoseFromTransform(b, pose);
  b.version = rb.transform().version();
  // A body without solid colliders is not simulated. Its triggers must still follow its transform,
  // so their proxies are placed before returning.
  if (!poseOk || b.compound->getNumChildShapes() == 0 || !rb.gameObject().activeInHierarchy() ||
      rb.gameObject().destroyRequested()) {
    if (poseOk) UpdateAttachedProxies(b);
    return;
  }

  body.setWorldTransform(pose);
  body.setInterpolationWorldTransform(pose);
  b.motion->setWorldTransform(pose);
  if (rb.isKinematic()) {
    body.setMassProps(0, btVector3(0, 0, 0));
    // The static flag is cleared after setMassProps because a mass of zero makes Bullet set it.
    body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                           btCollisionObject::CF_KINEMATIC_OBJECT);
    body.forceActivationState(DISABLE_DEACTIVATION);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    btVector3 inertia(0, 0, 0);
    shape->calculateLocalInertia(rb.mass(), inertia);
    body.setCollisionFlags(body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                        btCollisionObject::CF_STATIC_OBJECT));
    body.setMassProps(rb.mass(), inertia);
    body.updateInertiaTensor();
    body.forceActivationState(ACTIVE_TAG);
    body.setDeactivationTime(0);
    body.setLinearVelocity(ToBt(rb.velocity_));
    body.setAngularVelocity(ToBt(rb.angularVelocity_));
    // Continuous collision for fast, small bodies (a thrown tool must not pass through the floor).
    btVector3 lo, hi;
    shape->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 extent = hi - lo;
    btScalar smallest = std::min({extent.x(), extent.y(), extent.z()});
    // With a smallest extent of 0.2, continuous collision starts once the body moves more than 0.1
    // in a step, and sweeps a sphere of radius 0.08.
    body.setCcdMotionThreshold(smallest * 0.5f);
    body.setCcdSweptSphereRadius(smallest * 0.4f);
  }
  // Bullet multiplies velocity by (1 - damping) to the power dt, so this conversion gives a decay
  // of exp(-drag * dt). A drag of 1 becomes a damping of about 0.632, leaving about 37% of the
  // speed after one second.
  body.setDamping(1 - std::exp(-rb.drag()), 1 - std::exp(-rb.angularDrag()));
  body.setAngularFactor(rb.freezeRotation() ? btVector3(0, 0, 0) : btVector3(1, 1, 1));
  world.addRigidBody(&body, pd::kBody, pd::kStatic | pd::kController | pd::kBody);
  body.setGravity(rb.useGravity() ? ToBt(owner.gravity()) : btVector3(0, 0, 0));
  b.inWorld = true;
  UpdateAttachedProxies(b);
}

void PhysicsWorld::Impl::UpdateAttachedProxies(BodySlot& b) {
  btTransform bodyPose = BodyPose(b);
  for (ColliderSlot* c : b.attached)
    if (c->inWorld) PlaceProxy(*c, bodyPose * c->relative);
}

// ---------------------------------------------------------------- sync and step

void PhysicsWorld::Impl::Sync() {
  bool staticMoved = false;
  for (auto& bp : bodies) {
    BodySlot& b = *bp;
    const Transform& t = b.rb->transform();
    if (t.version() == b.version) continue;
    b.version = t.version();
    btTransform pose;
    if (!BodyPoseFromTransform(b, pose)) {
      Warn("Physics: " + b.rb->gameObject().name() +
           " has a NaN or infinite transform; its rigid body keeps its last pose");
      continue;
    }
    // Kept out of the world by a bad transform earlier: it may join now.
    if (!b.inWorld && std::any_of(b.attached.begin(), b.attached.end(), [](const ColliderSlot* c) {
          return c->inWorld && c->group == pd::kAttached;
        })) {
      RebuildBody(b);
      continue;
    }
    // A kinematic body can carry others, so its movement wakes sleepers just as that of a static
    // collider does.
    if (b.inWorld && b.rb->isKinematic()) staticMoved = true;
    if (b.inWorld) {
      b.motion->setWorldTransform(pose);
      b.body->setWorldTransform(pose);
      // A dynamic body is teleported, so both poses are set. A kinematic body keeps its old
      // interpolation pose, because Bullet derives its velocity from the difference and uses it to
      // push what it touches.
      if (!b.rb->isKinematic()) {
        b.body->setInterpolationWorldTransform(pose);
        b.body->activate(true);
      }
      world.updateSingleAabb(b.body.get());
    }
    UpdateAttachedProxies(b);
  }

  std::vector<BodySlot*> rebuild;
  // Refresh rebuilds bodies and re-inserts proxies but never adds or removes slots.
  for (std::size_t i = 0; i < colliders.size(); ++i) {
    ColliderSlot* s = colliders[i].get();
    if (!s->wanted) continue;
    const Transform& t = s->collider->transform();
    if (t.version() == s->version) continue;
    s->version = t.version();
    // Out of the world while its transform was bad, or rescaled, or re-parented to another body.
    if (!s->inWorld || AbsScale(t) != s->scale || FindBody(*s) != s->body) {
      Refresh(*s);
      continue;
    }
    btTransform pose;
    if (!ColliderPose(*s, pose)) {
      Warn("Physics: " + s->collider->gameObject().name() +
           " has a NaN or infinite transform; its collider keeps its last pose");
      continue;
    }
    // When only the body moved, its colliders moved along and the relative pose is unchanged, so
    // nothing is rebuilt. A trigger that shifted only needs its proxy placed; a solid collider
    // changes the body's shape.
    if (s->body) {
      btTransform bodyPose;
      if (!BodyPoseFromTransform(*s->body, bodyPose)) continue;
      btTransform rel = bodyPose.inverse() * pose;
      if (!NearlyEqual(rel, s->relative)) {
        s->relative = rel;
        if (s->group != pd::kAttached)
          UpdateAttachedProxies(*s->body);
        else if (std::find(rebuild.begin(), rebuild.end(), s->body) == rebuild.end())
          rebuild.push_back(s->body);
      }
    } else {
      PlaceProxy(*s, pose);
      if (s->group == pd::kStatic) staticMoved = true;
    }
  }
  // Deferred until all colliders are done, so a body with several shifted colliders is rebuilt
  // once and with all the new poses.
  for (BodySlot* b : rebuild) RebuildBody(*b);
  if (staticMoved) WakeBodies();
}

void PhysicsWorld::Impl::Step(float dt) {
  for (auto& bp : bodies) {
    BodySlot& b = *bp;
    if (!b.inWorld || b.rb->isKinematic()) {
      // Forces added to a kinematic body or one outside the world are dropped, not saved for
      // later.
      b.pendingForce = b.pendingTorque = Vector3::zero();
      continue;
    }
    if (b.pendingForce != Vector3::zero() || b.pendingTorque != Vector3::zero()) {
      b.body->activate(true);
      b.body->applyCentralForce(ToBt(b.pendingForce));
      b.body->applyTorque(ToBt(b.pendingTorque));
      b.pendingForce = b.pendingTorque = Vector3::zero();
    }
  }
  // Zero substeps makes Bullet advance by exactly dt in a single step, without its own accumulator
  // or interpolation.
  world.stepSimulation(dt, 0);
  TidyRestingTree();
  WriteBack();
}

void PhysicsWorld::Impl::TidyRestingTree() {
  // Bullet inserts each proxy that comes to rest into its resting tree one at a time; a tree grown
  // that way (a whole scene built, parts put down) is deep and its boxes overlap, and every ray,
  // sweep and particle walks it. Bullet's own top-down rebuild keeps the same leaves.
  btDbvt& resting = broadphase.m_sets[1];
  // Counts net growth per step; a leaf that replaces one that left in the same step is not seen.
  restingInserts += std::max(resting.m_leaves - restingLeaves, 0);
  restingLeaves = resting.m_leaves;
  // Bullet's incremental pass over the resting tree re-inserts its leaves one at a time, which
  // undoes a rebuild; the rebuild takes its place.
  broadphase.m_fixedleft = 0;
  // With 100 leaves the minimum of 32 decides; with 200 leaves it takes 50 new ones.
  if (restingInserts < std::max(kRestingRebuildMin, resting.m_leaves / 4)) return;
  resting.optimizeTopDown();
  restingInserts = 0;
}

void PhysicsWorld::Impl::WriteBack() {
  for (auto& bp : bodies) {
    BodySlot& b = *bp;
    // Sleeping bodies have not moved, and writing their transforms would only raise version
    // numbers for nothing.
    if (!b.inWorld || b.rb->isKinematic() || !b.body->isActive()) continue;
    const btTransform& pose = b.body->getWorldTransform();
    if (!Finite(pose)) {
      Warn("Physics: the simulation of " + b.rb->gameObject().name() + " diverged; it is reset");
      btTransform back;
      // The transform still holds the last pose written or set, so the body restarts from there at
      // rest.
      if (BodyPoseFromTransform(b, back)) {
        b.body->setWorldTransform(back);
        b.body->setInterpolationWorldTransform(back);
      }
      b.body->setLinearVelocity(btVector3(0, 0, 0));
      b.body->setAngularVelocity(btVector3(0, 0, 0));
      continue;
    }
    Transform& t = b.rb->transform();
    t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
    // Setting the transform changes its version. Recording the new versions here, for the
    // colliders as well, keeps the next Sync from taking the simulation's own movement for a
    // teleport.
    b.version = t.version();
    for (ColliderSlot* c : b.attached) c->version = c->collider->transform().version();
    UpdateAttachedProxies(b);
  }
}

// Collects the pairs touching now and compares them with the stored set: pairs only in the old set
// exit, pairs only in the new one enter. A pair in both gets no callback.
void PhysicsWorld::Impl::UpdateTriggers() {
  std::map<std::pair<std::uint64_t, std::uint64_t>, TriggerPair> current;
  pd::QueryFilter filter;
  filter.triggers = true;
  for (auto& sp : colliders) {
    ColliderSlot& s = *sp;
    if (!s.inWorld || s.group != pd::kTrigger) continue;
    // The contacts are tested again only when something changed within the trigger's reach (a
    // margin beyond its box for the contact test's tolerance); removing or re-shaping any
    // collider counts as a change everywhere, so the kept list never names a collider gone.
    btVector3 lo, hi;
    s.shape->getAabb(s.proxy->getWorldTransform(), lo, hi);
    const btVector3 margin(0.1f, 0.1f, 0.1f);
    if (!s.contactsKnown || !UnchangedWithin(s.contactsRevision, lo - margin, hi + margin)) {
      s.contacts.clear();
      filter.ignore = &s;
      Contacts(*s.proxy, filter, 0,
               [&](ColliderSlot& other, float, const btVector3&) { s.contacts.push_back(&other); });
      s.contactsKnown = true;
      s.contactsRevision = revision;
    }
    for (ColliderSlot* other : s.contacts) {
      // As in the usual engines: a pair needs a rigid body or a character controller.
      if (!s.body && !other->body && !other->isController) continue;
      // The smaller id comes first, so two triggers that find each other share one key and are
      // reported once.
      auto key = std::minmax(s.id, other->id);
      if (current.contains(key)) continue;
      current.emplace(key, TriggerPair{Ref<Collider>(s.collider), Ref<Collider>(other->collider)});
    }
  }
  std::vector<TriggerPair> exits, enters;
  for (auto& [key, pair] : triggerPairs)
    if (!current.contains(key)) exits.push_back(pair);
  for (auto& [key, pair] : current)
    if (!triggerPairs.contains(key)) enters.push_back(pair);
  // Stored before any callback runs, because a callback may remove a collider, which erases from
  // triggerPairs. The loops below use their own copies.
  triggerPairs = std::move(current);

  for (auto& p : exits) {
    Collider* a = p.a.get();
    Collider* b = p.b.get();
    // A pair with a destroyed collider is skipped entirely, so the surviving side gets no exit
    // call either.
    if (!a || !b) continue;
    SendTriggerFor(*a, *b, false);
    // Checked again because the first callback may have destroyed either collider.
    if (p.a && p.b) SendTriggerFor(*b, *a, false);
  }
  for (auto& p : enters) {
    Collider* a = p.a.get();
    Collider* b = p.b.get();
    if (!a || !b) continue;
    SendTriggerFor(*a, *b, true);
    if (p.a && p.b) SendTriggerFor(*b, *a, true);
  }
}

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld(Engine& engine)
    : Subsystem(engine), impl_(std::make_unique<Impl>(*this)) {}

// Defined here because unique_ptr needs the complete Impl type to delete it.
PhysicsWorld::~PhysicsWorld() = default;

// The result is always false, so a check can warn and fail in one return statement.
bool PhysicsWorld::Refuse(const char* what) const {
  engine().log().Warning(std::string("Physics: refused a NaN or infinite ") + what);
  return false;
}

// Bodies ignore the world's gravity, so each gets the new value by hand and is woken to react to
// it. Bodies outside the world pick it up in RebuildBody, and a refused value leaves the old
// gravity in force.
void PhysicsWorld::setGravity(const Vector3& g) {
  if (!CheckFinite(g, "gravity")) return;
  gravity_ = g;
  impl_->world.setGravity(ToBt(g));
  for (auto& b : impl_->bodies)
    if (b->inWorld && b->rb->useGravity()) {
      b->body->setGravity(ToBt(g));
      b->body->activate(true);
    }
}

void PhysicsWorld::SyncTransforms() {
  const Time& t = engine().time();
  syncedFrame_ = t.frameCount;
  syncedFixedTime_ = t.fixedTime;
  syncedInFixedStep_ = t.inFixedStep;
  impl_->Sync();
}

// Syncs at most once for each combination of frame, fixed time and fixed-step state. A transform
// moved after that sync is not seen until one of them changes or SyncTransforms is called
// directly.
void PhysicsWorld::SyncIfStale() {
  const Time& t = engine().time();
  if (t.frameCount != syncedFrame_ || t.fixedTime != syncedFixedTime_ ||
      t.inFixedStep != syncedInFixedStep_)
    SyncTransforms();
}

// Counts only colliders present in the world, so disabled ones and those kept out by a bad
// transform are left out.
int PhysicsWorld::colliderCount() const {
  return static_cast<int>(std::count_if(impl_->colliders.begin(), impl_->colliders.end(),
                                        [](const auto& c) { return c->inWorld; }));
}

// The order matters: transforms changed since the last sync must be in before the simulation, and
// triggers are tested after it so that they see the new poses.
void PhysicsWorld::FixedStep(float dt) {
  SyncTransforms();
  impl_->Step(dt);
  impl_->UpdateTriggers();
}

// Syncs without looking at the stamp, so changes made since an earlier sync in the same frame are
// picked up too.
void PhysicsWorld::ProcessInput() {
  SyncTransforms();
}

}  // namespace engine
