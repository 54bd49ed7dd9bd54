#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/sdk/AdScreen.h"
#include "platform/sdk/SdkScript.h"

namespace platform::sdk {

// The one full-screen ad a simulated SDK may have open: its countdown and whether it may be
// closed yet. Plain state; the owning simulator locks around it and schedules the events.
class AdOverlay {
 public:
  struct Showing {
    std::string kind;
    std::string adUnitId;
    bool rewarded = false;
    double startMs = 0.0;  // when the ad appears (after the show latency)
    double durationMs = 0.0;
    double closableAfterMs = 0.0;
    AdShowOutcome outcome;
  };

  // Opens a new showing and returns its token; scheduled work for an older token is stale.
  std::uint64_t Open(Showing showing);
  void Close() { open_ = false; }
  void MarkWatchedToEnd() { watchedToEnd_ = true; }

  bool IsOpen() const { return open_; }
  bool IsCurrent(std::uint64_t token) const { return open_ && token == token_; }
  std::uint64_t token() const { return token_; }
  const Showing& showing() const { return showing_; }
  bool WatchedToEnd() const { return watchedToEnd_; }
  bool CanClose(double nowMs) const;
  double EndMs() const { return showing_.startMs + showing_.durationMs; }
  std::optional<OverlayState> State(double nowMs) const;

 private:
  Showing showing_;
  std::uint64_t token_ = 0;
  bool open_ = false;
  bool watchedToEnd_ = false;
};

}  // namespace platform::sdk
