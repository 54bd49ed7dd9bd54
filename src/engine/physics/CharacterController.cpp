#include "engine/physics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using physics_detail::ColliderSlot;
using physics_detail::FromBt;
using physics_detail::QueryFilter;
using physics_detail::SweepResult;
using physics_detail::ToBt;

namespace {

constexpr int kMaxSlides = 5;
constexpr int kMaxDepenetration = 4;

// One Move: the three sweep passes and what they touched.
class Mover {
 public:
  enum class Pass { Up, Side, Down };
  struct Hit {
    ColliderSlot* slot;
    Vector3 point;
    Vector3 normal;
    Vector3 direction;
    float length;
  };

  Mover(PhysicsWorld::Impl& impl, ColliderSlot& self, float skin, float slopeLimitDeg)
      : impl_(impl),
        self_(self),
        shape_(static_cast<const btConvexShape&>(*self.shape)),
        skin_(skin),
        cosSlope_(std::cos(std::clamp(slopeLimitDeg, 0.0f, 180.0f) * Mathf::Deg2Rad)) {
    filter_.ignore = &self;
    filter_.triggers = false;
    filter_.onlyOpposing = true;
    const auto& capsule = static_cast<const btCapsuleShape&>(*self.shape);
    bottom_ = static_cast<float>(capsule.getHalfHeight() + capsule.getRadius());
  }

  // While stepping, an edge within the step height ahead of the sideways motion is ground, even
  // though the capsule's round bottom meets it at a steep angle. `feet` is the capsule's lowest
  // point when the move began.
  void AllowStep(float feet, float stepOffset, const Vector3& side) {
    stepFeet_ = feet;
    stepOffset_ = stepOffset;
    stepSide_ = side;
  }

  // Pushes the capsule out of anything it overlaps (something moved into it since the last move).
  void Depenetrate(Vector3& pos) {
    QueryFilter filter = filter_;
    filter.onlyOpposing = false;
    const btTransform before = self_.proxy->getWorldTransform();
    for (int i = 0; i < kMaxDepenetration; ++i) {
      self_.proxy->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
      float deepest = -1e-4f;
      btVector3 push(0, 0, 0);
      impl_.Contacts(*self_.proxy, filter, 0,
                     [&](ColliderSlot&, float distance, const btVector3& normal) {
                       if (distance < deepest) {
                         deepest = distance;
                         push = normal;
                       }
                     });
      if (push.isZero()) break;
      pos += FromBt(push) * (-deepest + 1e-4f);
    }
    // The proxy stays where it was until the move places it, so the world's log of changes sees
    // the whole way from there.
    self_.proxy->setWorldTransform(before);
  }

  // Moves `pos` along `motion` with collide-and-slide; returns whether something was hit.
  bool Slide(Vector3& pos, const Vector3& motion, Pass pass) {
    Vector3 remaining = motion;
    bool touched = false;
    for (int i = 0; i < kMaxSlides; ++i) {
      float len = remaining.magnitude();
      if (len < 1e-6f) break;
      Vector3 dir = remaining / len;
      // Sweep one skin width further than the move: whatever lies within the skin is touched.
      float reach = len + skin_;
      SweepResult r;
      btTransform from(btQuaternion::getIdentity(), ToBt(pos));
      btTransform to(btQuaternion::getIdentity(), ToBt(pos + dir * reach));
      bool hit = impl_.Sweep(shape_, from, to, filter_, r);
      float travel = reach * r.fraction;
      // Stop short of the contact so that the gap along the surface normal is the skin width.
      float facing = std::max(-Vector3::Dot(dir, r.normal), 1e-3f);
      float moved = hit ? std::clamp(travel - skin_ / facing, 0.0f, len) : len;
      if (!hit || moved >= len) {
        pos += remaining;
        break;
      }
      touched = true;
      pos += dir * moved;
      hits_.push_back({r.slot, r.point, r.normal, dir, travel});
      bool walkable = r.normal.y >= cosSlope_ - 1e-4f;
      if (pass == Pass::Down && !walkable && IsStepEdge(pos, r)) walkable = true;
      if (pass == Pass::Up) {
        ceiling_ = true;
        break;
      }
      if (pass == Pass::Down && walkable) {
        flags_ |= CollisionFlags::Below;
        break;
      }
      flags_ |= CollisionFlags::Sides;
      Vector3 n = r.normal;
      // Too steep to walk on: slide along it as if it were a vertical wall, never up it.
      if (pass == Pass::Side && !walkable) {
        n.y = 0;
        n = n.normalized();
        if (n == Vector3::zero()) break;
      }
      Vector3 leftover = dir * (len - moved);
      remaining = leftover - n * Vector3::Dot(leftover, n);
      // Never turn back against the requested motion (corners would make it jitter).
      if (Vector3::Dot(remaining, motion) <= 0) break;
    }
    return touched;
  }

  CollisionFlags flags() const { return flags_; }
  float bottom() const { return bottom_; }
  bool ceiling() const { return ceiling_; }
  void NoteAbove() { flags_ |= CollisionFlags::Above; }
  const std::vector<Hit>& hits() const { return hits_; }

 private:
  bool IsStepEdge(const Vector3& pos, const SweepResult& r) {
    if (stepOffset_ <= 0 || r.normal.y <= 0) return false;
    float rise = r.point.y - stepFeet_;
    if (rise <= 1e-3f || rise > stepOffset_ + skin_) return false;
    Vector3 toContact = r.point - pos;
    toContact.y = 0;
    if (Vector3::Dot(toContact, stepSide_) <= 0) return false;
    // A real step has walkable ground on top of its edge; a steep slope has not.
    Vector3 probe = r.point + toContact.normalized() * 0.02f + Vector3{0, 0.05f, 0};
    SweepResult top;
    QueryFilter filter = filter_;
    filter.onlyOpposing = false;
    if (!impl_.Ray(ToBt(probe), btVector3(0, -1, 0), 0.1f, filter, top)) return false;
    return top.normal.y >= cosSlope_ - 1e-4f;
  }

  PhysicsWorld::Impl& impl_;
  ColliderSlot& self_;
  const btConvexShape& shape_;
  float skin_;
  float cosSlope_;
  QueryFilter filter_;
  float bottom_ = 0;
  float stepFeet_ = 0;
  float stepOffset_ = 0;
  Vector3 stepSide_;
  CollisionFlags flags_ = CollisionFlags::None;
  bool ceiling_ = false;
  std::vector<Hit> hits_;
};

}  // namespace

void CharacterController::setCenter(const Vector3& center) {
  if (!CheckVector(center, "controller centre")) return;
  center_ = center;
  ShapeChanged();
}

void CharacterController::setRadius(float radius) {
  if (!CheckDimension(radius, "controller radius")) return;
  radius_ = radius;
  ShapeChanged();
}

void CharacterController::setHeight(float height) {
  if (!CheckDimension(height, "controller height")) return;
  height_ = height;
  ShapeChanged();
}

void CharacterController::setStepOffset(float offset) {
  if (CheckDimension(offset, "step offset")) stepOffset_ = offset;
}

void CharacterController::setSlopeLimit(float degrees) {
  if (CheckDimension(degrees, "slope limit")) slopeLimit_ = std::min(degrees, 180.0f);
}

void CharacterController::setSkinWidth(float width) {
  if (CheckDimension(width, "skin width")) skinWidth_ = width;
}

void CharacterController::setReusesRestingMoves(bool reuse) {
  reuseResting_ = reuse;
  resting_.reset();
}

bool CharacterController::Matches(const RestingMove& rest, const Vector3& start,
                                  const Vector3& motion, const PhysicsWorld::Impl& impl) const {
  // Exact comparisons: the answer is reused only for the very same question.
  if (!(rest.start == start && rest.motion == motion && rest.flagsBefore == collisionFlags_ &&
        rest.skinWidth == skinWidth_ && rest.slopeLimit == slopeLimit_ &&
        rest.stepOffset == stepOffset_))
    return false;
  if (rest.revision == impl.revision) return true;
  // Something changed since: the answer still holds when nothing changed within reach of the
  // move's sweeps and its overlap test (the capsule where it stands, grown by the motion, the
  // skin, the step offset and a margin for the contact tests' tolerance).
  btVector3 lo, hi;
  slot()->shape->getAabb(btTransform(btQuaternion::getIdentity(), ToBt(start)), lo, hi);
  const btScalar reach = motion.magnitude() + skinWidth_ + stepOffset_ + 0.1f;
  const btVector3 grow(reach, reach, reach);
  return impl.UnchangedWithin(rest.revision, lo - grow, hi + grow);
}

ColliderShape CharacterController::shape() const {
  return {ColliderShape::Kind::Capsule, center_, {radius_, height_, radius_}};
}

CollisionFlags CharacterController::Move(const Vector3& motion) {
  if (!CheckVector(motion, "controller motion")) return CollisionFlags::None;
  ColliderSlot* self = slot();
  if (!world() || !self || !self->inWorld) {
    engine().log().Warning("Physics: Move on the inactive character controller of " +
                           gameObject().name());
    return CollisionFlags::None;
  }
  PhysicsWorld::Impl& impl = world()->impl();
  impl.SyncIfStale();

  btTransform pose;
  if (!impl.ColliderPose(*self, pose)) {
    engine().log().Warning("Physics: Move refused for " + gameObject().name() +
                           ", whose transform is NaN or infinite");
    return CollisionFlags::None;
  }
  Vector3 start = FromBt(pose.getOrigin());
  Vector3 offset = start - transform().position();
  Vector3 pos = start;
  const Vector3 up = Vector3::up();
  float vertical = Vector3::Dot(motion, up);
  Vector3 side = motion - up * vertical;
  bool movingSideways = side.sqrMagnitude() > 1e-12f;

  CollisionFlags flags = CollisionFlags::None;
  std::vector<ControllerColliderHit> reports;
  const bool reused = reuseResting_ && resting_ && Matches(*resting_, start, motion, impl);
  if (reused) {
    flags = resting_->flags;
    reports = resting_->reports;
    ++reusedMoves_;
  } else {
    Mover mover(impl, *self, skinWidth_, slopeLimit_);
    mover.Depenetrate(pos);

    float stepUp = isGrounded() && movingSideways ? stepOffset_ : 0.0f;
    float rise = std::max(vertical, 0.0f);

    // Up: the upward motion, then the step offset on top of it.
    float beforeUp = pos.y;
    if (rise + stepUp > 0) mover.Slide(pos, up * (rise + stepUp), Mover::Pass::Up);
    float climbed = pos.y - beforeUp;
    if (mover.ceiling() && vertical > 0 && climbed < rise + stepUp - 1e-5f) mover.NoteAbove();
    float stepUsed = std::clamp(climbed - rise, 0.0f, stepUp);

    if (movingSideways) mover.Slide(pos, side, Mover::Pass::Side);
    if (stepUsed > 0) mover.AllowStep(start.y - mover.bottom(), stepUsed, side);

    // Down: the downward motion, plus the step taken on the way up.
    float drop = std::max(-vertical, 0.0f) + stepUsed;
    if (drop > 0) mover.Slide(pos, up * -drop, Mover::Pass::Down);
    flags = mover.flags();

    // One callback per touched collider, in the order they were touched.
    for (const Mover::Hit& h : mover.hits()) {
      Collider* c = h.slot->collider;
      if (std::any_of(reports.begin(), reports.end(),
                      [&](const ControllerColliderHit& r) { return r.collider == c; }))
        continue;
      ControllerColliderHit hit;
      hit.controller = this;
      hit.collider = c;
      hit.rigidbody = h.slot->body ? h.slot->body->rb : nullptr;
      hit.gameObject = &c->gameObject();
      hit.transform = &c->transform();
      hit.point = h.point;
      hit.normal = h.normal;
      hit.moveDirection = h.direction;
      hit.moveLength = h.length;
      reports.push_back(hit);
    }
  }

  const CollisionFlags flagsBefore = collisionFlags_;
  transform().setPosition(pos - offset);
  impl.PlaceProxy(*self, btTransform(btQuaternion::getIdentity(), ToBt(pos)));
  self->version = transform().version();

  const Time& time = engine().time();
  float dt = time.inFixedStep ? static_cast<float>(Time::kFixedDeltaTime) : time.deltaTime;
  velocity_ = dt > 0 ? (pos - start) / dt : Vector3::zero();
  collisionFlags_ = flags;

  // At rest on the ground under a purely downward motion: the same move from here, in this
  // world, says the same again. The world's count is read after this controller's own proxy
  // was placed, which changes nothing its sweeps see.
  if (!reused) {
    if (pos == start && !movingSideways && vertical < 0 && Any(flags & CollisionFlags::Below))
      resting_ = RestingMove{start,       motion,      impl.revision, flagsBefore, skinWidth_,
                             slopeLimit_, stepOffset_, flags,         reports};
    else
      resting_.reset();
  } else {
    resting_->revision = impl.revision;
  }

  if (!reports.empty()) {
    std::vector<Ref<Behaviour>> receivers;
    for (Behaviour* b : gameObject().GetComponents<Behaviour>()) receivers.emplace_back(b);
    for (const ControllerColliderHit& hit : reports)
      for (auto& ref : receivers) {
        Behaviour* b = ref.get();
        if (b && b->awoken() && b->isActiveAndEnabled()) b->OnControllerColliderHit(hit);
      }
  }
  return collisionFlags_;
}

}  // namespace engine
