#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/audio/Biquad.h"
#include "engine/audio/LoudnessMeter.h"

namespace {

using engine::Biquad;
using engine::LoudnessMeter;

// A 997 Hz sine of `dbfs` peak level for `seconds`, the same in every channel.
void AddTone(LoudnessMeter& meter, int channels, int rate, double dbfs, double seconds) {
  const double a = std::pow(10.0, dbfs / 20);
  const auto frames = static_cast<std::size_t>(seconds * rate);
  std::vector<float> buf(frames * static_cast<std::size_t>(channels));
  for (std::size_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      buf[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          static_cast<float>(a *
                             std::sin(2 * std::numbers::pi * 997 * static_cast<double>(f) / rate));
  meter.Add(buf.data(), frames);
}

TEST(LoudnessMeterTest, KWeightingAt48kHzIsTheStandardsFilter) {
  const Biquad::Coefficients pre = LoudnessMeter::PreFilter(48000);
  EXPECT_NEAR(pre.b0, 1.53512485958697, 1e-9);
  EXPECT_NEAR(pre.b1, -2.69169618940638, 1e-9);
  EXPECT_NEAR(pre.b2, 1.19839281085285, 1e-9);
  EXPECT_NEAR(pre.a1, -1.69065929318241, 1e-9);
  EXPECT_NEAR(pre.a2, 0.73248077421585, 1e-9);
  const Biquad::Coefficients rlb = LoudnessMeter::RlbFilter(48000);
  EXPECT_EQ(rlb.b0, 1);
  EXPECT_EQ(rlb.b1, -2);
  EXPECT_EQ(rlb.b2, 1);
  EXPECT_NEAR(rlb.a1, -1.99004745483398, 1e-9);
  EXPECT_NEAR(rlb.a2, 0.99007225036621, 1e-9);
}

// Reference levels as in EBU Tech 3341's minimum test signals.
TEST(LoudnessMeterTest, SteadyTonesReadTheirReferenceLoudness) {
  struct Case {
    int channels, rate;
    double dbfs, lufs;
  } cases[] = {
      {2, 48000, -23, -23.0},  // stereo -23 dBFS: -23 LUFS
      {2, 48000, -33, -33.0},
      {1, 48000, 0, -3.01},    // one channel at full scale
      {2, 44100, -23, -23.0},  // the filters are derived for other rates too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dbfs);
    LoudnessMeter meter(c.channels, c.rate);
    AddTone(meter, c.channels, c.rate, c.dbfs, 20);
    EXPECT_NEAR(meter.Integrated(), c.lufs, 0.1);
  }
}

TEST(LoudnessMeterTest, GatingLeavesOutQuietPassagesAndSilence) {
  // Relative gate: 10 s at -36, 60 s at -23, 10 s at -36 reads -23.
  LoudnessMeter relative(2, 48000);
  AddTone(relative, 2, 48000, -36, 10);
  AddTone(relative, 2, 48000, -23, 60);
  AddTone(relative, 2, 48000, -36, 10);
  EXPECT_NEAR(relative.Integrated(), -23.0, 0.1);
  // Absolute gate: 20 s at -72 (under -70 LUFS) and 20 s at -26 read -26.
  LoudnessMeter absolute(2, 48000);
  AddTone(absolute, 2, 48000, -72, 20);
  AddTone(absolute, 2, 48000, -26, 20);
  AddTone(absolute, 2, 48000, -72, 20);
  EXPECT_NEAR(absolute.Integrated(), -26.0, 0.1);
  // Without the gates the quiet parts would have pulled it down by several LU.
  LoudnessMeter silent(1, 48000);
  std::vector<float> zeros(48000 * 3);
  silent.Add(zeros.data(), zeros.size());
  EXPECT_EQ(silent.Integrated(), LoudnessMeter::kSilence);
}

TEST(BiquadTest, DesignsPassAndStopWhereTheySay) {
  auto gain = [](Biquad f, double hz) {
    double peak = 0;
    for (int i = 0; i < 48000; ++i) {
      double y = f.Process(std::sin(2 * std::numbers::pi * hz * i / 48000));
      if (i > 24000) peak = std::max(peak, std::fabs(y));
    }
    return 20 * std::log10(peak);
  };
  EXPECT_NEAR(gain(Biquad::LowPass(48000, 1000), 100), 0, 0.1);
  EXPECT_LT(gain(Biquad::LowPass(48000, 1000), 8000), -30);
  EXPECT_NEAR(gain(Biquad::HighPass(48000, 1000), 10000), 0, 0.1);
  EXPECT_LT(gain(Biquad::HighPass(48000, 1000), 100), -30);
  EXPECT_NEAR(gain(Biquad::BandPass(48000, 2000, 2), 2000), 0, 0.1);
  EXPECT_LT(gain(Biquad::BandPass(48000, 2000, 2), 200), -20);
  EXPECT_NEAR(gain(Biquad::Peaking(48000, 3000, 1, 6), 3000), 6, 0.1);
  EXPECT_NEAR(gain(Biquad::HighShelf(48000, 2000, -9), 15000), -9, 0.3);
  EXPECT_NEAR(gain(Biquad::LowShelf(48000, 300, 4), 40), 4, 0.3);
}

}  // namespace
