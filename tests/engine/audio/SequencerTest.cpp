/*
 * Checks that a Sequencer mixes a list of notes into the same samples wherever a render begins.
 * One test builds a small stereo score, renders it whole, then compares separately rendered
 * stretches with that result. The other counts the cycles of a single tone and reads the same tone
 * back through a generated AudioClip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Sequencer.h"

namespace {

using namespace engine;

std::shared_ptr<Sequencer> Score() {
  SynthInstrument bell{{{1, 0.5f, 2}, {2.76f, 0.2f, 6}}, 0.005f, 0.2f};
  SynthInstrument organ{{{1, 0.3f, 0}, {2, 0.1f, 0}}, 0.02f, 0.1f};
  std::vector<SynthNote> notes = {
      {0.5, 0.4, 440, 0.8f, 0, 0},    {0.1, 1.0, 220, 0.5f, 1, -0.5f},
      {0.9, 0.3, 660, 0.6f, 0, 0.5f}, {-1, 1, 440, 1, 0, 0},  // before the start: dropped
      {1, 1, 440, 1, 7, 0},                                   // no such instrument: dropped
  };
  return std::make_shared<Sequencer>(std::vector{bell, organ}, notes, 8000, 2);
}

TEST(SequencerTest, AnyStretchRendersAsItDoesInsideALongerOne) {
  auto score = Score();
  EXPECT_NEAR(score->length(), 1.4, 1e-6) << "the last release ends at 0.9 + 0.3 + 0.2 s";
  std::vector<float> whole(2 * 12000), part(2 * 1500);
  score->Render(0, 12000, whole.data());
  // Two of the starts sit close to note edges: at 8000 frames a second, 3999 is one frame before
  // the note at 0.5 s and 7210 is ten frames after the one at 0.9 s.
  for (std::int64_t first : {0, 777, 3999, 7210}) {
    score->Render(first, 1500, part.data());
    for (std::size_t i = 0; i < part.size(); ++i)
      ASSERT_NEAR(part[i], whole[static_cast<std::size_t>(first) * 2 + i], 2e-5) << first;
  }
  // Silence before the first note and after the last release.
  EXPECT_EQ(whole[2 * 700], 0.0f);
  // Frame 11300 is 1.4125 s, past the end at 1.4 s, while frame 11100 is 1.3875 s.
  EXPECT_EQ(whole[2 * 11300], 0.0f);
  EXPECT_NE(whole[2 * 11100], 0.0f) << "still in the release";
  // Panned notes: the 220 Hz note on the left is alone at 0.3 s.
  EXPECT_GT(std::fabs(whole[2 * 2410]) + std::fabs(whole[2 * 2430]),
            std::fabs(whole[2 * 2410 + 1]) + std::fabs(whole[2 * 2430 + 1]));
}

TEST(SequencerTest, ANoteSoundsAtItsPitch) {
  SynthInstrument sine{{{1, 1, 0}}, 0.001f, 0.01f};
  Sequencer one({sine}, {{0, 1, 441, 1, 0, 0}}, 44100, 1);
  std::vector<float> s(44100);
  one.Render(0, 44100, s.data());
  int crossings = 0;
  // Leaving out 1000 frames at each end keeps the note's onset and ending out of the count.
  for (std::size_t i = 1000; i < 44100 - 1000; ++i)
    if (s[i - 1] < 0 && s[i] >= 0) ++crossings;
  // 441 Hz over the 0.9546 s between the guards.
  EXPECT_NEAR(crossings, 441 * (44100 - 2000) / 44100.0, 2);
  auto clip = AudioClip::Generated("one", std::make_shared<Sequencer>(one), 44100, 1, 44100);
  std::vector<float> read(100);
  clip->Read(20000, 100, read.data(), false);
  for (std::size_t i = 0; i < read.size(); ++i) ASSERT_NEAR(read[i], s[20000 + i], 1e-5);
  EXPECT_TRUE(clip->samples().empty()) << "a generated clip holds no samples";
}

}  // namespace
