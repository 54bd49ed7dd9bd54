#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"

namespace engine {
class TextLabel;
}

namespace game {

// The menu screen of scene 0: shows the player's cash, starts the workshop behind an
// interstitial and the loading screen, opens the shared settings panel, and has a test button
// that adds cash.
class MainMenu : public engine::Behaviour {
 public:
  static constexpr int kWorkshopScene = 1;
  static constexpr int kTestCash = 100;

  // The menu of the loaded scene; a second one in the same scene destroys its own object.
  static engine::Ref<MainMenu> instance;

  engine::Ref<engine::TextLabel> cashText;
  engine::AudioClipPtr uiButtonSound;

  void Awake() override;
  void Start() override;

  // Shows the live record's cash as a plain decimal number.
  void UpdateMainMenuCash();
  void TestCashButton();
  void OnPressPlay();
  void OnPressSettingBtn();

 private:
  void PlayClick();
};

}  // namespace game
