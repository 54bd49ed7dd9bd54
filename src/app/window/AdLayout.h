#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "platform/sdk/AdScreen.h"

namespace app {

// Which simulated SDK an ad on screen belongs to, so a press goes back to the right one.
enum class AdSource { Mediation, AdNetwork };

// What a press on the ads means.
enum class AdAction { None, Close, WatchToEnd, ClickAd, ClickBanner, AnswerConsent };

struct AdHit {
  AdAction action = AdAction::None;
  AdSource source = AdSource::Mediation;
  std::string bannerKind;  // for ClickBanner: "Banner" or "MRec"
  bool operator==(const AdHit&) const = default;
};

// Where the simulated ads sit on a screen of the given size, in screen pixels with the origin
// at the lower left (the engine's UI frame), and what a point on them means. Pure geometry, so
// it is tested without a window. Sizes in dp are scaled as on a phone whose short side is 360 dp.
class AdLayout {
 public:
  struct Banner {
    AdSource source = AdSource::Mediation;
    std::string kind;
    engine::Rect strip;     // full width behind a banner, in its background colour
    engine::Rect creative;  // the ad itself
    engine::Color background = engine::Color::clear();
  };
  struct Overlay {
    AdSource source = AdSource::Mediation;
    std::string title;          // "Interstitial ad", ...
    std::string countdownText;  // "Ad ends in 5 s", "Reward in 5 s", "Reward earned", ...
    bool canClose = false;
    bool rewarded = false;
    engine::Rect screen;       // all of it: the overlay takes every pointer
    engine::Rect creative;     // pressing it is a click on the ad
    engine::Rect countdown;    // label in the top left corner
    engine::Rect closeButton;  // top right corner; dimmed until the ad may be closed
    engine::Rect watchButton;  // bottom right: stay to the end without waiting for it
  };
  struct ConsentForm {
    engine::Rect screen;
    engine::Rect panel;
    engine::Rect answerButton;
  };

  struct Screens {
    platform::sdk::AdScreenState mediation;
    platform::sdk::AdScreenState adNetwork;
    bool consentFormShowing = false;
  };

  static AdLayout Make(const Screens& screens, int width, int height);

  // Screen pixels per dp.
  float density() const { return density_; }
  // How much of the screen's top and bottom edges the banners cover, in pixels.
  float topInset() const { return topInset_; }
  float bottomInset() const { return bottomInset_; }
  const std::vector<Banner>& banners() const { return banners_; }
  // In drawing order; the last is on top and the only one that takes presses.
  const std::vector<Overlay>& overlays() const { return overlays_; }
  const std::optional<ConsentForm>& consentForm() const { return consent_; }

  // True while a full-screen overlay or the consent form is up: the game gets no pointer.
  bool Modal() const { return consent_.has_value() || !overlays_.empty(); }
  // True when the point is on something of the ads' (a modal covers the whole screen).
  bool Covers(engine::Vector2 p) const;
  // What a press at the point would do; None on a dimmed close button or bare overlay.
  AdHit HitTest(engine::Vector2 p) const;

  static std::string OverlayTitle(const std::string& kind);
  static std::string CountdownText(const platform::sdk::OverlayState& overlay);

 private:
  float density_ = 1;
  float topInset_ = 0;
  float bottomInset_ = 0;
  std::vector<Banner> banners_;
  std::vector<Overlay> overlays_;
  std::optional<ConsentForm> consent_;
};

}  // namespace app
