/*
 * Turns a wanted on or off state into Play or Stop on a borrowed particle system, calling only
 * when its reported state differs.
 */
#include "platform/painting/ParticleToggle.h"

namespace platform::painting {

ParticleToggle::ParticleToggle(engine::Log& log, ParticleSystemControl* target)
    : log_(log), target_(target) {}

void ParticleToggle::setTarget(ParticleSystemControl* target) {
  target_ = target;
  // Any call re-arms the warning, even one passing the same target or null.
  warnedMissing_ = false;
}

void ParticleToggle::Set(bool on) {
  if (!target_) {
    if (!warnedMissing_) {
      log_.Warning("Particle toggle has no target particle system");
      warnedMissing_ = true;
    }
    return;
  }
  if (on && !target_->isPlaying()) {
    target_->Play();
  } else if (!on && target_->isPlaying()) {
    target_->Stop();
  }
}

}  // namespace platform::painting
