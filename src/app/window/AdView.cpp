/*
 * Puts the simulated ads between the window and the game. Update rebuilds the layout from the SDK
 * simulators, Pointer and Key decide whether an event belongs to the ads, and Draw paints the same
 * layout they test against. A press acts on release, through Act, which hands it to the simulator
 * the ad came from. The stored layout is as fresh as the last Update, so call that before passing
 * on events or drawing.
 */
#include "app/window/AdView.h"

#include "app/window/UiRenderer.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "platform/sdk/SdkServices.h"

namespace app {

namespace {

using platform::sdk::SdkServices;

const engine::Color kBackdrop{0.02f, 0.02f, 0.03f, 0.92f};
const engine::Color kInterstitial{0.16f, 0.32f, 0.55f, 1};
const engine::Color kRewarded{0.62f, 0.46f, 0.1f, 1};
const engine::Color kButton{0.9f, 0.9f, 0.9f, 1};
const engine::Color kButtonDimmed{0.35f, 0.35f, 0.35f, 1};
const engine::Color kDark{0.08f, 0.08f, 0.08f, 1};
const engine::Color kBannerFace{0.86f, 0.88f, 0.9f, 1};

}  // namespace

void AdView::Update(engine::Engine& engine, int width, int height) {
  AdLayout::Screens screens;
  // Only a game that already uses the SDKs has simulators; the window never creates them.
  if (auto* sdk = engine.TryGet<SdkServices>()) {
    if (auto* m = sdk->mediationSimulator()) screens.mediation = m->Screen();
    if (auto* a = sdk->adNetworkSimulator()) screens.adNetwork = a->Screen();
    if (auto* c = sdk->consentSimulator()) screens.consentFormShowing = c->IsFormShowing();
  }
  // Read before the layout is replaced, so the code below can react only to the change into or out
  // of a modal state.
  const bool wasModal = layout_.Modal();
  layout_ = AdLayout::Make(screens, width, height);
  // The game's UI lays out below a top banner and above a bottom one, never under them.
  engine.SetScreenInsets(layout_.topInset(), layout_.bottomInset());
  // Fingers and keys already down in the game would otherwise seem held for as long as the modal
  // takes their release events.
  if (layout_.Modal() && !wasModal) {
    if (auto* input = engine.TryGet<engine::Input>()) input->CancelAll();
  }
  // Presses begun on the modal are forgotten with it, so a later release cannot act on what has
  // gone.
  if (!layout_.Modal() && wasModal) pressed_.clear();
}

// Returns whether the simulator took the action; false also covers a missing service or simulator.
// Consent is handled before the source is looked at, because its hit carries only the default
// source.
bool AdView::Act(engine::Engine& engine, const AdHit& hit) {
  auto* sdk = engine.TryGet<SdkServices>();
  if (!sdk || hit.action == AdAction::None) return false;
  if (hit.action == AdAction::AnswerConsent) {
    auto* consent = sdk->consentSimulator();
    return consent && consent->UserAnswerForm(platform::sdk::ConsentStatus::Obtained);
  }
  if (hit.source == AdSource::Mediation) {
    auto* m = sdk->mediationSimulator();
    if (!m) return false;
    switch (hit.action) {
      case AdAction::Close:
        return m->UserClose();
      case AdAction::WatchToEnd:
        return m->UserWatchToEnd();
      case AdAction::ClickAd:
        return m->UserClickAd();
      case AdAction::ClickBanner:
        return m->UserClickBanner(hit.bannerKind == "MRec"
                                      ? platform::sdk::MediationAdKind::MRec
                                      : platform::sdk::MediationAdKind::Banner);
      default:
        return false;
    }
  }
  auto* a = sdk->adNetworkSimulator();
  if (!a) return false;
  switch (hit.action) {
    case AdAction::Close:
      return a->UserClose();
    case AdAction::WatchToEnd:
      return a->UserWatchToEnd();
    case AdAction::ClickAd:
      return a->UserClickAd();
    case AdAction::ClickBanner:
      return a->UserClickBanner();
    default:
      return false;
  }
}

bool AdView::Pointer(engine::Engine& engine, const PointerEvent& event) {
  using Phase = PointerEvent::Phase;
  auto held = pressed_.find(event.finger);
  switch (event.phase) {
    case Phase::Down:
      if (!layout_.Covers(event.position)) return false;
      // The finger is recorded even when the hit is None, as on a banner's strip, so its later
      // events stay with the ads.
      pressed_[event.finger] = layout_.HitTest(event.position);
      return true;
    case Phase::Move:
      // A drag belongs to whoever got the press: one begun in the game stays there when it crosses
      // a banner, unless a modal is up.
      return held != pressed_.end() || layout_.Modal();
    case Phase::Up:
      if (held == pressed_.end()) return layout_.Modal();
      // The whole hit has to match, including source and banner kind. Pressing the close button
      // and sliding off to the watch button before letting go does nothing.
      if (layout_.HitTest(event.position) == held->second) Act(engine, held->second);
      // held is an iterator into pressed_, so the map must not be cleared between the lookup and
      // this line.
      pressed_.erase(held);
      return true;
    case Phase::Hover:
      return layout_.Modal();
  }
  return false;
}

bool AdView::Key(engine::Engine& engine, engine::KeyCode key) {
  // While a modal is up every key is swallowed, but only Escape can do anything, and only on a top
  // overlay that may be closed. The consent form has no key that answers it.
  if (!layout_.Modal()) return false;
  if (key == engine::KeyCode::Escape && !layout_.consentForm() && !layout_.overlays().empty() &&
      layout_.overlays().back().canClose)
    Act(engine, {AdAction::Close, layout_.overlays().back().source, {}});
  return true;
}

void AdView::Draw(UiRenderer& ui) const {
  const float d = layout_.density();
  for (const auto& b : layout_.banners()) {
    // The strip is wider only for a banner with a visible background that does not fill the
    // screen; in other cases the creative would cover it completely.
    if (b.strip.width > b.creative.width) ui.Rect(b.strip, b.background);
    ui.Rect(b.creative, kBannerFace);
    ui.Label(b.kind == "MRec" ? "Test MRec ad" : "Test banner ad", b.creative, 18 * d, kDark, true);
  }
  for (const auto& o : layout_.overlays()) {
    ui.Rect(o.screen, kBackdrop);
    ui.Rect(o.creative, o.rewarded ? kRewarded : kInterstitial);
    ui.Label(o.title, o.creative, 28 * d, engine::Color::white(), true);
    ui.Label(o.countdownText, o.countdown, 16 * d, engine::Color::white(), false);
    ui.Rect(o.closeButton, o.canClose ? kButton : kButtonDimmed);
    ui.Label("\u2715", o.closeButton, 24 * d, kDark, true);
    if (o.watchButton.width > 0) {
      ui.Rect(o.watchButton, kButton);
      ui.Label("Watch to end", o.watchButton, 16 * d, kDark, true);
    }
  }
  if (const auto& form = layout_.consentForm()) {
    ui.Rect(form->screen, kBackdrop);
    ui.Rect(form->panel, kBannerFace);
    // At 200 dp panel height the title spans 130 to 190 dp from the panel's bottom, clear of the
    // answer button at 16 to 64 dp.
    engine::Rect title{form->panel.x, form->panel.yMax() - 70 * d, form->panel.width, 60 * d};
    ui.Label("Consent form (simulated)", title, 20 * d, kDark, true);
    ui.Rect(form->answerButton, kInterstitial);
    ui.Label("Consent", form->answerButton, 18 * d, engine::Color::white(), true);
  }
}

}  // namespace app
