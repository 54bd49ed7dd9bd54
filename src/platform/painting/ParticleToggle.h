#pragma once

#include "engine/core/Log.h"

namespace platform::painting {

// The controls of a particle system that a toggle drives (a spray).
class ParticleSystemControl {
 public:
  virtual ~ParticleSystemControl() = default;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual bool isPlaying() const = 0;
};

// Plays or stops its target particle system. Asking for the state it is already in changes
// nothing, so it can be driven every frame from a held button.
class ParticleToggle {
 public:
  explicit ParticleToggle(engine::Log& log, ParticleSystemControl* target = nullptr);

  // The target is not owned and must outlive the toggle's use of it.
  ParticleSystemControl* target() const { return target_; }
  void setTarget(ParticleSystemControl* target);

  // Plays the target when `on` and it is stopped, stops it when not `on` and it plays. Without a
  // target, logs once and does nothing.
  void Set(bool on);

 private:
  engine::Log& log_;
  ParticleSystemControl* target_;
  bool warnedMissing_ = false;
};

}  // namespace platform::painting
