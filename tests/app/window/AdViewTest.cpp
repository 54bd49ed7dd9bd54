#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "platform/sdk/SdkServices.h"

namespace {

using platform::sdk::MediationAdKind;
using platform::sdk::MediationAdViewPosition;
using window_test::ColourDistance;
using window_test::Frame;
using Phase = app::PointerEvent::Phase;

constexpr const char* kScript = R"({
  "delivery": "manual",
  "mediation": {
    "interstitial": {"durationMs": 3000, "closableAfterMs": 1000, "show": "manual"},
    "banner": {"latencyMs": 0}
  }
})";

// A game that is one green full-screen button counting its clicks, with the SDK simulators in
// manual delivery and an interstitial loaded.
class AdViewRender : public window_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(view.Init(error)) << error;
    e = window_test::QuietEngine();
    e->RegisterScene(0, "Game", [this](engine::Engine& en) {
      auto* canvas = en.CreateGameObject("Canvas");
      canvas->AddComponent<engine::Canvas>();
      canvas->AddComponent<engine::RectTransform>()->Stretch();
      auto* o = en.CreateGameObject("Whole Screen Button", &canvas->transform());
      o->AddComponent<engine::RectTransform>()->Stretch();
      auto* image = o->AddComponent<engine::Image>();
      image->color = {0, 0.8f, 0, 1};
      auto* button = o->AddComponent<engine::Button>();
      button->targetGraphic = image;
      button->onClick.AddListener([this] { ++gameClicks; });
    });
    e->LoadScene(0);
    e->Step(1.0 / 60.0);
    auto settings = platform::sdk::SdkSimulatorSettings::Parse(kScript, e->log());
    ASSERT_TRUE(settings);
    auto& sdk = e->Get<platform::sdk::SdkServices>();
    sdk.UseSimulators(*settings);
    ads = sdk.mediationSimulator();
    ASSERT_NE(ads, nullptr);
    platform::sdk::MediationAdEvents events;
    events.onAdClicked = [this](const std::string&, const platform::sdk::MediationAdInfo&) {
      ++adClicks;
    };
    events.onAdHidden = [this](const std::string&, const platform::sdk::MediationAdInfo&) {
      ++adsHidden;
    };
    ads->Subscribe(MediationAdKind::Interstitial, events);
    ads->Subscribe(MediationAdKind::Banner, events);
    ads->InitializeSdk();
    ads->Advance(0);
    ads->LoadAd(MediationAdKind::Interstitial, "inter");
    ads->Advance(1000);
  }

  // A press and release at `p` as the window feeds it: through the ads first, the game only
  // when they let it through. Returns whether the ads took the release.
  bool Tap(engine::Vector2 p, int finger = 0) {
    bool down = view.ads().Pointer(*e, {Phase::Down, finger, p});
    if (!down) app::FeedPointer(*e, {Phase::Down, finger, p});
    bool up = view.ads().Pointer(*e, {Phase::Up, finger, p});
    if (!up) app::FeedPointer(*e, {Phase::Up, finger, p});
    e->Run(3);
    return down && up;
  }

  app::GameView view;
  std::unique_ptr<engine::Engine> e;
  platform::sdk::MediationSdkSimulator* ads = nullptr;
  int gameClicks = 0, adClicks = 0, adsHidden = 0;
};

TEST_F(AdViewRender, BannerStripAtTheTopTakesItsOwnPressesOnly) {
  ads->CreateBanner("banner", MediationAdViewPosition::TopCenter);
  ads->SetBannerBackgroundColor("banner", {0.1f, 0.1f, 0.6f, 1});
  ads->ShowBanner("banner");
  ads->Advance(1);
  Frame f = Draw(view, *e);
  ASSERT_EQ(view.ads().layout().banners().size(), 1u);
  const auto& banner = view.ads().layout().banners()[0];
  EXPECT_FLOAT_EQ(banner.strip.yMax(), static_cast<float>(height()));
  // The strip in its background colour at the top left, the game's green below it.
  EXPECT_LE(ColourDistance(f.At(3, height() - 3), {26, 26, 153, 255}), 3);
  EXPECT_LE(ColourDistance(f.At(3.0f, banner.strip.y - 3), {0, 204, 0, 255}), 3);
  EXPECT_GT(ColourDistance(f.At(banner.creative.x + 3, banner.creative.y + 3), {26, 26, 153, 255}),
            40);

  EXPECT_TRUE(Tap(banner.creative.center()));
  EXPECT_EQ(adClicks, 1);
  EXPECT_EQ(gameClicks, 0);
  // Beside the ad, on the strip: swallowed, nothing clicked.
  EXPECT_TRUE(Tap({3, static_cast<float>(height()) - 3}));
  EXPECT_EQ(adClicks, 1);
  EXPECT_EQ(gameClicks, 0);
  // Below it the game has the screen.
  EXPECT_FALSE(Tap({static_cast<float>(width()) / 2, static_cast<float>(height()) / 2}));
  EXPECT_EQ(gameClicks, 1);
}

TEST_F(AdViewRender, InterstitialCoversTheGameCancelsHeldFingersAndClosesOnlyWhenItMay) {
  const engine::Vector2 middle{static_cast<float>(width()) / 2, static_cast<float>(height()) / 2};
  // A finger already on the game when the ad comes up.
  app::FeedPointer(*e, {Phase::Down, 3, middle});
  e->Step(1.0 / 60.0);
  ASSERT_EQ(e->Get<engine::Input>().touchCount(), 1);

  ads->ShowAd(MediationAdKind::Interstitial, "inter", "", "");
  ads->Advance(1);
  Frame f = Draw(view, *e);
  ASSERT_EQ(view.ads().layout().overlays().size(), 1u);
  const auto overlay = view.ads().layout().overlays()[0];
  EXPECT_FALSE(overlay.canClose);
  // The game's green is gone everywhere outside the ad's own panel.
  auto edge = f.At(5, height() / 2);
  EXPECT_LT(edge.g, 40);
  // The close button is drawn dimmed where the layout has it.
  auto close = f.At(overlay.closeButton.x + 3, overlay.closeButton.y + 3);
  EXPECT_LE(ColourDistance(close, {89, 89, 89, 255}), 3);

  e->Step(1.0 / 60.0);
  e->Step(1.0 / 60.0);
  EXPECT_EQ(e->Get<engine::Input>().touchCount(), 0) << "the held finger was cancelled";
  // Its release and every new press go to the ad, never to the game.
  EXPECT_TRUE(view.ads().Pointer(*e, {Phase::Up, 3, middle}));
  EXPECT_TRUE(Tap(overlay.closeButton.center()));
  ads->Advance(0);
  EXPECT_TRUE(ads->Screen().overlay) << "not closable yet";
  EXPECT_TRUE(Tap({5, middle.y}));
  EXPECT_EQ(gameClicks, 0);

  ads->Advance(1200);
  Draw(view, *e);
  ASSERT_TRUE(view.ads().layout().overlays()[0].canClose);
  EXPECT_TRUE(Tap(view.ads().layout().overlays()[0].closeButton.center()));
  ads->Advance(0);
  EXPECT_FALSE(ads->Screen().overlay);
  EXPECT_EQ(adsHidden, 1);
  Draw(view, *e);
  EXPECT_FALSE(view.ads().layout().Modal());
  EXPECT_FALSE(Tap(middle));
  EXPECT_EQ(gameClicks, 1);
}

TEST_F(AdViewRender, WatchToEndAndBackButtonActOnTheOverlay) {
  ads->ShowAd(MediationAdKind::Interstitial, "inter", "", "");
  ads->Advance(1);
  Draw(view, *e);
  const auto overlay = view.ads().layout().overlays()[0];
  EXPECT_TRUE(Tap(overlay.watchButton.center()));
  ads->Advance(0);
  ASSERT_TRUE(ads->Screen().overlay);
  EXPECT_TRUE(ads->Screen().overlay->watchedToEnd);
  Draw(view, *e);
  EXPECT_EQ(view.ads().layout().overlays()[0].countdownText, "Ad finished");
  // Escape is the phone's back button: it closes an ad that may be closed, and goes nowhere else.
  EXPECT_TRUE(view.ads().Key(*e, engine::KeyCode::Escape));
  ads->Advance(0);
  EXPECT_FALSE(ads->Screen().overlay);
  Draw(view, *e);
  EXPECT_FALSE(view.ads().Key(*e, engine::KeyCode::Escape));
}

TEST_F(AdViewRender, ConsentFormWaitsForTheAnswerGivenAtTheWindow) {
  auto settings = platform::sdk::SdkSimulatorSettings::Parse(
      R"({"delivery": "manual", "consent": {"region": "Eea", "form": "manual"}})", e->log());
  ASSERT_TRUE(settings);
  auto& sdk = e->Get<platform::sdk::SdkServices>();
  sdk.UseSimulators(*settings);
  auto* consent = sdk.consentSimulator();
  ASSERT_NE(consent, nullptr);
  consent->Update({}, [](std::optional<platform::sdk::FormError>) {});
  consent->Advance(60'000);
  bool answered = false;
  consent->LoadAndShowConsentFormIfRequired(
      [&](std::optional<platform::sdk::FormError> error) { answered = !error; });
  consent->Advance(60'000);
  ASSERT_TRUE(consent->IsFormShowing());
  Frame f = Draw(view, *e);
  const auto& form = view.ads().layout().consentForm();
  ASSERT_TRUE(form);
  // The form's panel is drawn where the layout has it, over a darkened game.
  EXPECT_LE(ColourDistance(f.At(form->panel.x + 3, form->panel.yMax() - 3), {219, 224, 230, 255}),
            3);
  EXPECT_LT(f.At(5, 5).g, 40);
  EXPECT_TRUE(Tap({5, 5}));
  EXPECT_TRUE(consent->IsFormShowing()) << "a press beside the button answers nothing";
  EXPECT_EQ(gameClicks, 0);
  EXPECT_TRUE(Tap(form->answerButton.center()));
  consent->Advance(0);
  EXPECT_FALSE(consent->IsFormShowing());
  EXPECT_TRUE(answered);
  EXPECT_EQ(consent->PeekConsentStatus(), platform::sdk::ConsentStatus::Obtained);
}

}  // namespace
