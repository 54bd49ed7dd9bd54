#pragma once

#include <functional>
#include <vector>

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
  // Which side of the cutoff A counts from the next publication on; the watches stay.
  void SetCounts(Counts counts);

  // Told whether the share still to do is below the watch's threshold, each time that changes.
  using ThresholdCallback = std::function<void(bool below)>;
  // Watches the share still to do, r = A / N in 32-bit floating point (r = 1 - A / N with
  // `inverse`): `callback(true)` when r falls below `threshold`, `callback(false)` when it is no
  // longer below. Judged at once (a share already below calls back inside this call), then
  // whenever the counts change (every publication and SetAlphaCount). While N is 0 there is
  // nothing to measure and r is never below. Returns the watch's id for Unwatch.
  int WatchBelow(float threshold, bool inverse, ThresholdCallback callback);
  // Ends a watch; an unknown id does nothing. A callback may end its own watch.
  void Unwatch(int id);
  int watchCount() const;

 private:
  struct Watch {
    int id = 0;
    float threshold = 0;
    bool inverse = false;
    bool below = false;
    ThresholdCallback callback;
  };

  void Publish();
  bool Below(const Watch& watch) const;
  // Calls back every watch whose verdict changed with the counts.
  void JudgeWatches();

  engine::Log& log_;
  Counts counts_;
  PaintableTexture* texture_ = nullptr;
  int alphaCount_ = 0;
  int total_ = 0;
  std::vector<Watch> watches_;
  int nextWatchId_ = 1;
};

}  // namespace platform::painting
