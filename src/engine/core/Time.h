#pragma once

namespace engine {

// Frame timing. Game time advances by deltaTime = unscaled frame time x timeScale.
struct Time {
  static constexpr double kFixedDeltaTime = 0.02;
  // Frames longer than this are clamped, so a stall does not turn into a burst of fixed steps.
  static constexpr double kMaximumDeltaTime = 1.0 / 3.0;

  double time = 0;              // game time, seconds
  double unscaledTime = 0;      // real time since start, seconds
  float deltaTime = 0;          // this frame, scaled
  float unscaledDeltaTime = 0;  // this frame, unscaled
  float timeScale = 1;
  double fixedTime = 0;
  long frameCount = 0;
  bool inFixedStep = false;
};

}  // namespace engine
