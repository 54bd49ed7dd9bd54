/*
 * Mixes decaying sine partials into an interleaved buffer, one note after another. The constructor
 * drops unusable notes, sorts the rest by start and records how long the longest one sounds,
 * release included. Render relies on both the order and that length to jump to the notes that can
 * reach the buffer, then works out each partial from the sample index, so calls may come in any
 * order.
 */
#include "engine/audio/Sequencer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace engine {

Sequencer::Sequencer(std::vector<SynthInstrument> instruments, std::vector<SynthNote> notes,
                     int sampleRate, int channels)
    : instruments_(std::move(instruments)),
      notes_(std::move(notes)),
      rate_(std::max(sampleRate, 1000)),
      channels_(std::clamp(channels, 1, 2)) {
  // The isfinite tests also keep NaN out of the sort, whose comparison needs a consistent order.
  std::erase_if(notes_, [&](const SynthNote& n) {
    return n.instrument < 0 || n.instrument >= static_cast<int>(instruments_.size()) ||
           !std::isfinite(n.start) || !std::isfinite(n.length) || !std::isfinite(n.hz) ||
           n.start < 0 || n.length < 0 || n.hz <= 0;
  });
  std::stable_sort(notes_.begin(), notes_.end(),
                   [](const SynthNote& a, const SynthNote& b) { return a.start < b.start; });
  for (const SynthNote& n : notes_) {
    const double sounding = n.length + instruments_[static_cast<std::size_t>(n.instrument)].release;
    longest_ = std::max(longest_, sounding);
    length_ = std::max(length_, n.start + sounding);
  }
}

void Sequencer::Render(std::int64_t first, int count, float* out) const {
  const auto cc = static_cast<std::size_t>(channels_);
  std::fill(out, out + static_cast<std::size_t>(count) * cc, 0.0f);
  const double rate = rate_;
  const double t0 = static_cast<double>(first) / rate;
  const double t1 = static_cast<double>(first + count) / rate;
  // A note that starts before t0 - longest_ has ended by t0: with longest_ at 2 s and t0 at 10 s,
  // the search begins with notes from 8 s on.
  auto it = std::lower_bound(notes_.begin(), notes_.end(), t0 - longest_,
                             [](const SynthNote& n, double t) { return n.start < t; });
  for (; it != notes_.end() && it->start < t1; ++it) {
    const SynthNote& n = *it;
    const SynthInstrument& inst = instruments_[static_cast<std::size_t>(n.instrument)];
    const double end = n.start + n.length + inst.release;
    if (end <= t0) continue;
    const auto fa = std::max(first, static_cast<std::int64_t>(std::ceil(n.start * rate)));
    const auto fb = std::min(first + count, static_cast<std::int64_t>(std::ceil(end * rate)));
    if (fb <= fa) continue;
    // Pan becomes an angle of 0 to pi/2, and sqrt2 puts a centred note at gain 1 on both sides;
    // hard left gives 1.41 and 0, the same total power.
    const float theta = (std::clamp(n.pan, -1.0f, 1.0f) + 1) * std::numbers::pi_v<float> / 4;
    const float gains[2] = {channels_ == 1 ? 1.0f : std::cos(theta) * std::numbers::sqrt2_v<float>,
                            channels_ == 1 ? 1.0f : std::sin(theta) * std::numbers::sqrt2_v<float>};
    for (const SynthPartial& p : inst.partials) {
      const double hz = static_cast<double>(n.hz) * p.ratio;
      // At or above half the sample rate a partial would alias to a wrong pitch.
      if (hz >= rate / 2) continue;
      const double w = 2 * std::numbers::pi * hz / rate;
      const double since = static_cast<double>(fa) / rate - n.start;
      // The phase is computed once, at sample fa; each multiplication by step then turns z by one
      // sample's angle, which spares a sine call per sample.
      std::complex<double> z = std::polar(1.0, w * since * rate);
      const std::complex<double> step = std::polar(1.0, w);
      double amp = static_cast<double>(n.velocity) * p.amplitude * std::exp(-p.decay * since);
      const double fall = std::exp(-static_cast<double>(p.decay) / rate);
      for (std::int64_t f = fa; f < fb; ++f) {
        const double t = static_cast<double>(f) / rate - n.start;
        double env = inst.attack > 0 ? std::min(1.0, t / inst.attack) : 1.0;
        if (t > n.length) env *= std::max(0.0, 1 - (t - n.length) / std::max(inst.release, 1e-3f));
        const auto v = static_cast<float>(amp * env * z.imag());
        float* o = out + static_cast<std::size_t>(f - first) * cc;
        for (std::size_t c = 0; c < cc; ++c) o[c] += v * gains[c];
        z *= step;
        amp *= fall;
      }
    }
  }
}

}  // namespace engine
