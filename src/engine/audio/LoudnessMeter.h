#pragma once

#include <cstddef>
#include <vector>

#include "engine/audio/Biquad.h"

namespace engine {

// Integrated loudness after ITU-R BS.1770-4: each channel K-weighted (a high shelf of about
// +4 dB above 1.5 kHz, then a high pass at about 38 Hz), mean square over 400 ms blocks that
// overlap by 75 %, the blocks gated absolutely at -70 LUFS and then relatively at 10 LU under the
// mean of what passed; the result in LUFS. Channels are weighted 1 (left, right or mono).
class LoudnessMeter {
 public:
  static constexpr double kAbsoluteGate = -70.0;
  static constexpr double kRelativeGate = -10.0;
  static constexpr double kSilence = -200.0;  // what Integrated() reports when every block gates

  LoudnessMeter(int channels, int sampleRate);

  // The two K-weighting stages at a sample rate (the standard gives them at 48 kHz; others are
  // derived from the same analogue prototype).
  static Biquad::Coefficients PreFilter(double sampleRate);
  static Biquad::Coefficients RlbFilter(double sampleRate);

  void Add(const float* interleaved, std::size_t frames);
  double Integrated() const;
  // Loudness of each 400 ms block so far (ungated), in LUFS.
  std::vector<double> BlockLoudness() const;

 private:
  int channels_, rate_;
  std::size_t stepFrames_;  // 100 ms
  std::vector<Biquad> pre_, rlb_;
  std::vector<double> stepPower_;  // mean square of each whole 100 ms step, channels summed
  double accumulated_ = 0;
  std::size_t inStep_ = 0;
};

}  // namespace engine
