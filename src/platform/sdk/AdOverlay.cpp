#include "platform/sdk/AdOverlay.h"

#include <algorithm>

namespace platform::sdk {

std::uint64_t AdOverlay::Open(Spec spec) {
  spec_ = std::move(spec);
  open_ = true;
  watchedToEnd_ = false;
  return ++token_;
}

bool AdOverlay::CanClose(double nowMs) const {
  if (!open_ || nowMs < spec_.startMs) return false;
  return watchedToEnd_ || nowMs >= spec_.startMs + spec_.closableAfterMs;
}

std::optional<OverlayState> AdOverlay::State(double nowMs) const {
  if (!open_) return std::nullopt;
  OverlayState state;
  state.kind = spec_.kind;
  state.adUnitId = spec_.adUnitId;
  const double remainingMs =
      watchedToEnd_ ? 0.0 : std::clamp(EndMs() - nowMs, 0.0, spec_.durationMs);
  state.remainingSeconds = remainingMs / 1000.0;
  state.canClose = CanClose(nowMs);
  state.rewarded = spec_.rewarded;
  state.watchedToEnd = watchedToEnd_;
  return state;
}

}  // namespace platform::sdk
