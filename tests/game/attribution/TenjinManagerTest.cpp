/*
 * Runs the attribution component in a test engine against a simulated SDK and checks the calls and
 * the delivered lines that result. Loading scene 0 builds a component holding both keys, stepping
 * frames lets it start and deliver, and the simulator's records are then compared with what the
 * test expects. The scene must be loaded before anything touches the shared instance.
 */
#include "game/attribution/TenjinManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/EngineFixture.h"
#include "platform/sdk/SdkServices.h"

using game::TenjinManager;

namespace {

using platform::sdk::SdkServices;
using ::testing::ElementsAre;

class TenjinTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    platform::sdk::SdkSimulatorSettings settings;
    settings.delivery = platform::sdk::SdkDelivery::Manual;
    engine_.Get<SdkServices>().UseSimulators(settings);
    // The builder runs on every load of scene 0, and the keys are set only after AddComponent
    // returns, so the component must read them later than its creation.
    engine_.RegisterScene(0, "Menu", [this](engine::Engine& e) {
      auto* tenjin = e.CreateGameObject("Tenjin")->AddComponent<TenjinManager>();
      tenjin->tenjinAndroidKey = "android-api-key";
      tenjin->tenjinIosKey = "ios-api-key";
      created.push_back(tenjin);
    });
  }

  platform::sdk::AttributionSdkSimulator& sim() {
    return *engine_.Get<SdkServices>().attributionSimulator();
  }
  int Connects() { return sim().calls().CountCalls("Connect"); }
  void Frames(int n) { engine_.Run(n, 1.0 / 60.0); }

  // One entry per scene load, in order. The engine owns the objects: after a reload the second
  // pointer may dangle, so compare it but don't dereference it.
  std::vector<TenjinManager*> created;
};

TEST_F(TenjinTest, ConnectsOnceAtStartWithTheAndroidKeyAndGooglePlay) {
  engine_.LoadScene(0);
  Frames(2);
  EXPECT_EQ(TenjinManager::instance.get(), created.at(0));
  // The log shows the key's length, not its text: "android-api-key" has 15 characters.
  EXPECT_THAT(sim().calls().Calls(), ElementsAre("GetInstance(<redacted 15 chars>)",
                                                 "SetAppStoreType(GooglePlay)", "Connect()"));
  EXPECT_EQ(sim().InstanceApiKey(), "android-api-key");
  ASSERT_EQ(sim().DeliveredLines().size(), 1u);
  const auto line = nlohmann::json::parse(sim().DeliveredLines()[0]);
  EXPECT_EQ(line["type"], "session");
  EXPECT_EQ(line["appStore"], "GooglePlay");
  // Both keys end in "api-key", so one search covers either leaking.
  EXPECT_FALSE(engine_.log().ContainsSubstring("api-key"));
}

TEST_F(TenjinTest, EveryReturnFromTheBackgroundConnectsAgain) {
  engine_.LoadScene(0);
  Frames(2);
  for (int i = 0; i < 3; ++i) {
    engine_.Pause(true);
    // The start gives 1 and each earlier return one more, so the third pass (i = 2) expects 3
    // here.
    EXPECT_EQ(Connects(), 1 + i);  // going to the background sends nothing
    engine_.Pause(false);
    Frames(1);
  }
  EXPECT_EQ(Connects(), 4);
  EXPECT_EQ(sim().InstancesCreated(), 1);
  EXPECT_EQ(sim().DeliveredLines().size(), 4u);
}

TEST_F(TenjinTest, ANewLoadOfItsSceneDestroysTheCopyAndConnectsOnceMore) {
  engine_.LoadScene(0);
  Frames(2);
  engine_.LoadScene(0);
  Frames(2);
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(TenjinManager::instance.get(), created[0]);
  EXPECT_EQ(engine_.FindObjectsOfType<TenjinManager>().size(), 1u);
  EXPECT_EQ(Connects(), 2);
  EXPECT_EQ(sim().InstanceApiKey(), "android-api-key");
}

TEST_F(TenjinTest, EventsAreSentUnchangedWithTheKeyInUse) {
  engine_.LoadScene(0);
  Frames(2);
  for (const std::string name : {"", "tank_delivered", "naïve \"quoted\" name"})
    TenjinManager::instance->CallTenjinEvent(name);
  Frames(1);
  std::vector<std::string> sent;
  for (const auto& line : sim().DeliveredLines()) {
    const auto json = nlohmann::json::parse(line);
    if (json["type"] == "event") sent.push_back(json["name"]);
  }
  EXPECT_THAT(sent, ElementsAre("", "tank_delivered", "naïve \"quoted\" name"));
  // One call comes from connecting at the start and one from each of the three events, all served
  // by a single instance.
  EXPECT_EQ(sim().calls().CountCalls("GetInstance"), 4);
  EXPECT_EQ(sim().InstancesCreated(), 1);
}

}  // namespace
