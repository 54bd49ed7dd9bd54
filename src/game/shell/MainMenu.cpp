/*
 * Runs the menu screen: Start shows the cash from the live player record, and button presses
 * change that record, load the workshop or open the settings panel of the surviving game manager.
 */
#include "game/shell/MainMenu.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "game/ads/AdsMediationManager.h"
#include "game/localization/LocalizedLabel.h"
#include "game/persistence/PlayerDataManager.h"
#include "game/shell/GameManager.h"
#include "game/shell/SoundController.h"

namespace game {

engine::Ref<MainMenu> MainMenu::instance;

void MainMenu::Awake() {
  if (instance && instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
}

void MainMenu::Start() {
  UpdateMainMenuCash();
}

void MainMenu::PlayClick() {
  if (SoundController* sound = SoundController::instance.get()) {
    sound->OnPlayInteractionSound(uiButtonSound);
  }
}

void MainMenu::UpdateMainMenuCash() {
  PlayerDataManager* data = PlayerDataManager::instance.get();
  if (!data) {
    engine().log().Error("MainMenu: no player data manager; the cash cannot be shown");
    return;
  }
  // Through the label's fixer and language refresh, in the language's digits.
  localized_label::Show(cashText.get(), std::to_string(data->playerData.playerCash));
}

void MainMenu::TestCashButton() {
  PlayClick();
  // The record changes first, because the label is redrawn from it.
  if (PlayerDataManager* data = PlayerDataManager::instance.get()) data->UpdateCash(kTestCash);
  UpdateMainMenuCash();
}

void MainMenu::OnPressPlay() {
  if (AdsMediation::AdsMediationManager* ads = AdsMediation::AdsMediationManager::instance.get())
    ads->ShowInterstitial();
  PlayClick();
  // The loading screen goes up before the load is asked for; it belongs to the game manager, which
  // is kept across scene loads, so it can cover the change of scene.
  if (GameManager* shell = GameManager::instance.get()) shell->EnableLoadingScreen(true);
  engine().LoadScene(kWorkshopScene);
  GameManager::CallFireBase("OnPlay", "Play", 0);
}

void MainMenu::OnPressSettingBtn() {
  if (GameManager* shell = GameManager::instance.get()) {
    // No click is played here, since OnPressSettings plays its own.
    shell->OnPressSettings();
  } else {
    engine().log().Warning("MainMenu: no game manager to open the settings panel");
  }
}

}  // namespace game
