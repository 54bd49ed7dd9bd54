/*
 * Computes the coefficients of the filter designs declared in Biquad. Each design turns its corner
 * into an angular frequency through Omega, fills a Raw set and has Normalised scale it. The filter
 * returned starts with cleared state, so assigning a new design to one in use also drops its
 * history.
 */
#include "engine/audio/Biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

struct Raw {
  double b0, b1, b2, a0, a1, a2;
};

// Divides everything by a0, because Process has no a0 term and takes it to be 1. a0 must not be
// zero.
Biquad Normalised(const Raw& r) {
  Biquad::Coefficients c;
  c.b0 = r.b0 / r.a0;
  c.b1 = r.b1 / r.a0;
  c.b2 = r.b2 / r.a0;
  c.a1 = r.a1 / r.a0;
  c.a2 = r.a2 / r.a0;
  return Biquad(c);
}

// Angular frequency, kept below Nyquist so a design asked for too high a corner stays stable.
double Omega(double rate, double hz) {
  // At a rate of 48000, a request for 30000 Hz becomes 23520. The lower bound of 1 Hz keeps
  // sin(w), and so alpha, above zero.
  return 2 * std::numbers::pi * std::clamp(hz, 1.0, 0.49 * rate) / rate;
}

}  // namespace

// `q` must not be zero, as alpha divides by it. Gain at 0 Hz is exactly 1, since both coefficient
// sums come to 2 * (1 - cw).
Biquad Biquad::LowPass(double rate, double hz, double q) {
  double w = Omega(rate, hz), cw = std::cos(w), alpha = std::sin(w) / (2 * q);
  return Normalised({(1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha});
}

// The numerator sums to zero, so a constant offset is removed entirely.
Biquad Biquad::HighPass(double rate, double hz, double q) {
  double w = Omega(rate, hz), cw = std::cos(w), alpha = std::sin(w) / (2 * q);
  return Normalised({(1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha});
}

Biquad Biquad::BandPass(double rate, double hz, double q) {
  double w = Omega(rate, hz), cw = std::cos(w), alpha = std::sin(w) / (2 * q);
  return Normalised({alpha, 0, -alpha, 1 + alpha, -2 * cw, 1 - alpha});
}

Biquad Biquad::Peaking(double rate, double hz, double q, double db) {
  double w = Omega(rate, hz), cw = std::cos(w), alpha = std::sin(w) / (2 * q);
  // The square root of the linear gain, hence 40 and not 20: numerator and denominator each supply
  // one factor. For 12 dB a is about 1.995 and the centre gain a * a about 3.98; at 0 dB both
  // sides match and the signal passes unchanged.
  double a = std::pow(10.0, db / 40);
  return Normalised({1 + alpha * a, -2 * cw, 1 - alpha * a, 1 + alpha / a, -2 * cw, 1 - alpha / a});
}

// Gain is a * a at 0 Hz and falls to 1 towards Nyquist; a negative `db` cuts instead.
Biquad Biquad::LowShelf(double rate, double hz, double db) {
  double w = Omega(rate, hz), cw = std::cos(w), a = std::pow(10.0, db / 40);
  double alpha = std::sin(w) / 2 * std::sqrt(2.0), s = 2 * std::sqrt(a) * alpha;
  return Normalised({a * ((a + 1) - (a - 1) * cw + s), 2 * a * ((a - 1) - (a + 1) * cw),
                     a * ((a + 1) - (a - 1) * cw - s), (a + 1) + (a - 1) * cw + s,
                     -2 * ((a - 1) + (a + 1) * cw), (a + 1) + (a - 1) * cw - s});
}

// Mirror of LowShelf: 1 at 0 Hz and a * a at Nyquist.
Biquad Biquad::HighShelf(double rate, double hz, double db) {
  double w = Omega(rate, hz), cw = std::cos(w), a = std::pow(10.0, db / 40);
  double alpha = std::sin(w) / 2 * std::sqrt(2.0), s = 2 * std::sqrt(a) * alpha;
  return Normalised({a * ((a + 1) + (a - 1) * cw + s), -2 * a * ((a - 1) + (a + 1) * cw),
                     a * ((a + 1) + (a - 1) * cw - s), (a + 1) - (a - 1) * cw + s,
                     2 * ((a - 1) - (a + 1) * cw), (a + 1) - (a - 1) * cw - s});
}

}  // namespace engine
