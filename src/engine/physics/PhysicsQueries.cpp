#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <LinearMath/btTransformUtil.h>

#include "engine/core/Engine.h"
#include "engine/physics/BroadphaseWalk.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using physics_detail::ColliderSlot;
using physics_detail::FromBt;
using physics_detail::QueryFilter;
using physics_detail::SlotOf;
using physics_detail::SweepResult;
using physics_detail::ToBt;
namespace pd = physics_detail;

namespace {

// A batch of rays shares one box query of the broadphase when it has at least this many rays and
// the query finds at most this many leaves.
constexpr std::size_t kSharedLeavesMinRays = 8;
constexpr std::size_t kSharedLeavesMax = 16;

int QueryMask(const QueryFilter& filter) {
  return pd::kStatic | pd::kAttached | pd::kController | (filter.triggers ? pd::kTrigger : 0);
}

bool Passes(const QueryFilter& filter, const btBroadphaseProxy* proxy) {
  const ColliderSlot* slot = SlotOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  return slot && slot != filter.ignore && pd::LayerAllowed(*slot, filter.layerMask);
}

struct RayCallback : btCollisionWorld::RayResultCallback {
  RayCallback(const QueryFilter& f, const btVector3& from, const btVector3& to)
      : filter(f), rayFrom(from), rayTo(to) {
    m_collisionFilterGroup = pd::kQuery;
    m_collisionFilterMask = QueryMask(f);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    ColliderSlot* slot = SlotOf(r.m_collisionObject);
    // A ray does not see the collider it starts in (the player's view from inside its capsule).
    if (!slot || pd::ShapeContains(*slot, rayFrom)) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    btVector3 n = normalInWorld
                      ? r.m_hitNormalLocal
                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.length2() > 0) n.normalize();
    btVector3 point;
    point.setInterpolate3(rayFrom, rayTo, r.m_hitFraction);
    best = SweepResult{slot, static_cast<float>(r.m_hitFraction), FromBt(point), FromBt(n)};
    return r.m_hitFraction;
  }
  const QueryFilter& filter;
  btVector3 rayFrom, rayTo;
  SweepResult best;
};

// Where the ray from `o` along the unit `d` enters the sphere (c, r): false when it misses or
// leaves it behind. A start on the surface (or within the tolerance of "inside") enters at 0.
// The root is taken from the ray's closest approach to the centre, which keeps its precision
// far from the sphere and at grazing angles (no difference of two large squares).
bool EnterSphere(const btVector3& o, const btVector3& d, const btVector3& c, btScalar r,
                 btScalar& t) {
  const btVector3 m = o - c;
  const btScalar r2 = r * r;
  if (m.length2() <= r2) {
    t = 0;
    return true;
  }
  const btScalar b = m.dot(d);
  if (b > 0) return false;
  const btScalar h2 = (m - d * b).length2();
  if (h2 > r2) return false;
  t = -b - std::sqrt(r2 - h2);
  return true;
}

// The same for the capsule round the segment p0..p1 with radius r: the side's entry where it
// lies between the ends, else the nearer entry into the end spheres. The side is the circle of
// radius r in the plane across the axis, met by the ray's projection on that plane.
bool EnterCapsule(const btVector3& o, const btVector3& d, const btVector3& p0, const btVector3& p1,
                  btScalar r, btScalar& t) {
  const btVector3 axis = p1 - p0;
  const btScalar axisLength = axis.length();
  btScalar best = BT_LARGE_FLOAT;
  bool hit = false;
  if (axisLength > btScalar(1e-6)) {
    const btVector3 u = axis / axisLength;
    const btVector3 m = o - p0;
    const btVector3 mAcross = m - u * m.dot(u);
    const btVector3 dAcross = d - u * d.dot(u);
    const btScalar a = dAcross.length2();
    const btScalar r2 = r * r;
    if (a > btScalar(1e-12) && mAcross.length2() > r2) {
      const btScalar closest = -mAcross.dot(dAcross) / a;
      const btScalar h2 = (mAcross + dAcross * closest).length2();
      if (closest >= 0 && h2 <= r2) {
        const btScalar side = closest - std::sqrt((r2 - h2) / a);
        const btScalar along = (m + d * side).dot(u);
        if (side >= 0 && along >= 0 && along <= axisLength) {
          best = side;
          hit = true;
        }
      }
    }
  }
  btScalar end = 0;
  if (EnterSphere(o, d, p0, r, end) && end < best) best = end, hit = true;
  if (EnterSphere(o, d, p1, r, end) && end < best) best = end, hit = true;
  t = best;
  return hit;
}

// Tests one broadphase leaf against the ray: boxes - most of a workshop - exactly in box space
// with Bullet's ray/box routine, spheres and capsules by their own equations, anything else with
// Bullet's ray/convex test.
struct RayLeaf {
  RayLeaf(const QueryFilter& f, const btVector3& from, const btVector3& to)
      : narrow(f, from, to), rayFrom(from), rayTo(to) {
    fromTrans.setIdentity();
    fromTrans.setOrigin(from);
    toTrans.setIdentity();
    toTrans.setOrigin(to);
    length = (to - from).length();
    dir = length > 0 ? (to - from) / length : btVector3(0, 0, 0);
  }
  // A sphere's or an upright capsule's entry; false for other shapes.
  bool Round(const btCollisionObject& object, const btCollisionShape& shape, int type) {
    const btTransform& pose = object.getWorldTransform();
    btScalar t = 0;
    btVector3 centre = pose.getOrigin();
    if (type == SPHERE_SHAPE_PROXYTYPE) {
      const btScalar r = static_cast<const btSphereShape&>(shape).getRadius();
      if (!EnterSphere(rayFrom, dir, centre, r, t)) return true;
    } else {
      const auto& capsule = static_cast<const btCapsuleShape&>(shape);
      const btVector3 up = pose.getBasis().getColumn(1) * capsule.getHalfHeight();
      if (!EnterCapsule(rayFrom, dir, centre - up, centre + up, capsule.getRadius(), t))
        return true;
      // The normal points away from the nearest point of the axis.
      const btVector3 p = rayFrom + dir * t;
      const btVector3 axis = 2 * up;
      const btScalar along =
          std::clamp((p - (centre - up)).dot(axis) / axis.length2(), btScalar(0), btScalar(1));
      centre = centre - up + axis * along;
    }
    const btScalar param = t / length;
    if (param > 1 || param >= narrow.m_closestHitFraction) return true;
    ColliderSlot* slot = SlotOf(&object);
    if (pd::ShapeContains(*slot, rayFrom)) return true;
    btVector3 point;
    point.setInterpolate3(rayFrom, rayTo, param);
    btVector3 n = rayFrom + dir * t - centre;
    if (n.length2() > 0) n.normalize();
    narrow.m_closestHitFraction = param;
    narrow.m_collisionObject = &object;
    narrow.best = SweepResult{slot, static_cast<float>(param), FromBt(point), FromBt(n)};
    return true;
  }
  void Test(const btBroadphaseProxy* proxy) {
    if (!narrow.needsCollision(const_cast<btBroadphaseProxy*>(proxy))) return;
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    const btCollisionShape* shape = object->getCollisionShape();
    const int type = shape->getShapeType();
    if (length > 0 && (type == SPHERE_SHAPE_PROXYTYPE ||
                       (type == CAPSULE_SHAPE_PROXYTYPE &&
                        static_cast<const btCapsuleShape*>(shape)->getUpAxis() == 1))) {
      if (Passes(narrow.filter, proxy)) Round(*object, *shape, type);
      return;
    }
    if (type != BOX_SHAPE_PROXYTYPE) {
      // Filtered first: Bullet's convex test costs more than reading the collider's object. The
      // start-inside rule is applied to its hits in addSingleResult.
      if (!Passes(narrow.filter, proxy)) return;
      btCollisionWorld::rayTestSingle(fromTrans, toTrans, object, shape,
                                      object->getWorldTransform(), narrow);
      return;
    }
    const btTransform& pose = object->getWorldTransform();
    // The box with its margin (getHalfExtentsWithMargin, asking for the margin once).
    const btScalar margin = shape->getMargin();
    const btVector3 half = static_cast<const btBoxShape*>(shape)->getImplicitShapeDimensions() +
                           btVector3(margin, margin, margin);
    btScalar param = narrow.m_closestHitFraction;
    btVector3 n;
    if (!btRayAabb(pose.invXform(rayFrom), pose.invXform(rayTo), -half, half, param, n) ||
        param >= narrow.m_closestHitFraction)
      return;
    // The box test is cheap: the filter, which reads the collider's object, only for a hit.
    ColliderSlot* slot = SlotOf(object);
    if (!Passes(narrow.filter, proxy) || pd::ShapeContains(*slot, rayFrom)) return;
    narrow.m_closestHitFraction = param;
    narrow.m_collisionObject = object;
    btVector3 point;
    point.setInterpolate3(rayFrom, rayTo, param);
    // btRayAabb reports the face normal pointing into the box.
    narrow.best =
        SweepResult{slot, static_cast<float>(param), FromBt(point), FromBt(pose.getBasis() * -n)};
  }
  RayCallback narrow;
  btVector3 rayFrom, rayTo;
  btVector3 dir;
  btScalar length = 0;
  btTransform fromTrans, toTrans;
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  SweepCallback(const QueryFilter& f, const btVector3& direction,
                const std::vector<const ColliderSlot*>& skip)
      : filter(f), dir(direction), exclude(skip) {
    m_collisionFilterGroup = pd::kQuery;
    m_collisionFilterMask = QueryMask(f);
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ConvexResultCallback::needsCollision(proxy) || !Passes(filter, proxy)) return false;
    const ColliderSlot* slot = SlotOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return std::find(exclude.begin(), exclude.end(), slot) == exclude.end();
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    ColliderSlot* slot = SlotOf(r.m_hitCollisionObject);
    if (!slot) return m_closestHitFraction;
    btVector3 n = normalInWorld
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.length2() > 0) n.normalize();
    if (filter.onlyOpposing && n.dot(dir) > -1e-4f) return m_closestHitFraction;
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    best = SweepResult{slot, static_cast<float>(r.m_hitFraction), FromBt(r.m_hitPointLocal),
                       FromBt(n)};
    hit = true;
    return r.m_hitFraction;
  }
  const QueryFilter& filter;
  btVector3 dir;
  const std::vector<const ColliderSlot*>& exclude;
  SweepResult best;
  bool hit = false;
};

struct ContactCallback : btCollisionWorld::ContactResultCallback {
  using Fn = std::function<void(ColliderSlot&, float, const btVector3&)>;
  ContactCallback(const btCollisionObject& p, const QueryFilter& f, float maxDistance,
                  const Fn& callback)
      : probe(&p), filter(f), fn(callback) {
    m_collisionFilterGroup = pd::kQuery;
    m_collisionFilterMask = QueryMask(f);
    m_closestDistanceThreshold = maxDistance;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return ContactResultCallback::needsCollision(proxy) && Passes(filter, proxy);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    bool probeIsA = w0->getCollisionObject() == probe;
    const btCollisionObject* other = probeIsA ? w1->getCollisionObject() : w0->getCollisionObject();
    ColliderSlot* slot = SlotOf(other);
    if (!slot || other == probe) return 0;
    // m_normalWorldOnB points from B towards A; turn it to point from the other towards the probe.
    btVector3 n = probeIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    fn(*slot, static_cast<float>(cp.getDistance()), n);
    return 0;
  }
  const btCollisionObject* probe;
  const QueryFilter& filter;
  const Fn& fn;
};

// Bullet's convexSweepTest over the nearest-first walk: the leaves it would visit, each swept by
// Bullet's own objectQuerySingle, but no subtree that starts beyond the closest hit so far.
void SweepLeaves(PhysicsWorld::Impl& impl, const btConvexShape& shape, const btTransform& from,
                 const btTransform& to, SweepCallback& cb) {
  // The shape's box about its origin over the sweep's turn, as convexSweepTest computes it.
  btVector3 linVel, angVel;
  btTransformUtil::calculateVelocity(from, to, 1, linVel, angVel);
  btVector3 shapeMin, shapeMax;
  shape.calculateTemporalAabb(btTransform(from.getRotation()), btVector3(0, 0, 0), angVel, 1,
                              shapeMin, shapeMax);
  const btVector3 delta = to.getOrigin() - from.getOrigin();
  const bool still = delta.fuzzyZero();
  const btScalar length = still ? 0 : delta.length();
  btScalar reach = length;
  pd::SegmentWalk walk(from.getOrigin(), still ? btVector3(0, 0, 0) : delta / length, shapeMin,
                       shapeMax);
  walk.Run(impl.broadphase, reach, impl.walkStack, [&](const btBroadphaseProxy* proxy, btScalar) {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (cb.needsCollision(object->getBroadphaseHandle()))
      btCollisionWorld::objectQuerySingle(&shape, from, to, object, object->getCollisionShape(),
                                          object->getWorldTransform(), cb, 0);
    reach = std::min(reach, cb.m_closestHitFraction * length);
    return cb.m_closestHitFraction > 0;
  });
}

// The closest hit along one ray. Nearest subtrees first, and none that starts beyond the closest
// hit so far: Bullet's own walk keeps the full length and visits everything under the ray. With
// `leaves` (the broadphase leaves near a batch of rays, found beforehand) only those are tested.
bool ClosestHit(PhysicsWorld::Impl& impl, const btVector3& from, const btVector3& dir,
                btScalar length, const QueryFilter& filter,
                const std::vector<const btDbvtNode*>* leaves, SweepResult& out) {
  const btVector3 zero(0, 0, 0);
  RayLeaf leaf(filter, from, from + dir * length);
  btScalar reach = length;
  pd::SegmentWalk walk(from, dir, zero, zero);
  auto test = [&](const btBroadphaseProxy* proxy, btScalar) {
    leaf.Test(proxy);
    reach = leaf.narrow.m_closestHitFraction * length;
    return leaf.narrow.m_closestHitFraction > 0;
  };
  if (leaves) {
    for (const btDbvtNode* node : *leaves)
      if (walk.Enter(node->volume, reach) <= reach &&
          !test(static_cast<const btBroadphaseProxy*>(node->data), 0))
        break;
  } else {
    walk.Run(impl.broadphase, reach, impl.walkStack, test);
  }
  if (!leaf.narrow.hasHit()) return false;
  out = leaf.narrow.best;
  return true;
}

}  // namespace

bool PhysicsWorld::Impl::Ray(const btVector3& from, const btVector3& dir, btScalar length,
                             const QueryFilter& filter, SweepResult& out) {
  return ClosestHit(*this, from, dir, length, filter, nullptr, out);
}

void PhysicsWorld::Impl::Rays(const QueryFilter& filter) {
  // The segments of a spray lie close together: one box query of Bullet's trees finds the few
  // leaves near all of them, and each segment is tested against those leaves' boxes only. Spread
  // out, with many leaves near them, they walk the trees one by one.
  nearLeaves.clear();
  btVector3 lo = batchRays.front().from, hi = lo;
  if (batchRays.size() >= kSharedLeavesMinRays) {
    for (const pd::BatchRay& r : batchRays) {
      lo.setMin(r.from);
      lo.setMin(r.to);
      hi.setMax(r.from);
      hi.setMax(r.to);
    }
    struct Collect : btDbvt::ICollide {
      explicit Collect(std::vector<const btDbvtNode*>& leaves) : out(leaves) {}
      void Process(const btDbvtNode* leaf) override { out.push_back(leaf); }
      std::vector<const btDbvtNode*>& out;
    } collect(nearLeaves);
    const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    for (const btDbvt& set : broadphase.m_sets)
      set.collideTVNoStackAlloc(set.m_root, box, nodeStack, collect);
  }
  const bool shared =
      batchRays.size() >= kSharedLeavesMinRays && nearLeaves.size() <= kSharedLeavesMax;
  if (!shared) {
    for (pd::BatchRay& r : batchRays)
      r.hit = ClosestHit(*this, r.from, r.dir, r.length, filter, nullptr, r.best);
    return;
  }
  // Most segments of a spray are in flight, clear of every box near the batch: a segment whose
  // own box meets none of theirs cannot enter one, and skips the ray test altogether. The boxes
  // are grown a little (by a share of the largest coordinate in the batch) so that rounding in
  // the ray test can never make it enter a box this test missed.
  btVector3 far = lo.absolute();
  far.setMax(hi.absolute());
  const btScalar grow = btScalar(1e-4) + btScalar(1e-5) * std::max({far.x(), far.y(), far.z()});
  const btVector3 margin(grow, grow, grow);
  nearBoxes.clear();
  for (const btDbvtNode* n : nearLeaves)
    nearBoxes.push_back(btDbvtVolume::FromMM(n->volume.Mins() - margin, n->volume.Maxs() + margin));
  for (pd::BatchRay& r : batchRays) {
    btVector3 rayLo = r.from, rayHi = r.from;
    rayLo.setMin(r.to);
    rayHi.setMax(r.to);
    const btDbvtVolume box = btDbvtVolume::FromMM(rayLo, rayHi);
    const bool near = std::any_of(nearBoxes.begin(), nearBoxes.end(),
                                  [&](const btDbvtVolume& v) { return Intersect(v, box); });
    r.hit = near && ClosestHit(*this, r.from, r.dir, r.length, filter, &nearLeaves, r.best);
  }
}

bool PhysicsWorld::Impl::Sweep(const btConvexShape& shape, const btTransform& from,
                               const btTransform& to, const QueryFilter& filter, SweepResult& out) {
  static const std::vector<const ColliderSlot*> kNone;
  btVector3 dir = to.getOrigin() - from.getOrigin();
  if (dir.length2() > 0) dir.normalize();
  SweepCallback cb(filter, dir, kNone);
  SweepLeaves(*this, shape, from, to, cb);
  if (!cb.hit) return false;
  out = cb.best;
  return true;
}

void PhysicsWorld::Impl::Contacts(
    btCollisionObject& probe, const QueryFilter& filter, float maxDistance,
    const std::function<void(ColliderSlot&, float, const btVector3&)>& fn) {
  ContactCallback cb(probe, filter, maxDistance, fn);
  world.contactTest(&probe, cb);
}

namespace {

// How far `centre` lies from the core of the object's shape (the shape less its margin: a box's
// inner box, a sphere's centre, a capsule's axis) and that margin. False for other shapes.
bool CoreDistance(const btCollisionObject& object, const btVector3& centre, btScalar& distance,
                  btScalar& margin) {
  const btCollisionShape* shape = object.getCollisionShape();
  const btVector3 p = object.getWorldTransform().invXform(centre);
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const auto* box = static_cast<const btBoxShape*>(shape);
      const btVector3& h = box->getHalfExtentsWithoutMargin();
      const btVector3 nearest(std::clamp(p.x(), -h.x(), h.x()), std::clamp(p.y(), -h.y(), h.y()),
                              std::clamp(p.z(), -h.z(), h.z()));
      distance = (p - nearest).length();
      margin = box->getMargin();
      return true;
    }
    case SPHERE_SHAPE_PROXYTYPE:
      distance = p.length();
      margin = static_cast<const btSphereShape*>(shape)->getRadius();
      return true;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto* capsule = static_cast<const btCapsuleShape*>(shape);
      const int up = capsule->getUpAxis();
      const btScalar half = capsule->getHalfHeight();
      btVector3 nearest(0, 0, 0);
      nearest[up] = std::clamp(p[up], -half, half);
      distance = (p - nearest).length();
      margin = capsule->getRadius();
      return true;
    }
    default:
      return false;
  }
}

// Whether Bullet's contact test of a sphere probe reports the pair, where that is plain from
// the distance between the sphere's centre and the other shape's core; nothing where only its
// narrow phase can tell. A pair that overlaps is always reported. Bullet's closest-point routines
// also report pairs that do not touch: two spheres never (beyond rounding); a box or a capsule
// (met by GJK, which compares the gap less both margins with a bound that still holds them) up
// to a gap of the sphere's radius, the margin and the contact-breaking threshold. Between those
// bounds the answer depends on where GJK stops, so the narrow phase is asked.
std::optional<bool> PlainContact(const btCollisionObject& object, const btVector3& centre,
                                 btScalar radius, btScalar threshold) {
  btScalar distance = 0, margin = 0;
  if (!CoreDistance(object, centre, distance, margin)) return std::nullopt;
  const btScalar touch = radius + margin;
  // Beyond float rounding and GJK's own tolerance (a few 1e-4 at a metre in practice).
  const btScalar slack = 1e-3f + 2e-3f * touch;
  if (distance < touch - slack) return true;
  const btScalar farthest = object.getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE
                                ? touch
                                : 2 * touch + threshold;
  if (distance > farthest + slack) return false;
  return std::nullopt;
}

}  // namespace

void PhysicsWorld::Impl::SphereContacts(const btVector3& centre, btScalar radius,
                                        const QueryFilter& filter,
                                        std::vector<ColliderSlot*>& out) {
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), centre));
  // A contact's distance bound as the dispatcher gives it to a new pair: the smaller of the two
  // shapes' thresholds when relative, so the probe's own is an upper bound. It depends on the
  // radius only, and the game asks with a few radii over and over.
  if (radius != sphereThreshold.radius) {
    sphereThreshold.radius = radius;
    sphereThreshold.value = (dispatcher.getDispatcherFlags() &
                             btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD)
                                ? sphere.getContactBreakingThreshold(gContactBreakingThreshold)
                                : gContactBreakingThreshold;
  }
  bool reported = false;
  const ContactCallback::Fn note = [&](ColliderSlot&, float, const btVector3&) { reported = true; };
  ContactCallback pairs(probe, filter, 0, note);

  // The leaves of both of the broadphase's trees whose boxes meet the probe's, as Bullet's
  // contact test finds them, without its walk's stack allocated per query.
  struct Candidates : btDbvt::ICollide {
    void Process(const btDbvtNode* leaf) override {
      const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
      auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
      if (!pairs.needsCollision(object->getBroadphaseHandle())) return;
      ColliderSlot* slot = SlotOf(object);
      if (!slot) return;
      std::optional<bool> plain = PlainContact(*object, centre, radius, threshold);
      if (!plain) {
        reported = false;
        world.contactPairTest(&probe, object, pairs);
        plain = reported;
      }
      if (*plain && std::find(out.begin(), out.end(), slot) == out.end()) out.push_back(slot);
    }
    Candidates(btCollisionWorld& w, btCollisionObject& p, ContactCallback& c, bool& r,
               const btVector3& at, btScalar rad, btScalar t, std::vector<ColliderSlot*>& o)
        : world(w),
          probe(p),
          pairs(c),
          reported(r),
          centre(at),
          radius(rad),
          threshold(t),
          out(o) {}
    btCollisionWorld& world;
    btCollisionObject& probe;
    ContactCallback& pairs;
    bool& reported;
    const btVector3& centre;
    btScalar radius;
    btScalar threshold;
    std::vector<ColliderSlot*>& out;
  } candidates(world, probe, pairs, reported, centre, radius, sphereThreshold.value, out);
  btVector3 lo, hi;
  sphere.getAabb(probe.getWorldTransform(), lo, hi);
  const btDbvtVolume bounds = btDbvtVolume::FromMM(lo, hi);
  for (const btDbvt& set : broadphase.m_sets)
    set.collideTVNoStackAlloc(set.m_root, bounds, nodeStack, candidates);
}

// ---------------------------------------------------------------- public queries

namespace {

QueryFilter MakeFilter(int layerMask, QueryTriggers triggers, bool globalTriggers) {
  QueryFilter filter;
  filter.layerMask = layerMask;
  filter.triggers = triggers == QueryTriggers::Collide ||
                    (triggers == QueryTriggers::UseGlobal && globalTriggers);
  return filter;
}

RaycastHit MakeHit(const SweepResult& r, float distance) {
  RaycastHit hit;
  hit.point = r.point;
  hit.normal = r.normal;
  hit.distance = distance;
  hit.collider = r.slot->collider;
  hit.rigidbody = r.slot->body ? r.slot->body->rb : nullptr;
  hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &hit.collider->transform();
  return hit;
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction,
                                                float maxDistance, QueryTriggers triggers) {
  return Raycast(origin, direction, maxDistance, kDefaultRaycastLayers, triggers);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction,
                                                float maxDistance, int layerMask,
                                                QueryTriggers triggers) {
  if (!CheckFinite(origin, "ray origin") || !CheckFinite(direction, "ray direction"))
    return std::nullopt;
  if (std::isnan(maxDistance)) {
    engine().log().Warning("Physics: refused a NaN ray length");
    return std::nullopt;
  }
  if (!(maxDistance > 0)) return std::nullopt;
  return CastRay(origin, direction.normalized(), maxDistance, layerMask, triggers);
}

std::optional<RaycastHit> PhysicsWorld::Linecast(const Vector3& from, const Vector3& to,
                                                 int layerMask, QueryTriggers triggers) {
  if (!CheckFinite(from, "line start") || !CheckFinite(to, "line end")) return std::nullopt;
  Vector3 d = to - from;
  float length = d.magnitude();
  if (!(length > 0)) return std::nullopt;
  return CastRay(from, d / length, length, layerMask, triggers);
}

std::optional<RaycastHit> PhysicsWorld::CastRay(const Vector3& origin, const Vector3& dir,
                                                float length, int layerMask,
                                                QueryTriggers triggers) {
  if (!dir.isFinite() || dir == Vector3::zero()) return std::nullopt;
  length = std::min(length, kMaxQueryDistance);
  SyncIfStale();
  QueryFilter filter = MakeFilter(layerMask, triggers, queriesHitTriggers_);
  SweepResult r;
  if (!impl_->Ray(ToBt(origin), ToBt(dir), length, filter, r)) return std::nullopt;
  return MakeHit(r, r.fraction * length);
}

void PhysicsWorld::Linecasts(std::span<const LineSegment> segments, std::vector<SegmentHit>& hits,
                             int layerMask, QueryTriggers triggers) {
  hits.clear();
  std::vector<pd::BatchRay>& rays = impl_->batchRays;
  rays.clear();
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const LineSegment& s = segments[i];
    if (!CheckFinite(s.from, "line start") || !CheckFinite(s.to, "line end")) continue;
    // The ray Linecast casts.
    Vector3 d = s.to - s.from;
    float length = d.magnitude();
    if (!(length > 0)) continue;
    Vector3 dir = d / length;
    if (!dir.isFinite() || dir == Vector3::zero()) continue;
    pd::BatchRay r;
    r.segment = i;
    r.length = std::min(length, kMaxQueryDistance);
    r.from = ToBt(s.from);
    r.dir = ToBt(dir);
    r.to = r.from + r.dir * r.length;
    rays.push_back(r);
  }
  if (rays.empty()) return;
  SyncIfStale();
  impl_->Rays(MakeFilter(layerMask, triggers, queriesHitTriggers_));
  for (const pd::BatchRay& r : rays)
    if (r.hit) hits.push_back({r.segment, MakeHit(r.best, r.best.fraction * r.length)});
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(const Vector3& origin, float radius,
                                                   const Vector3& direction, float maxDistance,
                                                   int layerMask, QueryTriggers triggers) {
  if (!CheckFinite(origin, "sphere cast origin") ||
      !CheckFinite(direction, "sphere cast direction"))
    return std::nullopt;
  if (!std::isfinite(radius) || radius <= 0 || std::isnan(maxDistance)) {
    engine().log().Warning("Physics: refused a sphere cast with an invalid radius or length");
    return std::nullopt;
  }
  Vector3 dir = direction.normalized();
  if (dir == Vector3::zero() || maxDistance <= 0) return std::nullopt;
  float length = std::min(maxDistance, kMaxQueryDistance);
  SyncIfStale();
  QueryFilter filter = MakeFilter(layerMask, triggers, queriesHitTriggers_);

  // Everything the cast can touch lies in the box around its path, grown by the radius and a
  // margin for the contact tests' tolerance.
  const Vector3 end = origin + dir * length;
  const btScalar grow = radius + 0.05f;
  const btVector3 lo = ToBt(Vector3::Min(origin, end)) - btVector3(grow, grow, grow);
  const btVector3 hi = ToBt(Vector3::Max(origin, end)) + btVector3(grow, grow, grow);
  Impl::SphereCastMemo& memo = impl_->sphereCastMemo;
  const bool memoable = layerMask == kAllLayers;
  if (memoable && memo.valid && memo.origin == origin && memo.dir == dir && memo.radius == radius &&
      memo.length == length && memo.triggers == filter.triggers &&
      impl_->UnchangedWithin(memo.revision, lo, hi)) {
    memo.revision = impl_->revision;
    return memo.hit;
  }

  btSphereShape sphere(radius);
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(end));
  // Colliders the sphere already overlaps at its start are not hits.
  std::vector<const ColliderSlot*> overlapping;
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(from);
  impl_->Contacts(probe, filter, 0, [&](ColliderSlot& slot, float distance, const btVector3&) {
    if (distance < -1e-4f &&
        std::find(overlapping.begin(), overlapping.end(), &slot) == overlapping.end())
      overlapping.push_back(&slot);
  });
  SweepCallback cb(filter, ToBt(dir), overlapping);
  SweepLeaves(*impl_, sphere, from, to, cb);
  std::optional<RaycastHit> hit;
  if (cb.hit) hit = MakeHit(cb.best, cb.best.fraction * length);
  if (memoable) memo = {true, origin, dir, radius, length, filter.triggers, impl_->revision, hit};
  return hit;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vector3& center, float radius,
                                                   int layerMask, QueryTriggers triggers) {
  if (!CheckFinite(center, "overlap centre")) return {};
  if (!std::isfinite(radius) || radius < 0) {
    engine().log().Warning("Physics: refused an overlap with an invalid radius");
    return {};
  }
  SyncIfStale();
  QueryFilter filter = MakeFilter(layerMask, triggers, queriesHitTriggers_);
  std::vector<ColliderSlot*>& found = impl_->overlapScratch;
  found.clear();
  impl_->SphereContacts(ToBt(center), std::max(radius, 1e-4f), filter, found);
  std::sort(found.begin(), found.end(),
            [](const ColliderSlot* a, const ColliderSlot* b) { return a->id < b->id; });
  std::vector<Collider*> out;
  out.reserve(found.size());
  for (ColliderSlot* s : found) out.push_back(s->collider);
  return out;
}

}  // namespace engine
