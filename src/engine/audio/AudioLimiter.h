#pragma once

#include <vector>

namespace engine {

// Keeps the master sum under `ceiling` without clipping: a look-ahead peak limiter. Each frame's
// required gain (ceiling / peak, at most 1) is held as a minimum over the look-ahead, released
// smoothly back to 1, and averaged over the look-ahead so the gain glides down before a peak
// instead of stepping. The output is delayed by the look-ahead; by construction the gain that
// meets a frame is never above the gain that frame requires, so no output sample exceeds the
// ceiling.
class AudioLimiter {
 public:
  static constexpr float kCeiling = 0.944f;  // -0.5 dBFS
  static constexpr double kLookAheadSeconds = 0.0015;
  static constexpr double kReleaseSeconds = 0.12;

  // Processes `frames` interleaved frames in place. A change of rate or channel count starts
  // afresh.
  void Process(float* samples, int frames, int channels, int sampleRate);
  // The gain applied to the last frame, for meters and tests.
  float gain() const { return static_cast<float>(lastGain_); }
  // Frames by which the output lags the input.
  int latency() const { return lookAhead_ > 0 ? lookAhead_ - 1 : 0; }
  void Reset();

 private:
  void Configure(int channels, int sampleRate);

  int channels_ = 0, rate_ = 0, lookAhead_ = 0;
  std::vector<float> delay_;      // lookAhead_ - 1 frames of input, ring
  std::vector<double> required_;  // lookAhead_ required gains, ring
  std::vector<double> released_;  // lookAhead_ released gains, ring (for the average)
  double releasedSum_ = 0;
  double release_ = 1, releaseCoef_ = 0;
  double lastGain_ = 1;
  int pos_ = 0, delayPos_ = 0;
};

}  // namespace engine
