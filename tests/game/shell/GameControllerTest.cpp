#include "game/shell/GameController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ads/AdMobController.h"
#include "game/ads/AdsMediationManager.h"
#include "game/ads/GoogleMobileAdsConsentController.h"
#include "game/ads/MaxAdsManager.h"
#include "game/player/FirstPersonController.h"
#include "game/restoration/WorkshopFixture.h"
#include "game/shell/GameManager.h"
#include "game/shell/GamePlaySound.h"
#include "platform/sdk/SdkServices.h"
#include "platform/sdk/SdkSimulatorSettings.h"

using game::FirstPersonController;
using game::GameController;
using game::GameManager;
using game::GamePlaySound;
using game::GoogleMobileAdsConsentController;
using game::Tank;
using game::TankPart;

namespace {

using AdsMediation::AdsMediationManager;
using workshoptest::kRemovable;
using workshoptest::kSurface;

// The workshop as the session controller meets it: the heads-up display with its panels and
// countdown label, the player's body with its footstep switch, the in-workshop sound player,
// the game manager's loading screen (already up, as the main menu leaves it) and, when a test
// asks, the ads front door with its back ends on the SDK simulators.
class Session : public workshoptest::Workshop {
 protected:
  Session() {
    Build();
    // The main menu's play button left the loading screen up.
    shell->EnableLoadingScreen(true);
  }

  void Build() {
    engine::Engine::DeferAwakeScope scope(engine_);
    game->setEnabled(true);  // this session starts on its own
    for (auto* slot : {&ui->pausePanel, &ui->pcOpenPanel, &ui->mailBoxPanel, &ui->openMailPanel,
                       &ui->storagePanel, &ui->instructioPanel}) {
      *slot = Child(&ui->gameObject(), "Panel");
      panels.push_back(slot->get());
    }
    adLabel = Child(&ui->gameObject(), "AdTimer")->AddComponent<engine::Text>();
    ui->adTimerText = adLabel;
    hoverName->text = "Left over";
    instruction->text = "Left over";

    camera->setTag(engine::Camera::kMainCameraTag);
    camera->AddComponent<engine::Camera>();
    body = engine_.CreateGameObject("Body");
    body->AddComponent<engine::CharacterController>();
    footsteps = body->AddComponent<FirstPersonController>();

    auto* soundGo = engine_.CreateGameObject("GamePlaySound");
    auto* gameplay = soundGo->AddComponent<GamePlaySound>();
    for (auto* slot : {&gameplay->gameSound, &gameplay->sprayGun, &gameplay->rustingMachine}) {
      auto* source = soundGo->AddComponent<engine::AudioSource>();
      source->playOnAwake = false;
      *slot = source;
    }

    auto* shellGo = engine_.CreateGameObject("GameManager");
    shell = shellGo->AddComponent<GameManager>();
    loading = Child(shellGo, "Loading")->AddComponent<engine::Image>();
    shell->loadingPanel = loading;
  }

  // The front door with both back ends on simulators that deliver frame by frame (by default
  // interstitials load at once) and may follow each other `spacing` seconds apart.
  AdsMediationManager* MakeAds(
      float spacing = 10.0f,
      const std::string& script = R"({"consent": {"initialStatus": "NotRequired"}})") {
    auto settings = platform::sdk::SdkSimulatorSettings::Parse(script, engine_.log());
    EXPECT_TRUE(settings);
    if (!settings) return nullptr;
    settings->delivery = platform::sdk::SdkDelivery::Manual;
    engine_.Get<platform::sdk::SdkServices>().UseSimulators(*settings);
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* object = engine_.CreateGameObject("Ads");
    ads = object->AddComponent<AdsMediationManager>();
    object->AddComponent<GoogleMobileAdsConsentController>();
    auto* admob = object->AddComponent<AdsMediation::AdMobController>();
    object->AddComponent<AdsMediation::MaxAdsManager>();
    ads->interstitialAdDelay = spacing;
    admob->androidBannerId = "admob-banner";
    admob->androidInterstitialId = "admob-interstitial";
    admob->androidRewardedVideoId = "admob-rewarded";
    return ads;
  }
  int InterstitialsShown() {
    if (!ads) return 0;
    auto& sdks = engine_.Get<platform::sdk::SdkServices>();
    return sdks.adNetworkSimulator()->calls().CountCalls("InterstitialAd.Show") +
           sdks.mediationSimulator()->calls().CountCalls("ShowAd");
  }

  bool PanelsShown() const {
    for (const engine::GameObject* panel : panels)
      if (!panel->activeSelf()) return false;
    return true;
  }
  bool NamePlateShown() const { return hoverName->transform().parent()->gameObject().activeSelf(); }

  std::vector<engine::GameObject*> panels;
  engine::Text* adLabel = nullptr;
  engine::GameObject* body = nullptr;
  FirstPersonController* footsteps = nullptr;
  GameManager* shell = nullptr;
  engine::Ref<engine::Image> loading;
  AdsMediationManager* ads = nullptr;
};

// --- the start of the session ---

// What the start sequence has done by the end of one frame.
struct StartState {
  long frame = 0;
  double time = 0;
  float timeScale = 0;
  bool footstepsOn = true;
  bool panelsShown = true;
  bool tank0Loaded = false;
  bool tank1Loaded = false;
  bool tanksOut = false;  // the tank manager's initialisation has brought tank 0 in
  bool loadingShown = true;
};

class StartSequence : public Session {
 protected:
  // Two stored tanks whose saved progress differs from the scene's: tank 0's first part was
  // taken off (task index 1), tank 1's first part has been sanded (task index 1). The tanks
  // stand inactive in the scene, as the workshop lays them out; tank 0's order is in process,
  // so the tank manager's initialisation brings it in when it starts.
  void TwoSavedTanks() {
    OrderInProcess(0);
    Tank* first = MakeTank("Tiger", 1);
    hatch = AddPart(first, "Hatch", 11, kRemovable);
    Tank* second = MakeTank("Panther", 2);
    plate = AddPart(second, "Plate", 21, kSurface);
    SaveProgress(first, {{1, false}});
    SaveProgress(second, {{1, false}});
    for (Tank* tank : tanks) tank->gameObject().SetActive(false);
    MakeManager();
  }

  // Tank `index`'s order accepted and not delivered (before the tank manager is made).
  void OrderInProcess(int index) {
    engine_.settings().SetInt("randomNumber", index);
    engine_.settings().SetInt("process" + std::to_string(index), 1);
  }

  StartState Observe() const {
    StartState s;
    s.frame = engine_.time().frameCount;
    s.time = engine_.time().time;
    s.timeScale = engine_.time().timeScale;
    s.footstepsOn = footsteps->isMusicOnFootStep;
    s.panelsShown = PanelsShown() && NamePlateShown() && PlateShown();
    s.tank0Loaded = hatch && hatch->currentTaskIndex == 1;
    s.tank1Loaded = plate && plate->currentTaskIndex == 1;
    s.tanksOut = !tanks.empty() && tanks[0]->gameObject().activeSelf();
    s.loadingShown = loading && loading->gameObject().activeSelf();
    return s;
  }

  std::vector<StartState> RunStart(int frames) {
    std::vector<StartState> states;
    for (int i = 0; i < frames; ++i) {
      engine_.Step(kFrame);
      states.push_back(Observe());
    }
    return states;
  }

  // The frame (1 = the session's first) on which `happened` first holds, -1 for none.
  template <class F>
  static long FirstFrame(const std::vector<StartState>& states, F happened) {
    for (std::size_t i = 0; i < states.size(); ++i)
      if (happened(states[i])) return static_cast<long>(i) + 1;
    return -1;
  }

  TankPart* hatch = nullptr;
  TankPart* plate = nullptr;
};

TEST_F(StartSequence, RunsFrameByFrameInOrderFromAPausedEntry) {
  TwoSavedTanks();
  engine_.settings().SetInt("Sound", 0);
  engine_.time().timeScale = 0;  // the workshop was left paused

  const std::vector<StartState> states = RunStart(90);

  EXPECT_FLOAT_EQ(states[0].timeScale, 1.0f) << "unpaused on the first frame";
  EXPECT_TRUE(game->isGameStarted);
  EXPECT_EQ(FirstFrame(states, [](const StartState& s) { return !s.footstepsOn; }), 2);
  EXPECT_EQ(FirstFrame(states, [](const StartState& s) { return !s.panelsShown; }), 3);
  EXPECT_EQ(FirstFrame(states, [](const StartState& s) { return s.tank0Loaded; }), 4);
  EXPECT_EQ(FirstFrame(states, [](const StartState& s) { return s.tank1Loaded; }), 5);
  const long init = FirstFrame(states, [](const StartState& s) { return s.tanksOut; });
  ASSERT_EQ(init, 7) << "one frame after the last tank's progress is in";

  // The loading screen stays up for the first second of the tank manager's initialisation.
  const double initTime = states[init - 1].time;
  const long hidden = FirstFrame(states, [](const StartState& s) { return !s.loadingShown; });
  ASSERT_GT(hidden, init);
  EXPECT_GE(states[hidden - 1].time - initTime, 1.0 - 1e-6);
  EXPECT_LT(states[hidden - 2].time - initTime, 1.0);

  // Initialised from the progress copied in before: the removed hatch is in storage.
  EXPECT_EQ(manager->RegisteredPart(11), hatch);
  EXPECT_EQ(StorageEntries(), 1);
  EXPECT_TRUE(tanks[0]->gameObject().activeSelf()) << "the order's tank is back";
  EXPECT_FALSE(hatch->gameObject().activeSelf()) << "its removed hatch waits in storage";
  EXPECT_FALSE(tanks[1]->gameObject().activeSelf());
  EXPECT_EQ(engine_.log().Count("Tank part properties loaded."), 2);
}

TEST_F(StartSequence, FootstepsStayOnWhenSoundIsOn) {
  footsteps->isMusicOnFootStep = false;
  RunStart(3);
  EXPECT_TRUE(footsteps->isMusicOnFootStep);
}

TEST_F(StartSequence, WithoutTanksTheInitialisationStartsTwoFramesAfterThePanelsAreHidden) {
  OrderInProcess(0);
  MakeManager();
  const std::vector<StartState> early = RunStart(4);
  EXPECT_EQ(FirstFrame(early, [](const StartState& s) { return !s.panelsShown; }), 3);
  // A tank put on the manager's list once the (empty) loading loop is over shows the moment
  // the manager's initialisation starts: it brings in the tank of the order in process.
  Tank* late = MakeTank("Late", 9);
  late->gameObject().SetActive(false);
  manager->TotalTanks.push_back(late);
  const std::vector<StartState> next = RunStart(1);
  EXPECT_EQ(next[0].frame - early[0].frame, 4) << "the session's fifth frame";
  EXPECT_TRUE(next[0].tanksOut);
  EXPECT_EQ(engine_.log().Count("Tank part properties loaded."), 0);
}

TEST_F(StartSequence, TheStartRoutineRunsOnceAndTheTimerDoesNotStopWithIt) {
  TwoSavedTanks();
  RunStart(120);
  EXPECT_EQ(engine_.log().Count("Tank part properties loaded."), 2);
  EXPECT_TRUE(game->isGameStarted);
  EXPECT_GT(game->adTimer, 1.5f);
}

TEST_F(StartSequence, MissingCollaboratorsAreLoggedAndTheSequenceStillEnds) {
  // No tank manager, no game manager: each missing piece is one warning; nothing crashes.
  engine_.Destroy(&shell->gameObject());
  RunStart(80);
  EXPECT_TRUE(Logged("Workshop start: no tank manager; no tanks to load"));
  EXPECT_TRUE(Logged("Workshop start: no game manager; no loading screen to hide"));
  EXPECT_FALSE(PanelsShown());
}

TEST_F(StartSequence, ASecondSessionControllerRemovesItselfAndLeavesTheFirst) {
  GameController* second = nullptr;
  {
    engine::Engine::DeferAwakeScope scope(engine_);
    second = engine_.CreateGameObject("Second")->AddComponent<GameController>();
  }
  engine::Ref<engine::GameObject> secondObject = &second->gameObject();
  EXPECT_EQ(GameController::instance.get(), game);
  RunStart(8);
  EXPECT_FALSE(secondObject);
  EXPECT_EQ(GameController::instance.get(), game);
  EXPECT_EQ(engine_.log().Count("Workshop start: no tank manager; no tanks to load"), 1)
      << "only the first controller ran a start sequence";
}

class UnusableAdTime : public Session, public ::testing::WithParamInterface<float> {};

TEST_P(UnusableAdTime, IsLoggedAndTheDefaultUsed) {
  game->adShowTime = GetParam();
  engine_.Step(kFrame);
  EXPECT_FLOAT_EQ(game->adShowTime, GameController::kDefaultAdShowTime);
  EXPECT_TRUE(engine_.log().ContainsSubstring("is not a usable number of seconds"));
}

INSTANTIATE_TEST_SUITE_P(BadDesignerValues, UnusableAdTime,
                         ::testing::Values(std::nanf(""), -5.0f, INFINITY));

// --- the pose ---

TEST_F(Session, ThePlayersWorldPoseGoesIntoThePlayerRecord) {
  auto* rig = engine_.CreateGameObject("Rig");
  rig->transform().SetPositionAndRotation({10, 0, 0}, engine::Quaternion::Euler(0, 90, 0));
  playerObject->transform().SetParent(&rig->transform(), false);
  playerObject->transform().setLocalPosition({0, 1, 2});
  playerObject->transform().setLocalRotation(engine::Quaternion::Euler(0, 30, 0));

  game->UpdatePlayerPosition();

  // World values: the rig's quarter turn takes the local (0, 1, 2) to (2, 1, 0).
  const engine::Vector3 p = data->playerData.playerPosition;
  EXPECT_NEAR(p.x, 12.0f, 1e-4);
  EXPECT_NEAR(p.y, 1.0f, 1e-4);
  EXPECT_NEAR(p.z, 0.0f, 1e-4);
  const float dot = engine::Quaternion::Dot(data->playerData.playerRotation,
                                            engine::Quaternion::Euler(0, 120, 0));
  EXPECT_NEAR(std::abs(dot), 1.0f, 1e-5);
}

TEST_F(Session, WithoutAPlayerObjectTheSavedPoseIsKept) {
  data->playerData.playerPosition = {1, 2, 3};
  game->player = nullptr;
  game->UpdatePlayerPosition();
  EXPECT_FLOAT_EQ(data->playerData.playerPosition.z, 3.0f);
  EXPECT_TRUE(Logged("GameController: no player object; the saved pose is left as it was"));
}

TEST_F(Session, UpdateCurrentPickedItemSetsTheCarriedItem) {
  auto* item = engine_.CreateGameObject("Item");
  game->UpdateCurrentPickedItem(item);
  EXPECT_EQ(game->currentPicketItem.get(), item);
  game->UpdateCurrentPickedItem(nullptr);
  EXPECT_FALSE(game->currentPicketItem);
}

// --- the interstitial countdown ---

class Countdown : public Session {
 protected:
  static constexpr double kAdFrame = 1.0 / 30.0;

  // One frame; what the countdown label showed and whether an interstitial was attempted.
  struct Tick {
    float timerBefore = 0;
    float timerAfter = 0;
    std::string label;
    bool attempted = false;
  };
  Tick Step() {
    Tick t;
    t.timerBefore = game->adTimer;
    const int shownBefore = InterstitialsShown();
    const float spacingBefore = ads ? ads->interAdDelayTimer : 0;
    engine_.Step(kAdFrame);
    t.timerAfter = game->adTimer;
    t.label = adLabel->text;
    // An attempt restarts the front door's spacing; a shown ad is also on the simulators.
    t.attempted =
        (ads && ads->interAdDelayTimer > spacingBefore) || InterstitialsShown() > shownBefore;
    return t;
  }
  // Runs until game time reaches `seconds` of the session; every label seen is collected.
  std::vector<Tick> RunUntilTimer(float seconds, int limit = 20000) {
    std::vector<Tick> ticks;
    for (int i = 0; i < limit && game->adTimer < seconds; ++i) ticks.push_back(Step());
    return ticks;
  }
  // Runs to the next attempt; false when none came within `limit` frames.
  bool RunToAttempt(int limit = 20000) {
    for (int i = 0; i < limit; ++i)
      if (Step().attempted) return true;
    return false;
  }
  static std::vector<std::string> DistinctLabels(const std::vector<Tick>& ticks) {
    std::vector<std::string> labels;
    for (const Tick& t : ticks)
      if (!t.label.empty() && (labels.empty() || labels.back() != t.label))
        labels.push_back(t.label);
    return labels;
  }
};

TEST_F(Countdown, NothingFor115SecondsThenFourToOneAndTheAttemptPast119) {
  MakeAds();
  std::vector<Tick> quiet = RunUntilTimer(115.0f);
  ASSERT_GE(game->adTimer, 115.0f);
  for (const Tick& t : quiet) ASSERT_EQ(t.label, "") << "at " << t.timerBefore;
  EXPECT_EQ(InterstitialsShown(), 0);
  ASSERT_TRUE(ads->CanShowInterstitial()) << "an interstitial is ready by now";

  std::vector<Tick> ticks;
  for (int i = 0; i < 400; ++i) {
    ticks.push_back(Step());
    if (ticks.back().attempted) break;
  }
  ASSERT_TRUE(ticks.back().attempted);
  EXPECT_EQ(DistinctLabels(ticks),
            (std::vector<std::string>{"Ad In: 4", "Ad In: 3", "Ad In: 2", "Ad In: 1"}));
  const Tick& attempt = ticks.back();
  EXPECT_LE(attempt.timerBefore, 119.0f);
  EXPECT_GT(attempt.timerBefore + kAdFrame, 119.0);
  EXPECT_FLOAT_EQ(attempt.timerAfter, 0.0f) << "the timer restarts";
  EXPECT_EQ(attempt.label, "");
  for (std::size_t i = 0; i + 1 < ticks.size(); ++i)
    EXPECT_FALSE(ticks[i].attempted) << "only one attempt";
  // Each number stays about a second.
  int threes = 0;
  for (const Tick& t : ticks) threes += t.label == "Ad In: 3";
  EXPECT_NEAR(threes * kAdFrame, 1.0, 2 * kAdFrame);
  Step();
  EXPECT_EQ(InterstitialsShown(), 1);
}

TEST_F(Countdown, WaitsWithoutTextWhileNoInterstitialIsReadyThenStartsAtFourOrLower) {
  // The direct network fills only its eighth request, after minutes of backing off; the
  // mediation SDK never fills.
  MakeAds(10.0f, R"({"consent": {"initialStatus": "NotRequired"},
                     "adNetwork": {"interstitial": {"loads": ["noFill", "noFill", "noFill",
                                                              "noFill", "noFill", "noFill",
                                                              "noFill"],
                                                    "load": "fill"}},
                     "mediation": {"interstitial": {"load": "noFill"}}})");
  RunUntilTimer(115.0f);
  ASSERT_FALSE(ads->CanShowInterstitial());
  const float held = game->adTimer;
  Tick t;
  int waited = 0;
  for (; waited < 400 * 30; ++waited) {
    t = Step();
    ASSERT_FALSE(t.attempted);
    if (!t.label.empty()) break;
    ASSERT_FLOAT_EQ(t.timerAfter, held) << "the timer waits";
  }
  EXPECT_GT(waited * kAdFrame, 60.0) << "the countdown waited for the interstitial";
  ASSERT_TRUE(ads->CanShowInterstitial());
  EXPECT_EQ(t.label, "Ad In: 4");
  EXPECT_EQ(InterstitialsShown(), 0);
}

TEST_F(Countdown, WithoutAnAdsFrontDoorTheCountdownNeverShows) {
  RunUntilTimer(115.0f);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(Step().label, "");
  EXPECT_GE(game->adTimer, 115.0f);
  EXPECT_LT(game->adTimer, 115.1f);
}

TEST_F(Countdown, StandsStillWhilePausedBeforeAndDuringTheCountdown) {
  MakeAds();
  RunUntilTimer(50.0f);
  engine_.time().timeScale = 0;
  const float early = game->adTimer;
  for (int i = 0; i < 300; ++i) Step();
  EXPECT_FLOAT_EQ(game->adTimer, early);

  engine_.time().timeScale = 1;
  RunUntilTimer(117.5f);
  const std::string label = adLabel->text;
  ASSERT_EQ(label, "Ad In: 2");
  engine_.time().timeScale = 0;
  const float during = game->adTimer;
  for (int i = 0; i < 300; ++i) {
    const Tick t = Step();
    ASSERT_EQ(t.label, label);
    ASSERT_FALSE(t.attempted);
  }
  EXPECT_FLOAT_EQ(game->adTimer, during);
}

TEST_F(Countdown, AnInterstitialShownElsewhereHoldsTheCountdownForTheSpacing) {
  MakeAds(30.0f);
  RunUntilTimer(110.0f);
  ASSERT_TRUE(ads->CanShowInterstitial());
  ads->ShowInterstitial();  // for example the resume from pause
  ASSERT_EQ(InterstitialsShown(), 1);

  // The front door allows the next one 30 s later, at 140 s: the countdown waits until then.
  std::vector<Tick> ticks;
  for (int i = 0; i < 40 * 30 && !(ticks.size() && ticks.back().attempted); ++i)
    ticks.push_back(Step());
  ASSERT_TRUE(ticks.back().attempted);
  const double waited = ticks.size() * kAdFrame;
  EXPECT_GT(waited, 30.0);
  EXPECT_LT(waited, 30.0 + 5.0);
  EXPECT_EQ(DistinctLabels(ticks),
            (std::vector<std::string>{"Ad In: 4", "Ad In: 3", "Ad In: 2", "Ad In: 1"}));
  Step();
  EXPECT_EQ(InterstitialsShown(), 2);
}

TEST_F(Countdown, TheNextIntervalStartsFromZero) {
  MakeAds();
  ASSERT_TRUE(RunToAttempt());
  const double start = engine_.time().time;
  ASSERT_TRUE(RunToAttempt());
  EXPECT_NEAR(engine_.time().time - start, 119.0, 2 * kAdFrame);
  Step();
  EXPECT_EQ(InterstitialsShown(), 2);
}

}  // namespace
