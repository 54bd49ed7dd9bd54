#include "platform/painting/ParticleToggleComponent.h"

#include "engine/core/Engine.h"
#include "engine/fx/ParticleSystem.h"

namespace platform::painting {

// Looks the particle system up on every call, so a spray destroyed meanwhile reads as stopped.
class ParticleToggleComponent::Target : public ParticleSystemControl {
 public:
  explicit Target(const ParticleToggleComponent& owner) : owner_(owner) {}
  void Play() override {
    if (auto* system = owner_.targetParticleSystem.get()) system->Play();
  }
  void Stop() override {
    if (auto* system = owner_.targetParticleSystem.get()) system->Stop();
  }
  bool isPlaying() const override {
    const auto* system = owner_.targetParticleSystem.get();
    return system && system->isPlaying();
  }

 private:
  const ParticleToggleComponent& owner_;
};

ParticleToggleComponent::ParticleToggleComponent() : target_(std::make_unique<Target>(*this)) {}

ParticleToggleComponent::~ParticleToggleComponent() = default;

void ParticleToggleComponent::Set(bool on) {
  if (!toggle_) toggle_ = std::make_unique<ParticleToggle>(engine().log());
  // A spray that is gone (or never set) is the toggle's missing target, logged once while it
  // stays missing.
  ParticleSystemControl* target = targetParticleSystem ? target_.get() : nullptr;
  if (toggle_->target() != target) toggle_->setTarget(target);
  toggle_->Set(on);
}

}  // namespace platform::painting
