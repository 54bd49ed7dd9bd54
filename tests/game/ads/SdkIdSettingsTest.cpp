// Ad unit ids and SDK keys as stored settings: the test ids by default, and a refused id costs
// its back end that ad kind only, with one warning that names the setting and never the value.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdsFixture.h"
#include "game/ads/SdkIdSetting.h"
#include "game/attribution/TenjinManager.h"
#include "platform/sdk/SdkIds.h"

using game::TenjinManager;

namespace adstest {
namespace {

namespace ids = platform::sdk::test_ids;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// A line counts once however often it holds the text, because find reports only the first match
// and the comparison adds 0 or 1.
int LinesWith(const engine::Log& log, const std::string& part) {
  int n = 0;
  for (const std::string& line : log.CapturedTexts()) n += line.find(part) != std::string::npos;
  return n;
}

// Pure checks of the four shape functions, with no engine or simulator. The tests below rely on
// these verdicts: a stored id that fails its check is what makes a back end refuse it.
TEST(SdkIdShapes, EachSdkTakesItsOwnShapeOfId) {
  struct Case {
    // The four checkers share one signature, so a plain function pointer lets one table drive them
    // all. The id is an owned string, which keeps the view passed to the checker valid during the
    // call.
    bool (*check)(std::string_view);
    std::string id;
    bool wellFormed;
  };
  using namespace platform::sdk;
  // Many refused rows are near misses that differ from a good id in one respect. For the direct
  // network they are a "~" in place of "/", 15 digits instead of 16 before the slash, and a letter
  // in the last place. For the mediation unit they are an uppercase "E" in 16 characters, then 15
  // characters. For the attribution key they are 32 characters in lowercase, then 31 capitals.
  // Keep each row to one departure, so that a failure points at one rule.
  const std::vector<Case> cases = {
      {IsAdNetworkUnitId, std::string(ids::kAdNetworkBanner), true},
      {IsAdNetworkUnitId, std::string(ids::kAdNetworkInterstitial), true},
      {IsAdNetworkUnitId, std::string(ids::kAdNetworkRewarded), true},
      {IsAdNetworkUnitId, "", false},
      {IsAdNetworkUnitId, "ca-app-pub-3940256099942544~6300978111", false},  // an app id
      {IsAdNetworkUnitId, "ca-app-pub-394025609994254/6300978111", false},
      {IsAdNetworkUnitId, "ca-app-pub-3940256099942544/630097811x", false},
      {IsAdNetworkUnitId, "admob-banner", false},
      {IsMediationAdUnitId, std::string(ids::kMediationInterstitial), true},
      {IsMediationAdUnitId, "ENTER_ANDROID_INTERSTITIAL_AD_UNIT_ID_HERE", false},
      {IsMediationAdUnitId, "7E57000000000001", false},
      {IsMediationAdUnitId, "7e5700000000001", false},
      {IsMediationSdkKey, std::string(ids::kMediationSdkKey), true},
      {IsMediationSdkKey, "ENTER_MAX_SDK_KEY_HERE", false},
      {IsMediationSdkKey, "short-key", false},
      {IsMediationSdkKey, "a key with blanks in it", false},
      {IsMediationSdkKey, std::string(129, 'k'), false},
      {IsAttributionApiKey, std::string(ids::kAttributionApiKey), true},
      {IsAttributionApiKey, "tankworkssimulatortestapikey0000", false},
      {IsAttributionApiKey, std::string(31, 'A'), false},
      {IsAttributionApiKey, "", false},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the printed id
  // tells which row it was.
  for (const Case& c : cases) EXPECT_EQ(c.check(c.id), c.wellFormed) << c.id;
}

class SdkIdSettings : public AdsTest {
 protected:
  // Switches both back ends to the stored settings. A test that stores an id does so before
  // calling this, so the value is in place when the ads objects are made.
  AdsObject MakeConfiguredAds() {
    return MakeAds([](AdsObject& ads) {
      ads.admob->idsFromSettings = true;
      ads.max->idsFromSettings = true;
    });
  }
  std::vector<std::string> AdNetworkCalls() { return adNetwork().calls().Calls(); }
  std::vector<std::string> MediationCalls() { return mediation().calls().Calls(); }
  // The closing quote is part of the search, so a setting whose name merely begins with this one
  // is not counted. Warnings("MaxSdkKey") looks for: Stored setting "MaxSdkKey".
  int Warnings(const std::string& setting) {
    return LinesWith(engine_.log(), std::string("Stored setting \"") + setting + "\"");
  }
};

TEST_F(SdkIdSettings, DefaultsAreTheTestIdsAndNoneIsLogged) {
  UseSdks(kConsentAllows);
  AdsObject ads = MakeConfiguredAds();
  // Loading takes frames, so both back ends are awaited before their recorded calls are read.
  ASSERT_TRUE(RunUntil([&] { return ads.admob->IsInterstitialLoaded(); }));
  ASSERT_TRUE(RunUntil([&] { return ads.max->IsInterstitialLoaded(); }));
  // The banner call is matched by its beginning, so whatever the record holds after the id does
  // not matter. The load calls below are matched whole, closing parenthesis included.
  EXPECT_THAT(AdNetworkCalls(),
              Contains(HasSubstr("CreateBannerView(" + std::string(ids::kAdNetworkBanner))));
  EXPECT_THAT(AdNetworkCalls(),
              Contains("LoadInterstitialAd(" + std::string(ids::kAdNetworkInterstitial) + ")"));
  EXPECT_THAT(AdNetworkCalls(),
              Contains("LoadRewardedAd(" + std::string(ids::kAdNetworkRewarded) + ")"));
  EXPECT_THAT(MediationCalls(),
              Contains("LoadAd(Interstitial, " + std::string(ids::kMediationInterstitial) + ")"));
  EXPECT_EQ(mediation().SdkKey(), ids::kMediationSdkKey);
  // The absence checks below mean little on a log that is still short, so the test first waits
  // until the banner has reported too.
  ASSERT_TRUE(RunUntil([&] { return Logged("Banner Ad Loaded"); }));
  for (std::string_view id : {ids::kAdNetworkBanner, ids::kAdNetworkInterstitial,
                              ids::kMediationInterstitial, ids::kMediationSdkKey})
    EXPECT_FALSE(engine_.log().ContainsSubstring(id)) << id;
  EXPECT_FALSE(engine_.log().ContainsSubstring("Stored setting"));
}

TEST_F(SdkIdSettings, StoredIdsReplaceTheDefaults) {
  UseSdks(kConsentAllows);
  // Both replacement ids are well formed but differ from the test ids, so finding them in the
  // calls proves that the setting was used and not the default.
  const std::string banner = "ca-app-pub-1234567890123456/1234567890";
  const std::string inter = "0123456789abcdef";
  engine_.settings().SetString(AdsMediation::AdMobController::kBannerIdSetting, banner);
  engine_.settings().SetString(AdsMediation::MaxAdsManager::kInterstitialIdSetting, inter);
  AdsObject ads = MakeConfiguredAds();
  ASSERT_TRUE(RunUntil([&] { return ads.max->IsInterstitialLoaded(); }));
  EXPECT_THAT(AdNetworkCalls(), Contains(HasSubstr("CreateBannerView(" + banner)));
  EXPECT_THAT(MediationCalls(), Contains("LoadAd(Interstitial, " + inter + ")"));
}

// A malformed interstitial id of the direct network: one warning, no request with it, banners
// still shown, and the front door's interstitial comes from the mediation SDK.
TEST_F(SdkIdSettings, AMalformedDirectInterstitialIdLeavesThatKindToTheMediationSdk) {
  UseSdks(kConsentAllows);
  engine_.settings().SetString(AdsMediation::AdMobController::kInterstitialIdSetting,
                               "secret-but-broken");
  AdsObject ads = MakeConfiguredAds();
  ASSERT_TRUE(RunUntil([&] { return ads.max->IsInterstitialLoaded(); }));
  ads.front->CheckForConsent();  // a new menu load asks again: still one warning
  ASSERT_TRUE(RunUntil([&] { return ads.front->CanShowInterstitial(); }));
  ads.front->ShowInterstitial();
  Frames(2);
  EXPECT_EQ(Warnings("AdMobInterstitialId"), 1);
  EXPECT_TRUE(
      engine_.log().ContainsSubstring("is malformed: the direct ad network loads no "
                                      "interstitial"));
  EXPECT_FALSE(engine_.log().ContainsSubstring("secret-but-broken"));
  // The two zeros and the single ShowAd belong together: the direct network neither asked for nor
  // showed an interstitial, so the one the player got came from the mediation SDK.
  EXPECT_EQ(adNetwork().calls().CountCalls("LoadInterstitialAd"), 0);
  EXPECT_EQ(adNetwork().calls().CountCalls("InterstitialAd.Show"), 0);
  EXPECT_EQ(mediation().calls().CountCalls("ShowAd"), 1);
  // The refusal costs only the interstitial; the banner has its own id and is still created.
  EXPECT_THAT(AdNetworkCalls(), Contains(HasSubstr("CreateBannerView(")));
}

TEST_F(SdkIdSettings, AnEmptyMediationKeyLeavesTheMediationSdkUnstartedAndTheDirectNetworkServes) {
  UseSdks(kConsentAllows);
  engine_.settings().SetString(AdsMediation::MaxAdsManager::kSdkKeySetting, "");
  AdsObject ads = MakeConfiguredAds();
  ads.max->InitializeAds();  // asked again before anything reported: said once all the same
  ASSERT_TRUE(RunUntil([&] { return ads.front->CanShowInterstitial(); }));
  ads.front->ShowInterstitial();
  Frames(2);
  EXPECT_EQ(Warnings("MaxSdkKey"), 1);
  EXPECT_TRUE(engine_.log().ContainsSubstring("\"MaxSdkKey\" is empty"));
  // Counted after two requests to initialize, so neither of them reached the SDK.
  EXPECT_EQ(mediation().calls().CountCalls("InitializeSdk"), 0);
  EXPECT_FALSE(ads.max->isInitialized);
  EXPECT_EQ(adNetwork().calls().CountCalls("InterstitialAd.Show"), 1);
}

class AttributionKey : public AdsTest {
 protected:
  // The flag is set once the component exists but before the test runs a frame, so tests call
  // Frames before they look at the simulator.
  TenjinManager* MakeTenjin() {
    auto* t = engine_.CreateGameObject("Tenjin")->AddComponent<TenjinManager>();
    t->keyFromSettings = true;
    return t;
  }
  platform::sdk::AttributionSdkSimulator& sim() { return *sdks().attributionSimulator(); }
};

TEST_F(AttributionKey, TheTestKeyReportsEverySessionAndResume) {
  UseSdks("{}");
  MakeTenjin();
  Frames(2);
  engine_.Pause(true);
  engine_.Pause(false);
  Frames(2);
  EXPECT_EQ(sim().InstanceApiKey(), ids::kAttributionApiKey);
  // One delivery for the session at the start and one for the resume after the pause.
  EXPECT_EQ(sim().DeliveredLines().size(), 2u);
  EXPECT_FALSE(engine_.log().ContainsSubstring("rejected"));
  EXPECT_FALSE(engine_.log().ContainsSubstring(ids::kAttributionApiKey));
}

TEST_F(AttributionKey, AMalformedKeyTurnsAttributionOffWithOneWarning) {
  UseSdks("{}");
  engine_.settings().SetString(TenjinManager::kApiKeySetting, "not-a-key");
  TenjinManager* tenjin = MakeTenjin();
  Frames(2);
  engine_.Pause(true);
  engine_.Pause(false);
  // Start, resume and a custom event are the three occasions to use the key. Together they must
  // leave one warning and no Connect or SendEvent.
  tenjin->CallTenjinEvent("level");
  Frames(2);
  EXPECT_EQ(
      LinesWith(engine_.log(), "Stored setting \"TenjinApiKey\" is malformed: attribution is off"),
      1);
  EXPECT_EQ(sim().calls().CountCalls("Connect"), 0);
  EXPECT_EQ(sim().calls().CountCalls("SendEvent"), 0);
  EXPECT_FALSE(engine_.log().ContainsSubstring("not-a-key"));
}

}  // namespace
}  // namespace adstest
