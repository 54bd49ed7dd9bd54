#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class Collider;
class ParticleWorld;

// A value drawn uniformly between min and max for each particle; one number is a constant.
struct MinMaxFloat {
  float min = 0;
  float max = 0;
  constexpr MinMaxFloat() = default;
  constexpr MinMaxFloat(float constant) : min(constant), max(constant) {}  // NOLINT: a number
  constexpr MinMaxFloat(float lo, float hi) : min(lo), max(hi) {}
};

enum class ParticleSimulationSpace {
  Local,  // particles move with the system's transform (position and rotation)
  World   // particles stay where they were emitted
};

enum class ParticleShapeType {
  Cone,    // from a disc of `radius` facing the transform's forward, spreading by `angle`
  Sphere,  // from inside a sphere of `radius`, outwards
  Point    // from the transform's position along its forward
};

// One live particle. Position and velocity are in the simulation space (see
// ParticleSystem::WorldPosition).
struct Particle {
  Vector3 position;
  Vector3 velocity;
  Color color;
  float size = 1;
  float age = 0;       // seconds lived
  float lifetime = 1;  // seconds it lives in total (collisions may shorten it)
  Color startColor;
  float startSize = 1;
  float startLifetime = 1;
};

// Where a particle hit a collider, in world space.
struct ParticleCollisionEvent {
  Vector3 intersection;
  Vector3 normal;
  Vector3 velocity;  // the particle's velocity when it hit
  Ref<Collider> collider;
};

// Emits particles that fly under gravity, live for a lifetime and hit colliders.
//
// The particles are simulated by the ParticleWorld subsystem each physics step (after the physics
// step): emission at `rateOverTime` per second and bursts while playing, movement, ageing, and a
// segment test per particle against the physics world (non-trigger colliders on the
// `collidesWith` layers). Each hit raises OnParticleCollision(particle system's object) on the
// awake, active, enabled behaviours of the hit collider's object - not on the system's own
// object - after the whole step was simulated. While a behaviour handles it,
// currentCollision() is the hit being reported; listeners added with AddCollisionListener hear
// every hit first. A particle that hits loses `lifetimeLoss` of its lifetime (all of it by
// default, so sprays stop where they land) or bounces.
//
// Randomness comes from the system's own generator, seeded from the engine's when the component
// wakes up (or from `randomSeed` when useAutoRandomSeed is off), so runs replay exactly under
// --seed. An inactive or disabled system is paused. NaN or infinite settings, or a NaN
// transform, pause it with one warning until they are valid again.
class ParticleSystem : public Behaviour {
 public:
  struct Burst {
    float time = 0;  // seconds into each cycle
    int count = 0;
  };
  struct MainModule {
    float duration = 5;  // length of one emission cycle, seconds
    bool loop = true;
    bool playOnAwake = true;  // plays whenever the component becomes active and enabled
    MinMaxFloat startLifetime = 5;
    MinMaxFloat startSpeed = 5;
    MinMaxFloat startSize = 1;
    Color startColor;
    float gravityModifier = 0;  // multiple of the physics world's gravity
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    int maxParticles = 1000;
  };
  struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10;  // particles per second
    std::vector<Burst> bursts;
  };
  struct ShapeModule {
    bool enabled = true;  // off: every particle starts at the origin along forward
    ParticleShapeType shapeType = ParticleShapeType::Cone;
    float angle = 25;  // degrees, cone only
    float radius = 1;
  };
  struct CollisionModule {
    bool enabled = true;
    int collidesWith = kAllLayers;
    float lifetimeLoss = 1;  // fraction of its lifetime a particle loses per hit
    float bounce = 0;        // share of the normal speed kept when it survives a hit
    float dampen = 0;        // share of the tangential speed lost when it survives a hit
  };
  // Colour and size change linearly from the start values over each particle's life.
  struct OverLifetimeModule {
    bool enabled = false;
    Color endColor = Color::clear();
    float endSizeMultiplier = 1;
  };

  MainModule main;
  EmissionModule emission;
  ShapeModule shape;
  CollisionModule collision;
  OverLifetimeModule overLifetime;
  bool useAutoRandomSeed = true;
  std::uint32_t randomSeed = 0;

  // Starts playing (a cycle from time 0). Playing a playing system changes nothing.
  void Play();
  // Stops emitting; live particles fly on until they die, unless `clear` removes them.
  void Stop(bool clear = false);
  void Clear();
  // Emits `count` particles now, playing or not.
  void Emit(int count);

  // True from Play until Stop, or until a non-looping cycle has ended and its particles died.
  bool isPlaying() const { return playing_; }
  // True while new particles are being emitted.
  bool isEmitting() const { return playing_ && emitting_; }
  float time() const { return time_; }

  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  Vector3 WorldPosition(const Particle& p) const;

  // Hits of the last simulated step.
  const std::vector<ParticleCollisionEvent>& collisionEvents() const { return events_; }
  int GetCollisionEvents(const GameObject& hitObject,
                         std::vector<ParticleCollisionEvent>& out) const;
  // The hit being reported, during OnParticleCollision and listener calls; otherwise nullptr.
  const ParticleCollisionEvent* currentCollision() const { return current_; }
  // While a hit is reported: its index in collisionEvents(). Receivers that work a whole step's
  // hits at once (a paintable stamping them in one pass) take the rest of the list from here.
  std::size_t currentCollisionIndex() const { return currentIndex_; }
  // Counts the steps whose hits were reported, so a receiver can tell one step's from the next.
  std::uint64_t collisionDeliveries() const { return deliveries_; }

  using CollisionListener = std::function<void(ParticleSystem&, const ParticleCollisionEvent&)>;
  int AddCollisionListener(CollisionListener listener);
  void RemoveCollisionListener(int id);

  void Awake() override;
  void OnEnable() override;
  void OnAttach() override;
  void OnDetach() override;

  // Used by ParticleWorld.
  void Simulate(float dt);
  void DeliverCollisions();

 private:
  // The system's pose while it emits: one transform read per Emit, not per particle.
  struct EmitPose {
    Vector3 scale;
    Vector3 position;
    Quaternion rotation;
  };
  void EmitOne(const EmitPose& pose);
  void FireBursts(float from, float to);
  float Draw(const MinMaxFloat& v);

  ParticleWorld* world_ = nullptr;
  Random random_;
  std::vector<Particle> particles_;
  // Scratch of Simulate: each live particle's segment and the segments' hits.
  std::vector<LineSegment> segments_;
  std::vector<SegmentHit> hits_;
  std::vector<ParticleCollisionEvent> events_;
  const ParticleCollisionEvent* current_ = nullptr;
  std::size_t currentIndex_ = 0;
  std::uint64_t deliveries_ = 0;
  std::vector<std::pair<int, CollisionListener>> listeners_;
  // The listeners as DeliverCollisions last copied them, and change counts to tell when to copy.
  std::vector<std::pair<int, CollisionListener>> listenerSnapshot_;
  std::uint64_t listenersVersion_ = 0;
  std::uint64_t listenerSnapshotVersion_ = ~std::uint64_t{0};
  int nextListenerId_ = 1;
  bool playing_ = false;
  bool emitting_ = false;
  float time_ = 0;
  float emitDebt_ = 0;
  bool warnedInvalid_ = false;
};

}  // namespace engine
