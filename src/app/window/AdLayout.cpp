/*
 * Turns the state of the simulated ad SDKs and a screen size into rectangles, and maps a point
 * back to the action it stands for. Make builds a complete, self-contained layout: banners first,
 * then overlays, then the consent form. HitTest goes through them in the opposite order, so what
 * is drawn last is asked first. The two have to stay in step, or a press would land on something
 * other than what is seen.
 */
#include "app/window/AdLayout.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr float kShortSideDp = 360;
constexpr float kMarginDp = 12;
constexpr float kButtonDp = 44;
constexpr float kCountdownWidthDp = 220;
constexpr float kWatchWidthDp = 180;
constexpr float kConsentWidthDp = 420;
constexpr float kConsentHeightDp = 200;
constexpr float kAnswerWidthDp = 200;
constexpr float kAnswerHeightDp = 48;

}  // namespace

std::string AdLayout::OverlayTitle(const std::string& kind) {
  if (kind == "Rewarded") return "Rewarded ad";
  if (kind == "RewardedInterstitial") return "Rewarded interstitial ad";
  return "Interstitial ad";
}

std::string AdLayout::CountdownText(const platform::sdk::OverlayState& overlay) {
  if (overlay.watchedToEnd || overlay.remainingSeconds <= 0)
    return overlay.rewarded ? "Reward earned" : "Ad finished";
  // Rounding up means 4.2 seconds left reads "5 s", and "0 s" is never shown, as zero and below
  // are handled above.
  const int seconds = static_cast<int>(std::ceil(overlay.remainingSeconds));
  return (overlay.rewarded ? "Reward in " : "Ad ends in ") + std::to_string(seconds) + " s";
}

AdLayout AdLayout::Make(const Screens& screens, int width, int height) {
  AdLayout layout;
  // A minimised window may report a size of zero; one pixel is the least the geometry works with.
  const float w = static_cast<float>(std::max(width, 1));
  const float h = static_cast<float>(std::max(height, 1));
  // A 1080 by 1920 screen gives 1080 / 360 = 3 pixels per dp. A 320 pixel short side would give
  // 0.89 and is raised to 1, so controls do not shrink below one pixel per dp.
  const float d = std::max(1.0f, std::min(w, h) / kShortSideDp);
  layout.density_ = d;

  // Banners at the same edge stack away from it instead of covering each other.
  float topUsed = 0, bottomUsed = 0;
  auto addBanners = [&](AdSource source, const platform::sdk::AdScreenState& screen) {
    for (const auto& b : screen.banners) {
      Banner banner;
      banner.source = source;
      banner.kind = b.kind;
      banner.background = b.background;
      // At density 3 on a 1080 by 1920 screen, a 320 by 50 dp banner becomes 960 by 150 pixels,
      // centred at x = 60. Sizes are at least 1 dp and at most the screen.
      const float bw = std::min(static_cast<float>(std::max(b.widthDp, 1)) * d, w);
      const float bh = std::min(static_cast<float>(std::max(b.heightDp, 1)) * d, h);
      const bool top = b.position == platform::sdk::AdScreenPosition::TopCenter;
      // y grows upwards, so the first 150 pixel banner at the top has y = 1920 - 150 = 1770 and
      // the next one sits below it. Every position other than TopCenter stacks from the bottom.
      const float y = top ? h - topUsed - bh : bottomUsed;
      (top ? topUsed : bottomUsed) += bh;
      banner.creative = {(w - bw) / 2, y, bw, bh};
      // Only a "Banner" with a visible background gets the full-width strip. Otherwise strip
      // equals creative, so the sides stay open to the game.
      banner.strip =
          b.kind == "Banner" && b.background.a > 0 ? engine::Rect{0, y, w, bh} : banner.creative;
      layout.banners_.push_back(banner);
    }
  };
  addBanners(AdSource::Mediation, screens.mediation);
  addBanners(AdSource::AdNetwork, screens.adNetwork);
  layout.topInset_ = topUsed;
  layout.bottomInset_ = bottomUsed;

  const float m = kMarginDp * d, button = kButtonDp * d;
  auto addOverlay = [&](AdSource source, const platform::sdk::AdScreenState& screen) {
    if (!screen.overlay) return;
    const auto& o = *screen.overlay;
    Overlay overlay;
    overlay.source = source;
    overlay.title = OverlayTitle(o.kind);
    overlay.countdownText = CountdownText(o);
    overlay.canClose = o.canClose;
    overlay.rewarded = o.rewarded;
    overlay.screen = {0, 0, w, h};
    overlay.closeButton = {w - m - button, h - m - button, button, button};
    overlay.countdown = {m, h - m - button, std::min(kCountdownWidthDp * d, w / 2), button};
    // Once the ad has been watched, watchButton keeps its default rectangle, which AdView::Draw
    // recognises by its width and skips.
    if (!o.watchedToEnd) {
      const float ww = std::min(kWatchWidthDp * d, w / 2);
      overlay.watchButton = {w - m - ww, m, ww, button};
    }
    const float cw = w * 0.6f, ch = h * 0.55f;
    overlay.creative = {(w - cw) / 2, (h - ch) / 2, cw, ch};
    layout.overlays_.push_back(overlay);
  };
  addOverlay(AdSource::Mediation, screens.mediation);
  // Added last, so with two overlays up the ad network's one is on top and takes the presses.
  addOverlay(AdSource::AdNetwork, screens.adNetwork);

  if (screens.consentFormShowing) {
    ConsentForm form;
    form.screen = {0, 0, w, h};
    const float pw = std::min(kConsentWidthDp * d, w), ph = std::min(kConsentHeightDp * d, h);
    form.panel = {(w - pw) / 2, (h - ph) / 2, pw, ph};
    const float bw = std::min(kAnswerWidthDp * d, pw), bh = std::min(kAnswerHeightDp * d, ph);
    // The offset is cut to the room left, so the button stays inside the panel: with a 50 pixel
    // panel and a 48 pixel button it is 2, not 16.
    form.answerButton = {form.panel.x + (pw - bw) / 2, form.panel.y + std::min(16 * d, ph - bh), bw,
                         bh};
    layout.consent_ = form;
  }
  return layout;
}

bool AdLayout::Covers(engine::Vector2 p) const {
  if (Modal()) return true;
  return std::any_of(banners_.begin(), banners_.end(), [&](const Banner& b) {
    return b.strip.Contains(p) || b.creative.Contains(p);
  });
}

AdHit AdLayout::HitTest(engine::Vector2 p) const {
  AdHit hit;
  // The form outranks the overlays and banners: a press beside its button does nothing and does
  // not fall through to an ad below.
  if (consent_) {
    if (consent_->answerButton.Contains(p)) hit.action = AdAction::AnswerConsent;
    return hit;
  }
  if (!overlays_.empty()) {
    const Overlay& top = overlays_.back();
    hit.source = top.source;
    // The close button is tested before the others, and while dimmed it still takes the press,
    // giving None.
    if (top.closeButton.Contains(p))
      hit.action = top.canClose ? AdAction::Close : AdAction::None;
    else if (top.watchButton.Contains(p))
      hit.action = AdAction::WatchToEnd;
    else if (top.creative.Contains(p))
      hit.action = AdAction::ClickAd;
    return hit;
  }
  // Walks from the last banner added to the first, so the later one wins where two overlap.
  for (auto it = banners_.rbegin(); it != banners_.rend(); ++it) {
    if (it->creative.Contains(p)) {
      hit.action = AdAction::ClickBanner;
      hit.source = it->source;
      hit.bannerKind = it->kind;
      return hit;
    }
    // The strip beside the creative absorbs the press without an action, hiding any earlier banner
    // underneath.
    if (it->strip.Contains(p)) return hit;
  }
  return hit;
}

}  // namespace app
