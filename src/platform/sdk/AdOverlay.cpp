/*
 * Tracks one full-screen ad against times passed in by the caller, so the countdown and
 * closability are worked out on demand and nothing ticks here.
 */
#include "platform/sdk/AdOverlay.h"

#include <algorithm>

namespace platform::sdk {

std::uint64_t AdOverlay::Open(Showing showing) {
  showing_ = std::move(showing);
  open_ = true;
  watchedToEnd_ = false;
  return ++token_;
}

bool AdOverlay::CanClose(double nowMs) const {
  if (!open_ || nowMs < showing_.startMs) return false;
  return watchedToEnd_ || nowMs >= showing_.startMs + showing_.closableAfterMs;
}

std::optional<OverlayState> AdOverlay::State(double nowMs) const {
  if (!open_) return std::nullopt;
  OverlayState state;
  state.kind = showing_.kind;
  state.adUnitId = showing_.adUnitId;
  // The clamp holds the countdown during the show latency: start 200, duration 5000 and now 0 give
  // 5200, reported as 5000.
  const double remainingMs =
      watchedToEnd_ ? 0.0 : std::clamp(EndMs() - nowMs, 0.0, showing_.durationMs);
  state.remainingSeconds = remainingMs / 1000.0;
  state.canClose = CanClose(nowMs);
  state.rewarded = showing_.rewarded;
  state.watchedToEnd = watchedToEnd_;
  return state;
}

}  // namespace platform::sdk
