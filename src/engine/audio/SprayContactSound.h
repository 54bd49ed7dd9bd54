#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"

namespace engine {

class AudioSource;
class ParticleSystem;
struct ParticleCollisionEvent;

// A machine that sounds loaded while its spray touches something: counts the hits of `spray`'s
// particles and turns them into a load of 0..1 (full at `hitsPerSecondForFullLoad`, rising over
// `attack` and falling over `release` seconds). Under load the `motor` source's pitch falls
// towards `loadedPitch` (the motor slows as it works) and the `contact` source (a looping
// grinding or spattering sound) rises to its full volume; the contact source's object moves to
// where the hits land, so a spatial contact sound comes from the surface being worked. The
// contact source plays exactly while the motor does: whoever starts and stops the motor (and
// the sound switch that lets it play) decides for both.
class SprayContactSound : public Behaviour {
 public:
  Ref<ParticleSystem> spray;
  Ref<AudioSource> motor;
  Ref<AudioSource> contact;
  float loadedPitch = 0.86f;
  float hitsPerSecondForFullLoad = 900;
  float attack = 0.06f;
  float release = 0.3f;
  float contactVolume = 1;

  float load() const { return load_; }

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  void Listen();
  void OnHit(const ParticleCollisionEvent& hit);

  float load_ = 0;
  int hits_ = 0;
  float sumX_ = 0, sumY_ = 0, sumZ_ = 0;
  int listener_ = -1;
  Ref<ParticleSystem> listening_;
};

}  // namespace engine
