#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/math/Color.h"

namespace platform::sdk {

// What a simulated ad SDK has on screen, for the window front end to draw (a banner strip, a
// full-screen overlay with countdown and close button) and for headless runs and tests to read.

enum class AdScreenPosition { TopCenter, BottomCenter };

struct BannerState {
  std::string kind;  // "Banner" or "MRec"
  std::string adUnitId;
  AdScreenPosition position = AdScreenPosition::TopCenter;
  int widthDp = 320;
  int heightDp = 50;
  engine::Color background = engine::Color::clear();
};

struct OverlayState {
  std::string kind;  // "Interstitial", "Rewarded" or "RewardedInterstitial"
  std::string adUnitId;
  double remainingSeconds = 0.0;  // countdown to the end of the ad
  bool canClose = false;
  bool rewarded = false;  // a rewarded kind
  bool watchedToEnd = false;
};

struct AdScreenState {
  std::vector<BannerState> banners;  // visible ones only
  std::optional<OverlayState> overlay;
};

}  // namespace platform::sdk
