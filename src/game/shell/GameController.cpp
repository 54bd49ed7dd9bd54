#include "game/shell/GameController.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "game/ads/AdsMediationManager.h"
#include "game/persistence/PlayerDataManager.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankManager.h"
#include "game/shell/GameManager.h"
#include "game/shell/GamePlaySound.h"
#include "game/shell/SessionEvents.h"

namespace game {

engine::Ref<GameController> GameController::instance;

namespace {

// Whole seconds left before the interstitial, rounded down, kept within int.
int SecondsLeft(float showTime, float timer) {
  const double left = std::floor(static_cast<double>(showTime) - static_cast<double>(timer));
  return static_cast<int>(
      std::clamp(left, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

}  // namespace

void GameController::Awake() {
  if (instance && instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
  OfferPoseToPlayerData();
}

void GameController::OfferPoseToPlayerData() {
  // The player record is saved with the pose only while a workshop session is alive.
  PlayerDataManager* data = PlayerDataManager::instance.get();
  if (!data) return;
  engine::Ref<GameController> self = this;
  data->updatePlayerPosition = [self] {
    if (!self) return false;
    self->UpdatePlayerPosition();
    return true;
  };
}

void GameController::Start() {
  // The player record may have come after this controller woke.
  if (instance.get() == this) OfferPoseToPlayerData();
  // A workshop entered from a paused session starts unpaused.
  engine().time().timeScale = 1;
  if (!std::isfinite(adShowTime) || adShowTime < 0) {
    engine().log().Warning("GameController: adShowTime " + std::to_string(adShowTime) +
                           " is not a usable number of seconds; using " +
                           std::to_string(kDefaultAdShowTime));
    adShowTime = kDefaultAdShowTime;
  }
  isGameStarted = true;
  StartCoroutine(InitilizeGame());
}

void GameController::Update() {
  if (isGameStarted) CheckForAd();
}

engine::Routine GameController::InitilizeGame() {
  engine::Log& log = engine().log();
  co_await engine::NextFrame{};

  if (GamePlaySound* sound = GamePlaySound::instance.get()) {
    sound->OnChangeMusicGamePlay();
  } else {
    log.Warning("Workshop start: no in-workshop sound player; footsteps keep their setting");
  }
  co_await engine::NextFrame{};

  if (engine().Get<SessionEvents>().workshopPanelsHidden.Emit() == 0) {
    log.Warning("Workshop start: no UI controller; panels are left as they are");
  }
  co_await engine::NextFrame{};

  // Saved progress goes into every part before the tank manager rebuilds the parts from it. The
  // list is read afresh after each wait, since the manager may go with its scene meanwhile.
  if (!TankManager::instance) log.Warning("Workshop start: no tank manager; no tanks to load");
  for (std::size_t i = 0; TankManager::instance && i < TankManager::instance->TotalTanks.size();
       ++i) {
    if (Tank* tank = TankManager::instance->TotalTanks[i].get()) {
      tank->LoadTankPartProperties();
    } else {
      log.Warning("Workshop start: tank " + std::to_string(i) + " is missing; nothing loaded");
    }
    co_await engine::NextFrame{};
  }
  co_await engine::NextFrame{};

  if (TankManager* manager = TankManager::instance.get()) manager->InitlizeTankForGameController();
  // The loading screen covers the first second of the tank manager's initialisation.
  co_await engine::WaitSeconds{1.0};

  if (GameManager* shell = GameManager::instance.get()) {
    shell->EnableLoadingScreen(false);
  } else {
    log.Warning("Workshop start: no game manager; no loading screen to hide");
  }
  co_await engine::NextFrame{};
}

void GameController::CheckForAd() {
  const auto show = [this](int value) { engine().Get<SessionEvents>().adCountdown.Emit(value); };
  const float dt = engine().time().deltaTime;

  if (adTimer < adShowTime - kCountdownSeconds) {
    adTimer += dt;
    show(-1);
    return;
  }
  // The countdown waits, timer held, until an interstitial is ready to be shown.
  AdsMediation::AdsMediationManager* ads = AdsMediation::AdsMediationManager::instance.get();
  if (!ads || !ads->CanShowInterstitial()) {
    show(-1);
    return;
  }
  adTimer += dt;
  const int left = SecondsLeft(adShowTime, adTimer);
  show(left);
  if (left <= 0) {
    ads->ShowInterstitial();
    adTimer = 0;
  }
}

void GameController::UpdatePlayerPosition() {
  PlayerDataManager* data = PlayerDataManager::instance.get();
  if (!data) return;
  if (!player) {
    engine().log().Warning("GameController: no player object; the saved pose is left as it was");
    return;
  }
  data->playerData.playerPosition = player->transform().position();
  data->playerData.playerRotation = player->transform().rotation();
}

void GameController::UpdateCurrentPickedItem(engine::GameObject* _item) {
  currentPicketItem = _item;
}

}  // namespace game
