/*
 * Drives the settings panel and the loading screen from one object that outlives scene loads.
 * Awake settles which copy stays and subscribes it to loading-screen requests; Start then reads
 * the stored switches, shows them and passes them to the sound controller before hooking up the
 * slider, the drop-down and the language refresh. A switch press changes the counter, repaints the
 * button, then tells the sound controller, which stores the value, and last the workshop's sound
 * player. A language choice becomes a table column for the localization manager, after which the
 * caption is rewritten.
 */
#include "game/shell/GameManager.h"

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Version.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/ads/AdsMediationManager.h"
#include "game/localization/ArabicFix.h"
#include "game/localization/LocalizationManager.h"
#include "game/localization/LocalizeText.h"
#include "game/localization/LocalizationEvents.h"
#include "game/localization/LocalizedLabel.h"
#include "game/shell/SessionEvents.h"
#include "game/shell/GamePlaySound.h"
#include "game/shell/SoundController.h"

namespace game {

engine::Ref<GameManager> GameManager::instance;

namespace {
// The key column of the language table is not a language a player picks: drop-down option i
// is table column i + 1.
constexpr int kFirstLanguageColumn = 1;
}  // namespace

void GameManager::Awake() {
  if (instance && instance.get() != this) {
    if (AdsMediation::AdsMediationManager* ads = AdsMediation::AdsMediationManager::instance.get())
      ads->ShowInterstitial();
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
  engine().DontDestroyOnLoad(&gameObject());
  loadingScreenWanted_ = engine().Get<LocalizationEvents>().loadingScreenWanted.Subscribe(
      [this](bool enable) { EnableLoadingScreen(enable); });
  if (loadingPanel) loadingPanel->gameObject().SetActive(false);
  if (engine().settings().HasKey(kPrivacyUrlSettingKey)) {
    privacyPolicyUrl = engine().settings().GetString(kPrivacyUrlSettingKey);
  }
}

void GameManager::Start() {
  ShowVersion();
  if (SettingPanel) SettingPanel->SetActive(false);

  soundCounter = ReadSwitch("Sound");
  ShowSwitch(soundCounter, soundBtnSprites, soundBtn.get(), soundText.get(), "sound");
  musicCounter = ReadSwitch("Music");
  ShowSwitch(musicCounter, musicBtnSprites, musicBtn.get(), musicText.get(), "music");

  // The controller writes both values back to the settings, so they must have been read by now. A
  // stored 5, for example, is read as 1 and then saved as 1.
  if (SoundController* sound = SoundController::instance.get()) {
    sound->OnMusicChanged(musicCounter);
    sound->OnSoundChanged(soundCounter);
  } else {
    engine().log().Warning("GameManager: no sound controller to apply the sound switches to");
  }

  if (engine::Slider* slider = senSitivitySlider.get()) {
    // The handler holds a Ref and tests it, so a slider event that finds the Ref empty is dropped
    // instead of calling into a missing object.
    slider->onValueChanged.AddListener([self = engine::Ref<GameManager>(this)](float v) {
      if (self) self->OnSensitivityChanged(v);
    });
  }
  if (engine::Dropdown* languages = availableLanguages.get()) {
    languages->onValueChanged.AddListener([self = engine::Ref<GameManager>(this)](int option) {
      if (self) self->OnLanguageChosen(option);
    });
  }
  if (LocalizationManager* localization = LocalizationManager::instance.get()) {
    localization->RegisterUIUpdateCallback([self = engine::Ref<GameManager>(this)] {
      if (self) self->RefreshLanguageOptions();
    });
  }
  RefreshLanguageOptions();
}

// A missing key reads as 1, so a first run starts with sound and music on. The result is 0 or 1 in
// every case, which lets callers use it as an index.
int GameManager::ReadSwitch(const char* key) {
  int value = engine().settings().GetInt(key, 1);
  if (value != 0 && value != 1) {
    engine().log().Warning(std::string("Stored setting ") + key + " = " + std::to_string(value) +
                           " is not 0 or 1; using 1");
    value = 1;
  }
  return value;
}

// State 0 takes the first sprite and text, 1 the second. Each list is tested by itself, so a short
// one does not keep the other half of the switch from being shown.
void GameManager::ShowSwitch(int state, const std::vector<std::shared_ptr<engine::Sprite>>& sprites,
                             engine::Image* button, engine::TextLabel* label, const char* what) {
  auto index = static_cast<std::size_t>(state);
  if (button && index < sprites.size()) button->sprite = sprites[index];
  if (label && index < onOffText.size()) localized_label::Show(label, onOffText[index]);
  if (index >= sprites.size() || index >= onOffText.size()) {
    engine().log().Warning(std::string("GameManager: the ") + what +
                           " switch needs two sprites and two on/off texts");
  }
}

void GameManager::ShowVersion() {
  if (versionText) versionText->text = std::string("v ") + engine::kVersion;
}

void GameManager::PlayClick() {
  if (SoundController* sound = SoundController::instance.get()) {
    sound->OnPlayInteractionSound(uiButtonSound);
  }
}

void GameManager::EnableLoadingScreen(bool _enable) {
  engine::Random& random = engine().random();
  if (!loadingImages.empty() && loadingPanel) {
    // The draw has to exclude its upper bound: three pictures give index 0, 1 or 2. An empty list
    // is skipped, so the panel keeps its last picture.
    int r = random.Range(0, static_cast<int>(loadingImages.size()));
    loadingPanel->sprite = loadingImages[static_cast<std::size_t>(r)];
  }
  if (!gameTips.empty()) {
    int t = random.Range(0, static_cast<int>(gameTips.size()));
    const std::string& tip = gameTips[static_cast<std::size_t>(t)];
    if (engine::TextLabel* label = loadingIns.get()) {
      if (auto* localized = label->GetComponent<LocalizeText>()) {
        localized->UpdateText(tip);
      } else {
        label->text = tip;
      }
    }
  }
  // Visibility comes last, so the panel is already repainted when it appears.
  if (loadingPanel) loadingPanel->gameObject().SetActive(_enable);
}

void GameManager::OnPressSettings() {
  ShowVersion();
  if (SettingPanel) SettingPanel->SetActive(true);
  CallFireBase("OnSettingPrs", "Setting", 0);
  PlayClick();
}

void GameManager::OnCloseSetting() {
  if (SettingPanel) SettingPanel->SetActive(false);
  PlayClick();
}

void GameManager::OnChangeSound() {
  soundCounter = (soundCounter + 1) % 2;
  ShowSwitch(soundCounter, soundBtnSprites, soundBtn.get(), soundText.get(), "sound");
  // The flag must change first: the click below and the workshop's sound player both read it.
  if (SoundController* sound = SoundController::instance.get()) sound->OnSoundChanged(soundCounter);
  // After the change: turning sound off is silent, turning it on clicks.
  PlayClick();
  if (GamePlaySound* gameplay = GamePlaySound::instance.get()) gameplay->OnChangeMusicGamePlay();
}

void GameManager::OnChangeMusic() {
  musicCounter = (musicCounter + 1) % 2;
  ShowSwitch(musicCounter, musicBtnSprites, musicBtn.get(), musicText.get(), "music");
  if (SoundController* sound = SoundController::instance.get()) sound->OnMusicChanged(musicCounter);
  PlayClick();
  // This reapplies the sound-effects switch, which a music press leaves unchanged; the room tone
  // and footsteps do not follow the music switch.
  if (GamePlaySound* gameplay = GamePlaySound::instance.get()) gameplay->OnChangeMusicGamePlay();
}

void GameManager::OnChangeLocalizationLanguage() {
  FixCaption();
  PlayClick();
}

// An index outside the options, as with an empty list, leaves the caption alone. A label with an
// ArabicFix gets the raw option text through it and is not written directly.
void GameManager::FixCaption() {
  engine::Dropdown* languages = availableLanguages.get();
  if (languages && selectedLanguageIndex >= 0 &&
      static_cast<std::size_t>(selectedLanguageIndex) < languages->options.size()) {
    const std::string& caption =
        languages->options[static_cast<std::size_t>(selectedLanguageIndex)].text;
    engine::TextLabel* label = languages->captionText.get();
    ArabicFix* fix = label ? label->GetComponent<ArabicFix>() : nullptr;
    if (fix) {
      fix->FixText(caption);
    } else if (label) {
      label->text = caption;
    }
  }
}

void GameManager::OnPrivacyPress() {
  const bool opened = engine().OpenURL(privacyPolicyUrl);
  if (privacyFallbackText) {
    // Without a browser nothing would change on screen: say so, and where the page is.
    std::string where = privacyPolicyUrl;
    // An address under this prefix is turned into a file path the player can open by hand: with
    // the assets root at /data, assets:/privacy.html is shown as the file /data/privacy.html.
    constexpr std::string_view kOwnPage = "assets:/";
    if (where.starts_with(kOwnPage) && !engine().assetsRoot().empty())
      where = "file://" + engine().assetsRoot() + "/" + where.substr(kOwnPage.size());
    // A success also clears and hides a message left by an earlier failed press.
    privacyFallbackText->text =
        opened ? "" : "The privacy page could not be opened. Read it at: " + where;
    privacyFallbackText->gameObject().SetActive(!opened);
  }
  PlayClick();
}

void GameManager::CallFireBase(std::string_view eventName, std::string_view paramName, int val) {
  (void)eventName;
  (void)paramName;
  (void)val;
}

// Returning before ClearOptions keeps the present options when there is no manager or no table.
void GameManager::RefreshLanguageOptions() {
  engine::Dropdown* languages = availableLanguages.get();
  LocalizationManager* localization = LocalizationManager::instance.get();
  if (!languages || !localization) return;
  const std::vector<std::string>* names = localization->GetLanguagesList();
  if (!names) return;
  std::vector<std::string> options;
  for (std::size_t i = kFirstLanguageColumn; i < names->size(); ++i) options.push_back((*names)[i]);
  languages->ClearOptions();
  languages->AddOptions(options);
  // Column 2 is shown as option 1. Column 0, the key column, would give -1 and is raised to 0.
  int option = std::max(localization->curSelectedLanguage - kFirstLanguageColumn, 0);
  // Setting the value silently keeps OnLanguageChosen from running, which would turn a plain
  // refresh into a new language update.
  languages->SetValueWithoutNotify(option);
  selectedLanguageIndex = languages->value();
  FixCaption();
}

float GameManager::ViewSensitivity() const {
  return senSitivitySlider ? senSitivitySlider->value() : 0.0f;
}

void GameManager::OnLanguageChosen(int option) {
  // The caption follows the choice; without this it would keep showing the designer's language.
  selectedLanguageIndex = option;
  if (LocalizationManager* localization = LocalizationManager::instance.get()) {
    // The reverse of the shift in RefreshLanguageOptions: option 0 asks for column 1.
    localization->OnUpdateLocalization(option + kFirstLanguageColumn, false);
  }
  OnChangeLocalizationLanguage();
}

void GameManager::OnSensitivityChanged(float value) {
  engine().Get<SessionEvents>().viewSensitivityChanged.Emit(value);
}

}  // namespace game
