/*
 * Emits particles, moves them, tests them against colliders and reports the hits. ParticleWorld
 * drives this in two phases: Simulate drops the last step's hits, emits, integrates and fills
 * events_; DeliverCollisions then hands these to listeners and behaviours. Particles sit in one
 * vector that is compacted in place, so pointers and indices into it do not outlast a step or an
 * emission. Each random choice draws from random_, so the number and order of draws are part of
 * what makes a run repeatable.
 */
#include "engine/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/fx/ParticleWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

Color LerpColor(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

}  // namespace

void ParticleSystem::OnAttach() {
  world_ = &engine().Get<ParticleWorld>();
  world_->Register(this);
}

void ParticleSystem::OnDetach() {
  if (world_) world_->Unregister(this);
  world_ = nullptr;
}

void ParticleSystem::Awake() {
  random_.Seed(useAutoRandomSeed ? engine().random().NextU32() : randomSeed);
}

void ParticleSystem::OnEnable() {
  if (main.playOnAwake) Play();
}

void ParticleSystem::Play() {
  if (playing_ && emitting_) return;
  // With a fixed seed, a start from the stopped state repeats the same sequence. A one-shot system
  // whose last particles are still flying counts as playing, so its cycle restarts without
  // reseeding.
  if (!playing_ && !useAutoRandomSeed) random_.Seed(randomSeed);
  playing_ = true;
  emitting_ = true;
  time_ = 0;
  emitDebt_ = 0;
}

// Simulate moves live particles whatever playing_ says, so stopping only ends emission.
void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  emitting_ = false;
  if (clear) Clear();
}

void ParticleSystem::Clear() {
  particles_.clear();
}

void ParticleSystem::Emit(int count) {
  if (count <= 0) return;
  const Transform& t = transform();
  const EmitPose pose{t.lossyScale(), t.position(), t.rotation()};
  for (int i = 0; i < count; ++i) EmitOne(pose);
}

float ParticleSystem::Draw(const MinMaxFloat& v) {
  // A constant uses up no random number, so turning one into a range shifts the draws that follow
  // it.
  return v.min == v.max ? v.min : random_.Range(v.min, v.max);
}

void ParticleSystem::EmitOne(const EmitPose& pose) {
  // At the limit the particle is discarded, not postponed, and no random numbers are drawn for it.
  // A negative limit counts as zero.
  if (static_cast<int>(particles_.size()) >= std::max(main.maxParticles, 0)) return;
  Vector3 localPos;
  Vector3 localDir = Vector3::forward();
  ParticleShapeType type = shape.enabled ? shape.shapeType : ParticleShapeType::Point;
  switch (type) {
    case ParticleShapeType::Cone: {
      // The square root spreads points evenly over the disc's area: a quarter of them fall within
      // half the radius, as 0.25 gives 0.5. Without it they would crowd the centre.
      float r = std::sqrt(random_.value());
      float a = random_.value() * 2 * Mathf::PI;
      float dx = r * std::cos(a), dy = r * std::sin(a);
      // The tangent grows without bound towards 90 degrees, hence the limit of 89.
      float spread = std::tan(Mathf::Clamp(shape.angle, 0.0f, 89.0f) * Mathf::Deg2Rad);
      localPos = {dx * shape.radius, dy * shape.radius, 0};
      // The tilt grows with the distance from the axis: the centre flies straight ahead, the rim
      // at the full angle.
      localDir = Vector3{dx * spread, dy * spread, 1}.normalized();
      break;
    }
    case ParticleShapeType::Sphere: {
      localPos = random_.insideUnitSphere() * shape.radius;
      localDir = localPos.normalized();
      // A zero radius or a sample at the very centre gives no outward direction, so a random one
      // is used.
      if (localDir == Vector3::zero()) localDir = random_.onUnitSphere();
      break;
    }
    case ParticleShapeType::Point:
      break;
  }
  Particle p;
  float speed = Draw(main.startSpeed);
  // The lower bound keeps the division by startLifetime in Simulate away from zero.
  p.lifetime = p.startLifetime = std::max(Draw(main.startLifetime), 1e-4f);
  p.size = p.startSize = Draw(main.startSize);
  p.color = p.startColor = main.startColor;
  // Scale goes into the starting offset here and does not affect speed. Local positions therefore
  // already contain it, which is why WorldPosition applies just rotation and translation.
  localPos = Vector3::Scale(localPos, pose.scale);
  if (main.simulationSpace == ParticleSimulationSpace::World) {
    p.position = pose.position + pose.rotation * localPos;
    p.velocity = pose.rotation * localDir * speed;
  } else {
    p.position = localPos;
    p.velocity = localDir * speed;
  }
  if (!p.position.isFinite() || !p.velocity.isFinite()) return;
  particles_.push_back(p);
}

// The range includes its start but not its end, so a burst on the border between two steps fires
// once.
void ParticleSystem::FireBursts(float from, float to) {
  for (const Burst& b : emission.bursts)
    if (b.time >= from && b.time < to) Emit(b.count);
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
  if (main.simulationSpace == ParticleSimulationSpace::World) return p.position;
  return transform().position() + transform().rotation() * p.position;
}

void ParticleSystem::Simulate(float dt) {
  // Cleared before the validity check, so a paused system does not report its old hits again.
  events_.clear();
  const Transform& t = transform();
  const Vector3 origin = t.position();
  const Quaternion rotation = t.rotation();
  const bool valid = origin.isFinite() && rotation.isFinite() &&
                     std::isfinite(emission.rateOverTime) && std::isfinite(main.duration) &&
                     std::isfinite(main.gravityModifier) && std::isfinite(collision.bounce) &&
                     std::isfinite(collision.dampen) && std::isfinite(collision.lifetimeLoss);
  if (!valid) {
    if (!warnedInvalid_)
      engine().log().Warning("Particles: " + gameObject().name() +
                             " has a NaN or infinite setting or transform; it is paused");
    warnedInvalid_ = true;
    return;
  }
  warnedInvalid_ = false;
  if (playing_ && emitting_) {
    float before = time_;
    time_ += dt;
    float duration = std::max(main.duration, 1e-3f);
    if (emission.enabled) {
      // The fraction is carried over: a rate of 120 with a step of 0.02 gives 2.4, so 2 are
      // emitted and 0.4 waits for the next step.
      emitDebt_ += std::max(emission.rateOverTime, 0.0f) * dt;
      int n = static_cast<int>(emitDebt_);
      emitDebt_ -= static_cast<float>(n);
      Emit(n);
      // The range is cut at the cycle's end and the rest is handled after the wrap: with a
      // duration of 5, a step from 4.99 to 5.01 covers 4.99 to 5 here and 0 to 0.01 below.
      FireBursts(before, std::min(time_, duration));
    }
    if (time_ >= duration) {
      if (main.loop) {
        time_ -= duration;
        if (emission.enabled) FireBursts(0, time_);
      } else {
        time_ = duration;
        emitting_ = false;
      }
    }
  }

  const bool local = main.simulationSpace == ParticleSimulationSpace::Local;
  const Quaternion toLocal = Quaternion::Inverse(rotation);
  PhysicsWorld* physics = world_ ? &world_->physics() : nullptr;
  Vector3 gravity = physics ? physics->gravity() * main.gravityModifier : Vector3::zero();
  // Local velocities are in the system's axes, so gravity must be turned into them too.
  if (local) gravity = toLocal * gravity;

  // Every particle ages and moves first (the dead ones dropped); then all their segments go to the
  // physics world in one batch. The particles are worked where they lie, and moved down only past
  // the dead ones.
  segments_.clear();
  hits_.clear();
  const bool colliding = collision.enabled && physics;
  std::size_t alive = 0;
  for (std::size_t i = 0; i < particles_.size(); ++i) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity += gravity * dt;
    const Vector3 next = p.position + p.velocity * dt;
    if (colliding)
      segments_.push_back({local ? origin + rotation * p.position : p.position,
                           local ? origin + rotation * next : next});
    p.position = next;
    if (alive != i) particles_[alive] = p;
    ++alive;
  }
  // When colliding, segments_[i] now belongs to particles_[i]; the loop below matches hits by that
  // index.
  particles_.resize(alive);
  if (colliding)
    physics->Linecasts(segments_, hits_, collision.collidesWith, QueryTriggers::Ignore);

  std::size_t kept = 0;
  std::size_t h = 0;
  for (std::size_t i = 0; i < particles_.size(); ++i) {
    Particle& p = particles_[i];
    // One cursor walks the hits alongside the particles, which needs them in ascending segment
    // order with at most one per segment.
    if (h < hits_.size() && hits_[h].segment == i) {
      const RaycastHit& hit = hits_[h++].hit;
      Vector3 worldVelocity = local ? rotation * p.velocity : p.velocity;
      // Recorded before the lifetime loss, so a hit that kills the particle is reported as well.
      events_.push_back({hit.point, hit.normal, worldVelocity, Ref<Collider>(hit.collider)});
      // The loss is a share of the starting lifetime, so equal hits cost equal time: with 5
      // seconds and a loss of 0.4, each takes 2 seconds.
      p.lifetime -= p.startLifetime * Mathf::Clamp01(collision.lifetimeLoss);
      if (collision.lifetimeLoss >= 1 || p.age >= p.lifetime) continue;
      Vector3 normalPart = hit.normal * Vector3::Dot(worldVelocity, hit.normal);
      Vector3 tangent = worldVelocity - normalPart;
      // The normal part points into the surface, so subtracting it turns it round. Velocity
      // (3,-4,0) on normal (0,1,0) with dampen 0.5 and bounce 0.25 becomes (1.5,1,0).
      worldVelocity = tangent * (1 - Mathf::Clamp01(collision.dampen)) -
                      normalPart * std::max(collision.bounce, 0.0f);
      // Lifted slightly off the surface so that the next segment does not start on it.
      Vector3 rest = hit.point + hit.normal * 1e-3f;
      p.velocity = local ? toLocal * worldVelocity : worldVelocity;
      p.position = local ? toLocal * (rest - origin) : rest;
    }
    if (overLifetime.enabled) {
      // Measured against startLifetime, so a hit that shortens the life does not make colour and
      // size jump.
      float k = Mathf::Clamp01(p.age / p.startLifetime);
      p.color = LerpColor(p.startColor, overLifetime.endColor, k);
      p.size = p.startSize * Mathf::LerpUnclamped(1, overLifetime.endSizeMultiplier, k);
    }
    if (kept != i) particles_[kept] = p;
    ++kept;
  }
  particles_.resize(kept);

  if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::DeliverCollisions() {
  if (events_.empty()) return;
  ++deliveries_;
  GameObject& self = gameObject();
  std::vector<Ref<Behaviour>> receivers;
  for (std::size_t i = 0; i < events_.size(); ++i) {
    ParticleCollisionEvent event = events_[i];
    current_ = &event;
    currentIndex_ = i;
    // Each hit goes to the listeners there were when it is reported (one may add or remove
    // listeners); the list is copied again only after such a change.
    if (listenerSnapshotVersion_ != listenersVersion_) {
      listenerSnapshot_ = listeners_;
      listenerSnapshotVersion_ = listenersVersion_;
    }
    for (std::size_t k = 0; k < listenerSnapshot_.size(); ++k)
      listenerSnapshot_[k].second(*this, event);
    Collider* c = event.collider.get();
    // A handler of an earlier hit may have destroyed the collider; listeners have still heard this
    // hit by now.
    if (!c) continue;
    receivers.clear();
    for (const auto& component : c->gameObject().components())
      if (auto* b = component->As<Behaviour>()) receivers.emplace_back(b);
    // The behaviours were collected first because a handler may add or destroy components. Each
    // reference is checked again just before its call.
    for (auto& ref : receivers) {
      Behaviour* b = ref.get();
      if (b && b->awoken() && b->isActiveAndEnabled()) b->OnParticleCollision(self);
    }
  }
  // current_ pointed at a local of the loop, so it must not survive the return.
  current_ = nullptr;
}

int ParticleSystem::GetCollisionEvents(const GameObject& hitObject,
                                       std::vector<ParticleCollisionEvent>& out) const {
  out.clear();
  for (const auto& e : events_)
    if (e.collider && &e.collider->gameObject() == &hitObject) out.push_back(e);
  return static_cast<int>(out.size());
}

int ParticleSystem::AddCollisionListener(CollisionListener listener) {
  int id = nextListenerId_++;
  listeners_.emplace_back(id, std::move(listener));
  ++listenersVersion_;
  return id;
}

// Removal during delivery takes effect from the next hit, since the current one is still walking
// the snapshot.
void ParticleSystem::RemoveCollisionListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
  ++listenersVersion_;
}

}  // namespace engine
