#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "platform/painting/CoverageCounter.h"
#include "platform/painting/PaintableTextureComponent.h"

namespace platform::painting {

// The scene form of CoverageCounter: publishes the alpha count A and the total N of a linked
// paintable texture once per frame (in Update, after the frame's particle hits were stamped), so
// readers between frames see the counts of the mask as it is.
class CoverageCounterComponent : public engine::Behaviour {
 public:
  // Which side of the cutoff A counts; takes effect at the next Link.
  CoverageCounter::Counts counts = CoverageCounter::Counts::Remaining;

  CoverageCounterComponent();
  ~CoverageCounterComponent() override;

  // Links the counter to a paintable texture component (nullptr unlinks) and publishes at once.
  void Link(PaintableTextureComponent* texture);
  PaintableTextureComponent* linked() const { return linked_.get(); }

  int alphaCount() const { return counter_ ? counter_->alphaCount() : 0; }
  int total() const { return counter_ ? counter_->total() : 0; }
  // Overrides A until the next publication; 0 accepts the rust stage as finished (see
  // CoverageCounter::SetAlphaCount).
  void SetAlphaCount(int value);

  // Publishes the counts now.
  void Refresh();

  // Calls back when the share still to do falls below `threshold` and when it no longer is (see
  // CoverageCounter::WatchBelow); the watches outlive a change of the linked texture.
  int WatchBelow(float threshold, bool inverse, CoverageCounter::ThresholdCallback callback);
  void Unwatch(int id);
  int watchCount() const { return counter_ ? counter_->watchCount() : 0; }

  void Update() override;

 private:
  CoverageCounter& Counter();
  // Follows the linked component's mask: forgets it once the component is gone (before the
  // counter could read freed memory) and picks it up if it was configured after the link.
  void SyncLink();

  std::unique_ptr<CoverageCounter> counter_;
  engine::Ref<PaintableTextureComponent> linked_;
};

}  // namespace platform::painting
