/*
 * Measures loudness in LUFS in the manner of ITU-R BS.1770. Add filters each channel through two
 * stages and stores the mean power of every 100 ms step. BlockLoudness and Integrated then combine
 * four neighbouring steps into overlapping 400 ms blocks, without changing the stored state.
 */
#include "engine/audio/LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

// Zero power has no logarithm, so silence maps to kSilence.
double Lufs(double meanSquare) {
  return meanSquare > 0 ? -0.691 + 10 * std::log10(meanSquare) : LoudnessMeter::kSilence;
}

}  // namespace

// A high shelf: gain 1 at 0 Hz, rising to vh, about 1.58 or 4 dB. Deriving it through the tangent
// for the given rate keeps the curve in place at rates other than 48000.
Biquad::Coefficients LoudnessMeter::PreFilter(double sampleRate) {
  const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
  const double k = std::tan(std::numbers::pi * f0 / sampleRate);
  const double vh = std::pow(10.0, gainDb / 20), vb = std::pow(vh, 0.4996667741545416);
  const double a0 = 1 + k / q + k * k;
  Biquad::Coefficients c;
  c.b0 = (vh + vb * k / q + k * k) / a0;
  c.b1 = 2 * (k * k - vh) / a0;
  c.b2 = (vh - vb * k / q + k * k) / a0;
  c.a1 = 2 * (k * k - 1) / a0;
  c.a2 = (1 - k / q + k * k) / a0;
  return c;
}

// A high-pass stage; 1, -2, 1 sums to zero and so blocks a constant offset.
Biquad::Coefficients LoudnessMeter::RlbFilter(double sampleRate) {
  const double f0 = 38.13547087602444, q = 0.5003270373238773;
  const double k = std::tan(std::numbers::pi * f0 / sampleRate);
  const double a0 = 1 + k / q + k * k;
  Biquad::Coefficients c;
  c.b0 = 1;
  c.b1 = -2;
  c.b2 = 1;
  c.a1 = 2 * (k * k - 1) / a0;
  c.a2 = (1 - k / q + k * k) / a0;
  return c;
}

// The lower limit of 8000 keeps a step at 800 frames or more, so Add never divides by zero. Every
// channel needs its own filter pair because the filters hold state.
LoudnessMeter::LoudnessMeter(int channels, int sampleRate)
    : channels_(std::max(channels, 1)),
      rate_(std::max(sampleRate, 8000)),
      stepFrames_(static_cast<std::size_t>(rate_ / 10)) {
  for (int c = 0; c < channels_; ++c) {
    pre_.emplace_back(PreFilter(rate_));
    rlb_.emplace_back(RlbFilter(rate_));
  }
}

// May be fed in pieces of any size, as filter state and the partial step carry over. Channel
// powers are summed with equal weight, and an unfinished step is not yet part of any result.
void LoudnessMeter::Add(const float* interleaved, std::size_t frames) {
  const auto cc = static_cast<std::size_t>(channels_);
  for (std::size_t f = 0; f < frames; ++f) {
    for (std::size_t c = 0; c < cc; ++c) {
      double y = rlb_[c].Process(pre_[c].Process(static_cast<double>(interleaved[f * cc + c])));
      accumulated_ += y * y;
    }
    if (++inStep_ == stepFrames_) {
      stepPower_.push_back(accumulated_ / static_cast<double>(stepFrames_));
      accumulated_ = 0;
      inStep_ = 0;
    }
  }
}

std::vector<double> LoudnessMeter::BlockLoudness() const {
  std::vector<double> out;
  // Each step from the fourth on closes a block: 10 steps give 7 blocks, fewer than 4 give none.
  for (std::size_t i = 3; i < stepPower_.size(); ++i)
    out.push_back(
        Lufs((stepPower_[i - 3] + stepPower_[i - 2] + stepPower_[i - 1] + stepPower_[i]) / 4));
  return out;
}

double LoudnessMeter::Integrated() const {
  std::vector<double> blocks;
  for (std::size_t i = 3; i < stepPower_.size(); ++i)
    blocks.push_back((stepPower_[i - 3] + stepPower_[i - 2] + stepPower_[i - 1] + stepPower_[i]) /
                     4);
  // Averages power, not decibels, over the blocks louder than `gate`, and returns 0 when none
  // pass.
  auto gatedMean = [&](double gate) {
    double sum = 0;
    std::size_t n = 0;
    for (double z : blocks)
      if (Lufs(z) > gate) {
        sum += z;
        ++n;
      }
    return n ? sum / static_cast<double>(n) : 0.0;
  };
  const double absolute = gatedMean(kAbsoluteGate);
  if (absolute <= 0) return kSilence;
  // The second gate is set relative to the loudness found by the first pass, so quiet stretches do
  // not pull down the result.
  return Lufs(gatedMean(Lufs(absolute) + kRelativeGate));
}

}  // namespace engine
