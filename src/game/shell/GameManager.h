#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "game/restoration/Event.h"
#include "engine/core/Object.h"
#include "engine/render/Sprite.h"

namespace engine {
class Dropdown;
class GameObject;
class Image;
class Slider;
class TextLabel;
}  // namespace engine

namespace game {

// The application-wide shell: the settings panel (sound and music switches, language drop-down,
// view-sensitivity slider, version label, privacy-policy link) and the full-screen loading
// screen with a random picture and tip. One for the whole run, kept alive across scene loads; a
// later copy (the menu scene loaded again) shows an interstitial and destroys itself.
class GameManager : public engine::Behaviour {
 public:
  // Stored-settings key of the privacy-policy page's address (a text).
  static constexpr const char* kPrivacyUrlSettingKey = "privacyPolicyUrl";
  static constexpr const char* kDefaultPrivacyUrl = "assets:/privacy.html";

  static engine::Ref<GameManager> instance;

  engine::Ref<engine::GameObject> SettingPanel;
  engine::Ref<engine::GameObject> languageLoadingTxt;
  // Its caption label carries an ArabicFix; its options are the language table's languages.
  engine::Ref<engine::Dropdown> availableLanguages;
  // Adds its value to the look sensitivities of the player's body.
  engine::Ref<engine::Slider> senSitivitySlider;
  // Indexed by the switch state: 0 = off, 1 = on.
  std::vector<std::shared_ptr<engine::Sprite>> soundBtnSprites;
  std::vector<std::shared_ptr<engine::Sprite>> musicBtnSprites;
  engine::Ref<engine::TextLabel> soundText;
  engine::Ref<engine::TextLabel> musicText;
  std::vector<std::string> onOffText;
  engine::Ref<engine::Image> soundBtn;
  engine::Ref<engine::Image> musicBtn;
  engine::Ref<engine::TextLabel> versionText;
  std::vector<std::shared_ptr<engine::Sprite>> loadingImages;
  // Tips in the base language; shown through the tip label's LocalizeText.
  std::vector<std::string> gameTips;
  engine::Ref<engine::Image> loadingPanel;
  engine::Ref<engine::TextLabel> loadingIns;
  engine::AudioClipPtr uiButtonSound;
  std::int32_t soundCounter = 1;
  std::int32_t musicCounter = 1;
  // The drop-down option whose text the caption shows.
  std::int32_t selectedLanguageIndex = 0;
  // Replaced by the stored setting kPrivacyUrlSettingKey when there is one.
  std::string privacyPolicyUrl = kDefaultPrivacyUrl;
  // Shown with the page's address when the privacy page cannot be opened (no browser).
  engine::Ref<engine::TextLabel> privacyFallbackText;

  void Awake() override;
  void Start() override;

  // Draws a new picture and tip (also when hiding), then shows or hides the loading screen.
  void EnableLoadingScreen(bool _enable);
  void OnPressSettings();
  void OnCloseSetting();
  void OnChangeSound();
  void OnChangeMusic();
  void OnChangeLocalizationLanguage();
  void OnPrivacyPress();
  // The analytics hook: records nothing.
  static void CallFireBase(std::string_view eventName, std::string_view paramName, int val);

  // Fills the language drop-down from the localization manager's table, showing the current
  // language; no options while no table is loaded.
  void RefreshLanguageOptions();
  // The slider's value, added to the look sensitivities of every player body (0 without one).
  float ViewSensitivity() const;

 private:
  void PlayClick();
  void ShowVersion();
  int ReadSwitch(const char* key);
  void ShowSwitch(int state, const std::vector<std::shared_ptr<engine::Sprite>>& sprites,
                  engine::Image* button, engine::TextLabel* label, const char* what);
  void FixCaption();
  void OnLanguageChosen(int option);
  void OnSensitivityChanged(float value);
 private:
  // The localization manager's refreshes show the loading screen.
  Subscription loadingScreenWanted_;
};

}  // namespace game
