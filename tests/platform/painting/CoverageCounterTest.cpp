/*
 * Checks how a CoverageCounter publishes a texture's texel count. Link and Update take the figure
 * from the texture, while SetAlphaCount overrides it until the next Update; setting 0 also accepts
 * the rust stage and moves the texture on to painting. Watches compare the published share, count
 * over total, with a threshold and report only changes of verdict, so stamping the texture is not
 * heard until the counter updates.
 */
#include "platform/painting/CoverageCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace platform::painting {
namespace {

class CoverageCounterTest : public testing::Test {
 protected:
  // 40 x 25 gives the total of 1000 texels, and a rust amount of 0.5 leaves 500 of them to do; the
  // numbers in the tests rest on both. The log is captured because some tests search its text.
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

  // Declared before the texture that is built with it, so it is destroyed after the texture.
  engine::Log log;
  std::unique_ptr<PaintableTexture> texture;
  Brush sander = Brush::Sander(1.0f, 1.0f);
  // Centred on the left edge and reaching u = 0.6, so a single stamp does part of the work and
  // leaves some over.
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
  // Makes sure the stamp removed something; otherwise an unchanged 500 below would prove nothing.
  ASSERT_LT(texture->remaining(), 500);
  EXPECT_EQ(counter.alphaCount(), 500) << "counts move on the counter's schedule";
  counter.Update();
  EXPECT_EQ(counter.alphaCount(), texture->remaining());
  // Compares the texture's running figure with a full recount, so a drift in the running one would
  // show.
  EXPECT_EQ(counter.alphaCount(), texture->RecountRemaining());
}

TEST_F(CoverageCounterTest, ZeroingTheCountAcceptsTheRustAndMeasuresThePaintingNext) {
  CoverageCounter counter(log);
  counter.Link(texture.get());
  // Zero acts as a command as well as a value: the stage changes inside this call, while the
  // published count stays 0 until Update measures the new stage.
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

  // No stage follows painting, so this zero is only an override, and the next Update brings the
  // measured count back.
  counter.SetAlphaCount(0);
  counter.Update();
  EXPECT_EQ(counter.alphaCount(), texture->remaining()) << "the painting is the last stage";
  EXPECT_GT(counter.alphaCount(), 0);
}

TEST_F(CoverageCounterTest, OtherValuesHoldUntilTheNextUpdateOnly) {
  CoverageCounter counter(log);
  counter.Link(texture.get());
  // A value in range other than 0 replaces the published figure but leaves the stage alone.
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
  // Neither refused value was clamped to 0 or 1000: the count is still the 500 from Link.
  EXPECT_EQ(counter.alphaCount(), 500);
  EXPECT_EQ(texture->stage(), PaintableTexture::Stage::RustRemoval);
  EXPECT_TRUE(log.ContainsSubstring("alpha count -1 is outside 0..1000"));
  EXPECT_TRUE(log.ContainsSubstring("alpha count 1001 is outside 0..1000"));
}

// The alpha count may be anything from nothing to the whole texture, and no more.
TEST_F(CoverageCounterTest, AcceptsACountEqualToTheTotalAndRefusesOneAbove) {
  CoverageCounter counter(log);
  counter.Link(texture.get());
  counter.SetAlphaCount(1000);
  EXPECT_EQ(counter.alphaCount(), 1000);
  EXPECT_FALSE(log.ContainsSubstring("is outside")) << "the total itself is in range";
  counter.SetAlphaCount(1001);
  EXPECT_EQ(counter.alphaCount(), 1000) << "one above the total is refused";
  EXPECT_TRUE(log.ContainsSubstring("alpha count 1001 is outside 0..1000"));
}

// --- the threshold watches ---

struct Verdicts {
  std::vector<bool> heard;
  // The callback holds a pointer to this object, so the object must stay alive and in place for as
  // long as the counter may call it.
  CoverageCounter::ThresholdCallback Callback() {
    return [this](bool below) { heard.push_back(below); };
  }
};

TEST_F(CoverageCounterTest, WatchCallsBackWhenTheShareFallsBelowAndWhenItRisesAgain) {
  CoverageCounter counter(log);
  counter.Link(texture.get());
  Verdicts v;
  counter.WatchBelow(0.3f, false, v.Callback());
  EXPECT_TRUE(v.heard.empty()) << "500 of 1000 is not below 0.3";

  counter.SetAlphaCount(300);
  EXPECT_TRUE(v.heard.empty()) << "0.3 itself is not below 0.3";
  counter.SetAlphaCount(299);
  EXPECT_EQ(v.heard, std::vector<bool>{true});
  counter.SetAlphaCount(250);
  EXPECT_EQ(v.heard, std::vector<bool>{true}) << "told once per change of verdict";
  counter.Update();  // back to the texture's 500
  EXPECT_EQ(v.heard, (std::vector<bool>{true, false}));

  // Work done on the texture is heard at the counter's next publication, not before.
  texture->Stamp(sander, UvFootprint::Circle({0.5f, 0.5f}, 2.0f));
  // The footprint, centred with radius 2, covers the whole texture, so the share falls from 0.5 to
  // 0 as soon as the counter publishes it.
  ASSERT_EQ(texture->remaining(), 0);
  EXPECT_EQ(v.heard.size(), 2u);
  counter.Update();
  EXPECT_EQ(v.heard, (std::vector<bool>{true, false, true}));
}

TEST_F(CoverageCounterTest, WatchOfAShareAlreadyBelowCallsBackInsideTheCall) {
  CoverageCounter counter(log);
  counter.Link(texture.get());
  Verdicts v;
  // The share is 500 / 1000 = 0.5, already under 0.6. A new watch reports at once only when the
  // verdict is below; one that starts above stays silent.
  counter.WatchBelow(0.6f, false, v.Callback());
  EXPECT_EQ(v.heard, std::vector<bool>{true});
}

TEST_F(CoverageCounterTest, InverseWatchesOneMinusTheShare) {
  CoverageCounter counter(log);
  counter.Link(texture.get());
  counter.SetAlphaCount(960);
  Verdicts plain, inverse;
  counter.WatchBelow(0.05f, false, plain.Callback());
  counter.WatchBelow(0.05f, true, inverse.Callback());
  EXPECT_TRUE(plain.heard.empty());
  EXPECT_EQ(inverse.heard, std::vector<bool>{true}) << "1 - 0.96 is below 0.05";
}

TEST_F(CoverageCounterTest, NothingToMeasureIsNeverBelow) {
  CoverageCounter counter(log);
  Verdicts v;
  counter.WatchBelow(0.5f, false, v.Callback());
  counter.Update();
  EXPECT_TRUE(v.heard.empty()) << "0 of 0 texels is no share at all";
  // Linking publishes 500 of 1000, and 0.5 is not below 0.5, so the first call comes from
  // SetAlphaCount(0).
  counter.Link(texture.get());
  counter.SetAlphaCount(0);
  EXPECT_EQ(v.heard, std::vector<bool>{true});
  // Unlinking takes the total to 0, which counts as not below, so the watch hears its verdict turn
  // back to false.
  counter.Link(nullptr);
  EXPECT_EQ(v.heard, (std::vector<bool>{true, false}));
}

TEST_F(CoverageCounterTest, UnwatchedCallbacksAreNotCalledAndMayEndThemselves) {
  CoverageCounter counter(log);
  counter.Link(texture.get());
  Verdicts kept, ended;
  // Captured by reference because the id is known only once WatchBelow returns. That works because
  // 0.5 is not below 0.5: no callback runs inside the registration, while self is still 0.
  int self = 0, selfCalls = 0;
  counter.WatchBelow(0.5f, false, kept.Callback());
  const int id = counter.WatchBelow(0.5f, false, ended.Callback());
  self = counter.WatchBelow(0.5f, false, [&](bool) {
    ++selfCalls;
    // Ends the watch while the counter is in the middle of calling its watches; the one registered
    // earlier must go on being called.
    counter.Unwatch(self);
  });
  EXPECT_EQ(counter.watchCount(), 3);
  counter.Unwatch(id);
  counter.Unwatch(12345);  // unknown: nothing
  counter.SetAlphaCount(10);
  counter.Update();
  counter.SetAlphaCount(10);
  // The published count goes 10, 500, 10, so the verdict goes below, back, and below again.
  EXPECT_EQ(kept.heard, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(ended.heard.empty());
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(counter.watchCount(), 1);
}

// A part whose watcher inverts the ratio pairs with a counter of the worked texels: 1 - A/N is
// then the same share still to do.
TEST_F(CoverageCounterTest, DoneCountsComplementRemainingInBothStages) {
  CoverageCounter remaining(log), done(log, CoverageCounter::Counts::Done);
  remaining.Link(texture.get());
  done.Link(texture.get());
  auto inverted = [&] { return 1.0f - done.alphaCount() / static_cast<float>(done.total()); };
  auto plain = [&] { return remaining.alphaCount() / static_cast<float>(remaining.total()); };
  // At the start 500 texels are done and 500 remain: 1 - 0.5 equals 0.5.
  EXPECT_FLOAT_EQ(inverted(), plain());
  texture->Stamp(sander, half);
  remaining.Update();
  done.Update();
  EXPECT_FLOAT_EQ(inverted(), plain());
  // A zero on the done counter also moves the shared texture on to painting. Nothing is painted
  // yet, so after the updates done is 0 of 1000 and remaining 1000 of 1000, and both shares are 1.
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
  // On a linked counter this would accept the rust. After Link(nullptr) it must not reach the
  // former texture, whose stage is checked below.
  counter.SetAlphaCount(0);
  EXPECT_EQ(counter.alphaCount(), 0);
  EXPECT_EQ(counter.total(), 0);
  EXPECT_EQ(texture->stage(), PaintableTexture::Stage::RustRemoval);
}

}  // namespace
}  // namespace platform::painting
