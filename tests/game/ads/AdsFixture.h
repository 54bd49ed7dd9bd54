#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/EngineFixture.h"
#include "game/ads/AdMobController.h"
#include "game/ads/AdsMediationManager.h"
#include "game/ads/GoogleMobileAdsConsentController.h"
#include "game/ads/MaxAdsManager.h"
#include "platform/sdk/SdkServices.h"

namespace adstest {

using game::GoogleMobileAdsConsentController;

using AdsMediation::AdMobController;
using AdsMediation::AdsMediationManager;
using AdsMediation::MaxAdsManager;
using platform::sdk::SdkServices;

constexpr double kFrame = 1.0 / 60.0;
// Consent not required: the ads may load from the first frame.
constexpr const char* kConsentAllows = R"({"consent": {"initialStatus": "NotRequired"}})";

// The ads scene object: front door, consent component and both back ends, as the scene data
// places them.
struct AdsObject {
  engine::GameObject* object = nullptr;
  AdsMediationManager* front = nullptr;
  GoogleMobileAdsConsentController* consent = nullptr;
  AdMobController* admob = nullptr;
  MaxAdsManager* max = nullptr;
};

// An engine whose SDK simulators run in manual delivery (they follow the frames), so each test
// replays exactly.
class AdsTest : public enginetest::EngineTest {
 protected:
  // `sdkScript`: the simulator settings (JSON object text) without "delivery".
  void UseSdks(const std::string& sdkScript) {
    auto settings = platform::sdk::SdkSimulatorSettings::Parse(sdkScript, engine_.log());
    ASSERT_TRUE(settings) << sdkScript;
    ASSERT_FALSE(engine_.log().ContainsSubstring("SDK simulator settings")) << sdkScript;
    settings->delivery = platform::sdk::SdkDelivery::Manual;
    sdks().UseSimulators(*settings);
  }

  SdkServices& sdks() { return engine_.Get<SdkServices>(); }
  platform::sdk::MediationSdkSimulator& mediation() { return *sdks().mediationSimulator(); }
  platform::sdk::AdNetworkSdkSimulator& adNetwork() { return *sdks().adNetworkSimulator(); }
  platform::sdk::ConsentSdkSimulator& consent() { return *sdks().consentSimulator(); }

  AdsObject MakeAds(const std::function<void(AdsObject&)>& configure = {}) {
    engine::Engine::DeferAwakeScope scope(engine_);
    AdsObject ads;
    ads.object = engine_.CreateGameObject("Ads");
    ads.front = ads.object->AddComponent<AdsMediationManager>();
    ads.consent = ads.object->AddComponent<GoogleMobileAdsConsentController>();
    ads.admob = ads.object->AddComponent<AdMobController>();
    ads.max = ads.object->AddComponent<MaxAdsManager>();
    ads.front->interstitialAdDelay = 10.0f;
    ads.admob->androidBannerId = "admob-banner";
    ads.admob->androidInterstitialId = "admob-interstitial";
    ads.admob->androidRewardedVideoId = "admob-rewarded";
    if (configure) configure(ads);
    return ads;
  }

  void Frames(int n) { engine_.Run(n, kFrame); }
  void Seconds(double s) { engine_.RunFor(s, kFrame); }
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 30) {
    const double end = engine_.time().unscaledTime + maxSeconds;
    while (!done()) {
      if (engine_.time().unscaledTime > end) return false;
      engine_.Step(kFrame);
    }
    return true;
  }

  int LogCount(const std::string& text) { return engine_.log().Count(text); }
  bool Logged(const std::string& text) { return engine_.log().Contains(text); }

  // Simulated times (seconds) of the calls of that name on a simulator, in order.
  template <class Sim>
  static std::vector<double> CallTimes(const Sim& sim, const std::string& described) {
    std::vector<double> times;
    for (const auto& e : sim.calls().Entries())
      if (!e.isEvent && e.Describe() == described) times.push_back(e.timeMs / 1000.0);
    return times;
  }
  static std::vector<double> Gaps(const std::vector<double>& times) {
    std::vector<double> gaps;
    for (std::size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
    return gaps;
  }
  static void ExpectGaps(const std::vector<double>& gaps, const std::vector<double>& expected) {
    ASSERT_GE(gaps.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_NEAR(gaps[i], expected[i], 0.1) << "gap " << i;
  }
};

// A rewarded-ad caller's two callbacks, writing down what they got.
struct RewardAnswers {
  std::vector<std::string> success;
  std::vector<std::string> failure;
  AdsMediationManager::RewardedVieoResponse Success() {
    return [this](const std::string& text) { success.push_back(text); };
  }
  AdsMediationManager::RewardedVieoResponse Failure() {
    return [this](const std::string& text) { failure.push_back(text); };
  }
};

}  // namespace adstest
