#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/Sounds.h"
#include "engine/audio/AudioClip.h"

namespace {

using content::Sounds;

std::vector<float> Frames(const engine::AudioClip& clip, std::size_t first, std::size_t count) {
  std::vector<float> out(count * static_cast<std::size_t>(clip.channels()));
  clip.Read(static_cast<std::int64_t>(first), static_cast<int>(count), out.data(), false);
  return out;
}

double Rms(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += static_cast<double>(v) * v;
  return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

double Correlation(const std::vector<float>& a, const std::vector<float>& b) {
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    ab += static_cast<double>(a[i]) * b[i];
    aa += static_cast<double>(a[i]) * a[i];
    bb += static_cast<double>(b[i]) * b[i];
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

TEST(SoundsTest, EveryClipIsMadeWithinFullScaleAndIsNotSilent) {
  const Sounds& s = Sounds::Get();
  for (const auto& clip : s.All()) {
    ASSERT_NE(clip, nullptr);
    SCOPED_TRACE(clip->name());
    if (clip->generated()) continue;  // the music, below
    const auto& samples = clip->samples();
    ASSERT_EQ(samples.size(), clip->sampleFrames() * static_cast<std::size_t>(clip->channels()));
    float peak = 0;
    for (float v : samples) {
      ASSERT_TRUE(std::isfinite(v));
      peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(Rms(samples), 1e-3);
    EXPECT_EQ(s.Find(clip->name()), clip.get());
  }
  EXPECT_EQ(s.Find("no such sound"), nullptr);
}

// A loop's seam, from its last sample back to its loop start, is no bigger a step than the
// clip's ordinary steps: the loop does not click.
TEST(SoundsTest, LoopsHaveNoSeam) {
  const Sounds& s = Sounds::Get();
  for (const auto& clip : {s.sander, s.sanderContact, s.sprayHiss, s.roomTone}) {
    SCOPED_TRACE(clip->name());
    const auto& v = clip->samples();
    const std::size_t start = clip->loopStart();
    double typical = 0;
    for (std::size_t i = start + 1; i < v.size(); ++i)
      typical = std::max(typical, static_cast<double>(std::fabs(v[i] - v[i - 1])));
    EXPECT_LE(std::fabs(v[start] - v.back()), typical);
  }
  // The spray opens with its valve: a snap louder than the hiss that follows, heard once.
  const auto& spray = s.sprayHiss->samples();
  ASSERT_GT(s.sprayHiss->loopStart(), 0u);
  std::vector<float> valve(spray.begin(), spray.begin() + 200);
  std::vector<float> hiss(spray.begin() + static_cast<long>(s.sprayHiss->loopStart()), spray.end());
  float snap = 0;
  for (float v : valve) snap = std::max(snap, std::fabs(v));
  EXPECT_GT(snap, 3 * Rms(hiss));
}

TEST(SoundsTest, FootstepsDifferFromEachOther) {
  const auto& steps = Sounds::Get().footsteps;
  ASSERT_GE(steps.size(), 4u);
  for (std::size_t i = 0; i < steps.size(); ++i)
    for (std::size_t j = i + 1; j < steps.size(); ++j)
      EXPECT_LT(Correlation(steps[i]->samples(), steps[j]->samples()), 0.9) << i << " " << j;
}

// Music with a structure that does not come round again within two minutes: no stretch of the
// first two minutes sounds like a later one (lags in steps of a quarter beat are compared).
TEST(SoundsTest, TheMusicDoesNotRepeatWithinTwoMinutes) {
  const engine::AudioClip& music = *Sounds::Get().music;
  ASSERT_TRUE(music.generated());
  ASSERT_GE(music.length(), 120.0f);
  const int rate = music.frequency();
  // Every fourth sample is plenty to compare stretches by.
  const std::size_t total = static_cast<std::size_t>(126 * rate);
  const std::vector<float> full = Frames(music, 0, total);
  std::vector<float> s;
  for (std::size_t i = 0; i < full.size(); i += 4) s.push_back(full[i]);
  const double step = rate / 4.0;  // samples a second after thinning
  const double beat = 60.0 / 92;
  const auto length = static_cast<std::size_t>(4 * step);
  for (double from : {2.0, 20.0, 41.0, 63.0}) {
    const auto a0 = static_cast<std::size_t>(from * step);
    std::vector<float> a(s.begin() + static_cast<long>(a0),
                         s.begin() + static_cast<long>(a0 + length));
    ASSERT_GT(Rms(a), 1e-3) << "the music plays at " << from << " s";
    for (double lag = beat; from + lag + 4 <= 122; lag += beat / 4) {
      const auto b0 = static_cast<std::size_t>((from + lag) * step);
      std::vector<float> b(s.begin() + static_cast<long>(b0),
                           s.begin() + static_cast<long>(b0 + length));
      ASSERT_LT(Correlation(a, b), 0.8) << from << " s against " << from + lag << " s";
    }
  }
}

}  // namespace
