#include "platform/painting/CoverageCounter.h"

#include <gtest/gtest.h>

namespace platform::painting {
namespace {

class CoverageCounterTest : public testing::Test {
 protected:
  void SetUp() override {
    log.SetEcho(nullptr);
    log.StartCapture();
    PaintableTexture::Settings s;
    s.width = 40;
    s.height = 25;
    s.rust.amount = 0.5f;
    texture = std::make_unique<PaintableTexture>(log, s);
    sander.hardness = 1.0f;
  }

  engine::Log log;
  std::unique_ptr<PaintableTexture> texture;
  Brush sander = Brush::Sander(1.0f, 1.0f);
  UvFootprint half = UvFootprint::Circle({0.0f, 0.5f}, 0.6f);
};

TEST_F(CoverageCounterTest, PublishesOnLinkAndThenOncePerUpdate) {
  CoverageCounter counter(log);
  EXPECT_EQ(counter.alphaCount(), 0);
  EXPECT_EQ(counter.total(), 0);
  counter.Link(texture.get());
  EXPECT_EQ(counter.total(), 1000);
  EXPECT_EQ(counter.alphaCount(), 500);

  texture->Stamp(sander, half);
  ASSERT_LT(texture->remaining(), 500);
  EXPECT_EQ(counter.alphaCount(), 500) << "counts move on the counter's schedule";
  counter.Update();
  EXPECT_EQ(counter.alphaCount(), texture->remaining());
  EXPECT_EQ(counter.alphaCount(), texture->RecountRemaining());
}

TEST_F(CoverageCounterTest, ZeroingTheCountAcceptsTheRustAndMeasuresThePaintingNext) {
  CoverageCounter counter(log);
  counter.Link(texture.get());
  counter.SetAlphaCount(0);
  EXPECT_EQ(counter.alphaCount(), 0);
  EXPECT_EQ(texture->stage(), PaintableTexture::Stage::Painting);
  counter.Update();
  EXPECT_EQ(counter.alphaCount(), counter.total()) << "nothing painted yet: ratio back to 1";

  Brush paint = Brush::Paint({10, 20, 30, 255}, 1.0f, 1.0f);
  paint.hardness = 1.0f;
  texture->Stamp(paint, half);
  counter.Update();
  EXPECT_LT(counter.alphaCount(), counter.total());
  EXPECT_GT(counter.alphaCount(), 0);

  counter.SetAlphaCount(0);
  counter.Update();
  EXPECT_EQ(counter.alphaCount(), texture->remaining()) << "the painting is the last stage";
  EXPECT_GT(counter.alphaCount(), 0);
}

TEST_F(CoverageCounterTest, OtherValuesHoldUntilTheNextUpdateOnly) {
  CoverageCounter counter(log);
  counter.Link(texture.get());
  counter.SetAlphaCount(40);
  EXPECT_EQ(counter.alphaCount(), 40);
  EXPECT_EQ(texture->stage(), PaintableTexture::Stage::RustRemoval);
  counter.Update();
  EXPECT_EQ(counter.alphaCount(), 500);
}

TEST_F(CoverageCounterTest, OutOfRangeValuesAreLoggedAndIgnored) {
  CoverageCounter counter(log);
  counter.Link(texture.get());
  counter.SetAlphaCount(-1);
  counter.SetAlphaCount(1001);
  EXPECT_EQ(counter.alphaCount(), 500);
  EXPECT_EQ(texture->stage(), PaintableTexture::Stage::RustRemoval);
  EXPECT_TRUE(log.ContainsSubstring("alpha count -1 is outside 0..1000"));
  EXPECT_TRUE(log.ContainsSubstring("alpha count 1001 is outside 0..1000"));
}

// A part whose watcher inverts the ratio pairs with a counter of the worked texels: 1 - A/N is
// then the same share still to do.
TEST_F(CoverageCounterTest, DoneCountsComplementRemainingInBothStages) {
  CoverageCounter remaining(log), done(log, CoverageCounter::Counts::Done);
  remaining.Link(texture.get());
  done.Link(texture.get());
  auto inverted = [&] { return 1.0f - done.alphaCount() / static_cast<float>(done.total()); };
  auto plain = [&] { return remaining.alphaCount() / static_cast<float>(remaining.total()); };
  EXPECT_FLOAT_EQ(inverted(), plain());
  texture->Stamp(sander, half);
  remaining.Update();
  done.Update();
  EXPECT_FLOAT_EQ(inverted(), plain());
  done.SetAlphaCount(0);
  remaining.Update();
  done.Update();
  EXPECT_FLOAT_EQ(inverted(), 1.0f);
  EXPECT_FLOAT_EQ(plain(), 1.0f);
}

TEST_F(CoverageCounterTest, UnlinkedCounterReportsNothing) {
  CoverageCounter counter(log);
  counter.Link(texture.get());
  counter.Link(nullptr);
  counter.Update();
  counter.SetAlphaCount(0);
  EXPECT_EQ(counter.alphaCount(), 0);
  EXPECT_EQ(counter.total(), 0);
  EXPECT_EQ(texture->stage(), PaintableTexture::Stage::RustRemoval);
}

}  // namespace
}  // namespace platform::painting
