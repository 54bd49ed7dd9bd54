/*
 * Checks the geometry and hit testing of ad screens without drawing anything. Each layout test
 * fills a Screens value with banners, an overlay or a consent form, passes it to AdLayout::Make
 * with a pixel size, then compares rectangles and asks HitTest what a press at a point would do.
 * Sizes go in as dp and come out as pixels, with y growing upwards from the bottom edge. Tests
 * share no state, so each can run alone.
 */
#include <gtest/gtest.h>

#include "app/window/AdLayout.h"

namespace {

using app::AdAction;
using app::AdLayout;
using app::AdSource;
using platform::sdk::AdScreenPosition;
using platform::sdk::BannerState;
using platform::sdk::OverlayState;

// Width and height are in dp. The default clear background keeps the strip as narrow as the ad; a
// test that wants the full-width strip passes an opaque colour.
BannerState Banner(const char* kind, AdScreenPosition position, int w, int h,
                   engine::Color background = engine::Color::clear()) {
  BannerState b;
  b.kind = kind;
  b.position = position;
  b.widthDp = w;
  b.heightDp = h;
  b.background = background;
  return b;
}

// Leaves watchedToEnd at its default, so a test of a finished ad sets it itself, even when no
// seconds remain.
OverlayState Overlay(const char* kind, double remaining, bool canClose, bool rewarded = false) {
  OverlayState o;
  o.kind = kind;
  o.remainingSeconds = remaining;
  o.canClose = canClose;
  o.rewarded = rewarded;
  return o;
}

TEST(AdLayout, BannerIsAStripAtTheTopScaledLikeAPhone) {
  AdLayout::Screens screens;
  screens.mediation.banners.push_back(
      Banner("Banner", AdScreenPosition::TopCenter, 320, 50, {0, 0, 0, 1}));
  AdLayout layout = AdLayout::Make(screens, 1280, 720);
  // 720 px on the short side is 360 dp: two pixels per dp.
  EXPECT_FLOAT_EQ(layout.density(), 2.0f);
  ASSERT_EQ(layout.banners().size(), 1u);
  const auto& b = layout.banners()[0];
  // At two pixels per dp, 320 by 50 dp becomes 640 by 100. Centring gives x = (1280 - 640) / 2 =
  // 320, and the top edge gives y = 720 - 100 = 620.
  EXPECT_EQ(b.creative, (engine::Rect{320, 620, 640, 100}));
  // A background colour widens it to the whole width of the screen.
  EXPECT_EQ(b.strip, (engine::Rect{0, 620, 1280, 100}));
  EXPECT_FALSE(layout.Modal());
  EXPECT_TRUE(layout.Covers({10, 700}));
  EXPECT_FALSE(layout.Covers({10, 600}));
  // Only the ad itself is a click on it; the strip beside it swallows the press and does nothing.
  EXPECT_EQ(layout.HitTest({640, 670}).action, AdAction::ClickBanner);
  EXPECT_EQ(layout.HitTest({640, 670}).bannerKind, "Banner");
  EXPECT_EQ(layout.HitTest({10, 700}).action, AdAction::None);
}

TEST(AdLayout, BannersAtOneEdgeStackAndKeepTheirSource) {
  AdLayout::Screens screens;
  screens.mediation.banners.push_back(Banner("Banner", AdScreenPosition::TopCenter, 320, 50));
  screens.adNetwork.banners.push_back(Banner("Banner", AdScreenPosition::TopCenter, 320, 50));
  screens.adNetwork.banners.push_back(Banner("MRec", AdScreenPosition::BottomCenter, 300, 250));
  AdLayout layout = AdLayout::Make(screens, 1280, 720);
  // Mediation banners come first, then the ad network's, and the indexes below depend on that
  // order. The second top banner sits directly under the first, at 620 - 100 = 520.
  ASSERT_EQ(layout.banners().size(), 3u);
  EXPECT_FLOAT_EQ(layout.banners()[0].creative.y, 620);
  EXPECT_FLOAT_EQ(layout.banners()[1].creative.y, 520);
  EXPECT_EQ(layout.banners()[2].creative, (engine::Rect{340, 0, 600, 500}));
  // No background: the strip is just the ad.
  EXPECT_EQ(layout.banners()[0].strip, layout.banners()[0].creative);
  // y = 560 falls between 520 and 620, so only the second banner contains it.
  auto second = layout.HitTest({640, 560});
  EXPECT_EQ(second.action, AdAction::ClickBanner);
  EXPECT_EQ(second.source, AdSource::AdNetwork);
  auto mrec = layout.HitTest({640, 100});
  EXPECT_EQ(mrec.bannerKind, "MRec");
}

TEST(AdLayout, OverlayTakesEveryPointAndItsCloseButtonOnlyWhenClosable) {
  AdLayout::Screens screens;
  screens.adNetwork.overlay = Overlay("Interstitial", 4.2, false);
  AdLayout locked = AdLayout::Make(screens, 1280, 720);
  ASSERT_EQ(locked.overlays().size(), 1u);
  const auto& o = locked.overlays()[0];
  EXPECT_TRUE(locked.Modal());
  EXPECT_TRUE(locked.Covers({1, 1}));
  EXPECT_EQ(o.title, "Interstitial ad");
  // Part seconds round up, so 4.2 left reads as 5.
  EXPECT_EQ(o.countdownText, "Ad ends in 5 s");
  // Top right corner, 44 dp square with a 12 dp margin.
  EXPECT_EQ(o.closeButton, (engine::Rect{1280 - 24 - 88, 720 - 24 - 88, 88, 88}));
  // Kept for the second layout too: the screen size is unchanged, so the button stays in the same
  // place.
  const engine::Vector2 close = o.closeButton.center();
  EXPECT_EQ(locked.HitTest(close).action, AdAction::None);
  EXPECT_EQ(locked.HitTest(o.watchButton.center()).action, AdAction::WatchToEnd);
  EXPECT_EQ(locked.HitTest(o.creative.center()).action, AdAction::ClickAd);
  EXPECT_EQ(locked.HitTest({2, 2}).action, AdAction::None);

  screens.adNetwork.overlay = Overlay("Interstitial", 0, true);
  screens.adNetwork.overlay->watchedToEnd = true;
  AdLayout open = AdLayout::Make(screens, 1280, 720);
  auto hit = open.HitTest(close);
  EXPECT_EQ(hit.action, AdAction::Close);
  EXPECT_EQ(hit.source, AdSource::AdNetwork);
  // Watched to the end: nothing left to skip.
  EXPECT_EQ(open.overlays()[0].watchButton.width, 0);
  EXPECT_EQ(open.overlays()[0].countdownText, "Ad finished");
}

TEST(AdLayout, RewardedCountdownSaysWhenTheRewardComes) {
  // 29.01 tells rounding up from rounding to nearest, which would give 29.
  EXPECT_EQ(AdLayout::CountdownText(Overlay("Rewarded", 29.01, false, true)), "Reward in 30 s");
  OverlayState done = Overlay("Rewarded", 0, true, true);
  done.watchedToEnd = true;
  EXPECT_EQ(AdLayout::CountdownText(done), "Reward earned");
  EXPECT_EQ(AdLayout::OverlayTitle("RewardedInterstitial"), "Rewarded interstitial ad");
}

TEST(AdLayout, ConsentFormIsModalAndOnTop) {
  AdLayout::Screens screens;
  // Closable on purpose: the None expected at its close button can then come only from the form
  // above it.
  screens.mediation.overlay = Overlay("Interstitial", 3, true);
  screens.consentFormShowing = true;
  AdLayout layout = AdLayout::Make(screens, 1280, 720);
  ASSERT_TRUE(layout.consentForm());
  EXPECT_EQ(layout.HitTest(layout.consentForm()->answerButton.center()).action,
            AdAction::AnswerConsent);
  // The overlay's close button under the form does not answer while the form is up.
  EXPECT_EQ(layout.HitTest(layout.overlays()[0].closeButton.center()).action, AdAction::None);
}

TEST(AdLayout, TinyScreenKeepsEverythingOnIt) {
  AdLayout::Screens screens;
  screens.mediation.banners.push_back(Banner("MRec", AdScreenPosition::TopCenter, 300, 250));
  // The short side is 100 px, far less than the banner's 250 dp height at one pixel per dp, so the
  // ad must shrink to fit.
  AdLayout layout = AdLayout::Make(screens, 200, 100);
  const auto& b = layout.banners()[0];
  EXPECT_GE(b.creative.x, 0);
  EXPECT_LE(b.creative.xMax(), 200);
  EXPECT_GE(b.creative.y, 0);
  EXPECT_LE(b.creative.yMax(), 100);
}

}  // namespace
