#pragma once

#include "engine/core/Log.h"
#include "platform/painting/PaintableTexture.h"

namespace platform::painting {

// Reports how much of a paintable texture is covered, as two counts read in its alpha channel:
// the alpha count A and the total N of texels examined (every texel of the mask). A watcher
// takes A / N as the share still to do, which falls below its threshold as the work progresses.
//
// The counts are published on the counter's own schedule: Update() (once per frame, by its
// owner) copies the texture's running count, so reading them costs nothing and never rescans
// the mask. A value set with SetAlphaCount is what alphaCount() reports until the next Update().
class CoverageCounter {
 public:
  // Which side of the texture's alpha cutoff A counts.
  enum class Counts {
    Remaining,  // texels still needing work in the texture's stage; A / N falls with the work
    Done,       // texels already worked; for parts whose watcher inverts the ratio
  };

  explicit CoverageCounter(engine::Log& log, Counts counts = Counts::Remaining);

  // Links the counter to the texture it counts (nullptr unlinks) and publishes at once. The
  // texture must outlive the link.
  void Link(PaintableTexture* texture);
  PaintableTexture* texture() const { return texture_; }
  Counts counts() const { return counts_; }

  void Update();

  int alphaCount() const { return alphaCount_; }
  int total() const { return total_; }

  // Overrides A until the next Update. Setting it to 0 is how the game accepts the texture's
  // current stage as finished: a texture still in its rust stage is re-armed as unpainted, so
  // the counts published from the next Update on measure the painting. Values outside 0..N are
  // logged and ignored.
  void SetAlphaCount(int value);

 private:
  void Publish();

  engine::Log& log_;
  Counts counts_;
  PaintableTexture* texture_ = nullptr;
  int alphaCount_ = 0;
  int total_ = 0;
};

}  // namespace platform::painting
