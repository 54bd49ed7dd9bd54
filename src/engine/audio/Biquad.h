#pragma once

#include <cstdint>

namespace engine {

// A second-order IIR filter (transposed direct form II, double precision), with the usual
// designs from the Audio EQ Cookbook. Used to shape synthesised sounds and to measure them.
class Biquad {
 public:
  struct Coefficients {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;  // a0 normalised to 1
  };

  Biquad() = default;
  explicit Biquad(const Coefficients& c) : c_(c) {}

  static Biquad LowPass(double rate, double hz, double q = 0.7071);
  static Biquad HighPass(double rate, double hz, double q = 0.7071);
  // Unit gain at the centre frequency.
  static Biquad BandPass(double rate, double hz, double q);
  static Biquad Peaking(double rate, double hz, double q, double db);
  static Biquad LowShelf(double rate, double hz, double db);
  static Biquad HighShelf(double rate, double hz, double db);

  double Process(double x) {
    double y = c_.b0 * x + z1_;
    z1_ = c_.b1 * x - c_.a1 * y + z2_;
    z2_ = c_.b2 * x - c_.a2 * y;
    return y;
  }
  float Process(float x) { return static_cast<float>(Process(static_cast<double>(x))); }
  void Reset() { z1_ = z2_ = 0; }
  const Coefficients& coefficients() const { return c_; }

 private:
  Coefficients c_;
  double z1_ = 0, z2_ = 0;
};

// Repeatable white noise (xorshift32): the same seed gives the same sound on every run.
class WhiteNoise {
 public:
  explicit WhiteNoise(std::uint32_t seed = 1) : x_(seed ? seed : 0x9e3779b9u) {}
  // Uniform in -1..1.
  float Next() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 17;
    x_ ^= x_ << 5;
    return static_cast<float>(x_) / 2147483648.0f - 1.0f;
  }
  // Uniform in 0..1.
  float Uniform() { return 0.5f * (Next() + 1.0f); }

 private:
  std::uint32_t x_;
};

}  // namespace engine
