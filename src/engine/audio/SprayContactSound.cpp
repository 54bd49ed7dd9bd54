/*
 * Turns particle hits into a smoothed load that drives two audio sources. The collision callback
 * just counts hits and sums their positions between frames; LateUpdate converts the count to a
 * rate, eases the load towards it, moves the contact source to the mean hit point and clears the
 * sums.
 */
#include "engine/audio/SprayContactSound.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/math/Mathf.h"

namespace engine {

void SprayContactSound::Listen() {
  // LateUpdate calls this too, so a spray reassigned at run time is picked up; an unchanged one
  // returns here.
  if (listening_.get() == spray.get() && (listener_ >= 0 || !spray)) return;
  if (listening_ && listener_ >= 0) listening_->RemoveCollisionListener(listener_);
  listener_ = -1;
  listening_ = spray;
  if (!spray) return;
  // The callback holds a Ref and tests it, because the particle system may outlive this component.
  Ref<SprayContactSound> self(this);
  listener_ =
      spray->AddCollisionListener([self](ParticleSystem&, const ParticleCollisionEvent& hit) {
        if (self) self->OnHit(hit);
      });
}

void SprayContactSound::OnEnable() {
  Listen();
}

void SprayContactSound::OnDisable() {
  if (listening_ && listener_ >= 0) listening_->RemoveCollisionListener(listener_);
  listener_ = -1;
  listening_.reset();
  load_ = 0;
  hits_ = 0;
}

void SprayContactSound::OnHit(const ParticleCollisionEvent& hit) {
  ++hits_;
  sumX_ += hit.intersection.x;
  sumY_ += hit.intersection.y;
  sumZ_ += hit.intersection.z;
}

void SprayContactSound::LateUpdate() {
  Listen();
  const float dt = engine().time().deltaTime;
  if (dt > 0) {
    const float rate = static_cast<float>(hits_) / dt;
    const float target = Mathf::Clamp01(rate / std::max(hitsPerSecondForFullLoad, 1.0f));
    const float seconds = target > load_ ? attack : release;
    // Exponential easing makes the result independent of the frame rate: over a time equal to
    // `attack` the load covers 63 % of a steady gap, however many frames that takes.
    const float k = 1 - std::exp(-dt / std::max(seconds, 1e-3f));
    load_ += (target - load_) * k;
  }
  if (hits_ > 0 && contact) {
    const float n = static_cast<float>(hits_);
    contact->transform().setPosition({sumX_ / n, sumY_ / n, sumZ_ / n});
  }
  hits_ = 0;
  sumX_ = sumY_ = sumZ_ = 0;
  if (motor) motor->setPitch(Mathf::Lerp(1.0f, loadedPitch, load_));
  if (!contact) return;
  contact->setVolume(contactVolume * load_);
  // The contact sound runs exactly while the motor does.
  const bool running = motor && motor->isPlaying();
  if (running && !contact->isPlaying() && contact->isActiveAndEnabled()) {
    contact->Play();
  } else if (!running && contact->isPlaying()) {
    contact->Stop();
    load_ = 0;
  }
}

}  // namespace engine
