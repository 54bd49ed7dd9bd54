/*
 * Ties a CoverageCounter, created on first use, to the mask of a linked component. Setting,
 * publishing or watching counts first compares the counter's mask with the component's current one
 * and relinks if they differ, so the per-frame Update also notices a mask that appears or goes
 * away later.
 */
#include "platform/painting/CoverageCounterComponent.h"

#include <utility>

#include "engine/core/Engine.h"

namespace platform::painting {

CoverageCounterComponent::CoverageCounterComponent() = default;

CoverageCounterComponent::~CoverageCounterComponent() = default;

CoverageCounter& CoverageCounterComponent::Counter() {
  if (!counter_) counter_ = std::make_unique<CoverageCounter>(engine().log(), counts);
  return *counter_;
}

void CoverageCounterComponent::Link(PaintableTextureComponent* texture) {
  Counter().SetCounts(counts);
  linked_ = texture;
  PaintableTexture* mask = texture ? texture->texture() : nullptr;
  if (texture && !mask) {
    engine().log().Warning("Coverage counter on " + gameObject().name() +
                           ": the paintable texture is not configured; nothing to count");
  }
  // Counter() above has already created counter_, even when unlinking.
  counter_->Link(mask);
}

void CoverageCounterComponent::SyncLink() {
  PaintableTexture* mask = linked_ ? linked_->texture() : nullptr;
  // Linking publishes and judges the watches at once, so it is done only when the mask changed.
  if (counter_ && counter_->texture() != mask) counter_->Link(mask);
}

void CoverageCounterComponent::SetAlphaCount(int value) {
  // Comes first because the value is checked against the current mask's total, and 0 advances that
  // mask's stage.
  SyncLink();
  Counter().SetAlphaCount(value);
}

void CoverageCounterComponent::Refresh() {
  SyncLink();
  Counter().Update();
}

int CoverageCounterComponent::WatchBelow(float threshold, bool inverse,
                                         CoverageCounter::ThresholdCallback callback) {
  SyncLink();
  return Counter().WatchBelow(threshold, inverse, std::move(callback));
}

void CoverageCounterComponent::Unwatch(int id) {
  if (counter_) counter_->Unwatch(id);
}

void CoverageCounterComponent::Update() {
  Refresh();
}

}  // namespace platform::painting
