#include "engine/audio/AudioLimiter.h"

#include <algorithm>
#include <cmath>

namespace engine {

void AudioLimiter::Reset() {
  channels_ = rate_ = lookAhead_ = 0;
}

void AudioLimiter::Configure(int channels, int sampleRate) {
  channels_ = channels;
  rate_ = sampleRate;
  lookAhead_ = std::max(1, static_cast<int>(std::lround(kLookAheadSeconds * sampleRate)));
  // The mean of the last lookAhead_ gains holds the frame lookAhead_ - 1 frames back.
  delay_.assign(static_cast<std::size_t>(lookAhead_ - 1) * static_cast<std::size_t>(channels),
                0.0f);
  required_.assign(static_cast<std::size_t>(lookAhead_), 1.0);
  released_.assign(static_cast<std::size_t>(lookAhead_), 1.0);
  releasedSum_ = lookAhead_;
  release_ = 1;
  releaseCoef_ = 1 - std::exp(-1.0 / (kReleaseSeconds * sampleRate));
  lastGain_ = 1;
  pos_ = 0;
  delayPos_ = 0;
}

void AudioLimiter::Process(float* samples, int frames, int channels, int sampleRate) {
  if (!samples || frames <= 0 || channels <= 0 || sampleRate <= 0) return;
  if (channels != channels_ || sampleRate != rate_) Configure(channels, sampleRate);
  const auto cc = static_cast<std::size_t>(channels);
  const auto window = static_cast<std::size_t>(lookAhead_);
  for (int f = 0; f < frames; ++f) {
    float* frame = samples + static_cast<std::size_t>(f) * cc;
    float peak = 0;
    for (std::size_t c = 0; c < cc; ++c) peak = std::max(peak, std::fabs(frame[c]));
    const auto slot = static_cast<std::size_t>(pos_);
    required_[slot] = peak > kCeiling ? static_cast<double>(kCeiling) / peak : 1.0;
    // Minimum over the look-ahead: every frame still in the delay line is respected.
    double held = *std::min_element(required_.begin(), required_.end());
    release_ = std::min(held, release_ + (1 - release_) * releaseCoef_);
    releasedSum_ += release_ - released_[slot];
    released_[slot] = release_;
    // Each of the averaged gains held the frame leaving the delay line, so their mean does too.
    double gain = std::min(1.0, releasedSum_ / static_cast<double>(window));
    lastGain_ = gain;
    const int delayFrames = lookAhead_ - 1;
    float* delayed =
        delayFrames > 0 ? delay_.data() + static_cast<std::size_t>(delayPos_) * cc : frame;
    for (std::size_t c = 0; c < cc; ++c) {
      float in = frame[c];
      // The running sum may drift by rounding; the clamp only ever catches that last bit.
      frame[c] = std::clamp(static_cast<float>(delayed[c] * gain), -kCeiling, kCeiling);
      if (delayFrames > 0) delayed[c] = in;
    }
    pos_ = (pos_ + 1) % lookAhead_;
    if (delayFrames > 0) delayPos_ = (delayPos_ + 1) % delayFrames;
  }
}

}  // namespace engine
