/*
 * Drives the shared shell object through the menu and workshop scenes and checks what its buttons,
 * slider and drop-down leave behind in labels, settings, sound and other components. Most tests
 * start with StartMenu, and those that need the player's body or a scene change go on to
 * GoToWorkshop. Web pages are never really opened, because the fixture swaps in a URL opener that
 * only records addresses. Clicks are read as play counts, so a test that starts late compares
 * against an earlier count.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "engine/core/Version.h"
#include "game/localization/LocalizationManager.h"
#include "game/shell/ShellFixture.h"

using game::FirstPersonController;
using game::GameManager;
using game::LocalizationManager;

namespace {

class GameManagerTest : public shelltest::Shell {
 protected:
  GameManagerTest() {
    // The opener is installed before a test body runs, so each address passed on by the engine
    // lands in the list in call order.
    engine_.SetUrlOpener([this](const std::string& url) { opened.push_back(url); });
  }
  AdsMediation::AdsMediationManager& ads() { return *AdsMediation::AdsMediationManager::instance; }
  int Clicks() { return audio().PlayCount("click"); }
  bool LoadingShown() { return gm().loadingPanel->gameObject().activeSelf(); }

  std::vector<std::string> opened;
};

TEST_F(GameManagerTest, VersionLabelReadsVAndTheVersionAtStartAndOnEveryOpening) {
  StartMenu();
  const std::string expected = std::string("v ") + engine::kVersion;
  EXPECT_EQ(gm().versionText->text, expected);
  EXPECT_FALSE(gm().SettingPanel->activeSelf());
  gm().versionText->text = "changed";
  gm().OnPressSettings();
  EXPECT_EQ(gm().versionText->text, expected);
  EXPECT_TRUE(gm().SettingPanel->activeSelf());
  EXPECT_EQ(Clicks(), 1);
  gm().OnCloseSetting();
  EXPECT_FALSE(gm().SettingPanel->activeSelf());
  EXPECT_EQ(Clicks(), 2);
}

// Follows one manager from menu to workshop and back. The scene's second manager must ask for an
// interstitial and then go, leaving the first with its panel and its muted sound.
TEST_F(GameManagerTest, ReturningToTheMenuKeepsTheFirstManagerAndShowsAnInterstitial) {
  StartMenu();
  GameManager* first = GameManager::instance.get();
  engine::GameObject* panel = gm().SettingPanel.get();
  gm().OnChangeSound();  // off
  GoToWorkshop();
  gm().OnPressSettings();  // the same panel opens in the workshop
  EXPECT_EQ(gm().SettingPanel.get(), panel);
  EXPECT_TRUE(panel->activeInHierarchy());
  gm().OnCloseSetting();

  // A request sets the timer back to the full delay. From zero, a value within one second of that
  // delay after a single short frame can only come from a new request.
  ads().interAdDelayTimer = 0;  // an interstitial may be shown now
  engine_.LoadScene(0);
  engine_.Step(1.0 / 60);
  EXPECT_GT(ads().interAdDelayTimer, ads().interstitialAdDelay - 1) << "the copy asked for an ad";
  Frames(2);
  EXPECT_EQ(GameManager::instance.get(), first);
  EXPECT_EQ(engine_.FindObjectsOfType<GameManager>(true).size(), 1u);
  EXPECT_EQ(gm().SettingPanel.get(), panel);
  // Counter 0 goes with sprite 0 and sound off, so all three must still agree after the scene
  // change.
  EXPECT_EQ(gm().soundCounter, 0);
  EXPECT_EQ(gm().soundBtn->sprite, soundSprites[0]);
  EXPECT_FALSE(sound().isSoundOn);
}

TEST_F(GameManagerTest, LoadingScreenDrawsPictureAndTipIndependentlyOnEveryCall) {
  StartMenu();
  EXPECT_FALSE(LoadingShown()) << "hidden when the manager is created";
  std::set<std::pair<engine::Sprite*, std::string>> combinations;
  std::map<engine::Sprite*, std::set<std::string>> tipsPerPicture;
  // Even passes show the screen and odd ones hide it, yet the picture and tip are checked on both,
  // since hiding must leave a valid pair too.
  for (int i = 0; i < 60; ++i) {
    gm().EnableLoadingScreen(i % 2 == 0);
    EXPECT_EQ(LoadingShown(), i % 2 == 0);
    engine::Sprite* picture = gm().loadingPanel->sprite.get();
    const std::string& tip = gm().loadingIns->text;
    EXPECT_NE(std::find(tips.begin(), tips.end(), tip), tips.end()) << tip;
    combinations.insert({picture, tip});
    tipsPerPicture[picture].insert(tip);
  }
  // Sixty draws are expected to reach every picture at least once. The draws are random, so this
  // rests on there being few pictures.
  EXPECT_EQ(tipsPerPicture.size(), pictures.size());
  // Independent draws: a picture does not fix the tip that comes with it.
  for (const auto& [picture, seen] : tipsPerPicture) EXPECT_GT(seen.size(), 1u);
  EXPECT_GT(combinations.size(), 6u);
}

TEST_F(GameManagerTest, PrivacyPageOpensTheShippedPageUnlessTheSettingNamesAnother) {
  engine_.SetAssetsRoot(TW_ASSETS_DIR);
  StartMenu();
  gm().OnPrivacyPress();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].starts_with("file://"));
  EXPECT_TRUE(opened[0].ends_with("/privacy.html"));
  EXPECT_EQ(Clicks(), 1);
}

TEST_F(GameManagerTest, PrivacyAddressFromTheSettingsIsOpenedOnlyWhenSafe) {
  struct Case {
    const char* address;
    bool opens;
  };
  const Case cases[] = {
      {"https://tankworks.example/privacy", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"https://example.org/a b", false},
  };
  // Each pass stores its address, builds a bare manager without the menu and presses the button.
  // An accepted address must reach the opener unchanged, while a refused one must leave the list
  // empty.
  for (const Case& c : cases) {
    engine_.settings().SetString(GameManager::kPrivacyUrlSettingKey, c.address);
    opened.clear();
    auto* go = engine_.CreateGameObject("shell");
    auto* manager = go->AddComponent<GameManager>();
    manager->OnPrivacyPress();
    EXPECT_EQ(!opened.empty(), c.opens) << c.address;
    if (c.opens) {
      EXPECT_EQ(opened[0], c.address);
    } else {
      EXPECT_TRUE(engine_.log().ContainsSubstring("OpenURL refused")) << c.address;
    }
    engine_.Destroy(go);
    engine_.Step(1.0 / 60);
    // Clears the static reference once the object is gone, so the next pass starts with no earlier
    // manager registered.
    GameManager::instance.reset();
  }
}

TEST_F(GameManagerTest, SensitivitySliderTurnsFasterAndCarriesIntoTheWorkshop) {
  StartMenu();
  // The slider value is added to a base of 2, so 1.5 gives 3.5 on both axes and 0 gives 2.0. The
  // value set here must be kept until the workshop creates the body.
  gm().senSitivitySlider->setValue(1.5f);  // set in the menu, before any body exists
  GoToWorkshop();
  FirstPersonController& body = *FirstPersonController::instance;
  ASSERT_TRUE(body.gamestarted);
  EXPECT_FLOAT_EQ(body.m_MouseLook.XSensitivity, 3.5f);
  EXPECT_FLOAT_EQ(body.m_MouseLook.YSensitivity, 3.5f);
  gm().senSitivitySlider->setValue(0);
  EXPECT_FLOAT_EQ(body.m_MouseLook.XSensitivity, 2.0f);
}

TEST_F(GameManagerTest, LanguageDropDownListsTheTableAndChoosingSelectsTheLanguage) {
  engine_.SetAssetsRoot(TW_ASSETS_DIR);
  withLocalization = true;
  StartMenu();
  LocalizationManager& localization = *LocalizationManager::instance;
  // The table arrives some frames after the start, so this polls for up to 600 frames, ten seconds
  // of engine time, and the assert below reports a timeout.
  for (int i = 0; i < 600 && !localization.GetLanguagesList(); ++i) engine_.Step(1.0 / 60);
  ASSERT_TRUE(localization.GetLanguagesList());
  Frames(2);

  engine::Dropdown& dropdown = *gm().availableLanguages;
  std::vector<std::string> shown;
  for (const auto& o : dropdown.options) shown.push_back(o.text);
  EXPECT_EQ(shown,
            (std::vector<std::string>{"English", "العربية", "Français", "Español", "Deutsch"}));
  EXPECT_EQ(dropdown.value(), 0);

  int clicks = Clicks();
  dropdown.setValue(3);
  // Language numbers run one ahead of the drop-down rows, so row 3 is language 4. The stored
  // setting holds the language number, while the manager keeps the row.
  EXPECT_EQ(localization.curSelectedLanguage, 4);
  EXPECT_EQ(localization.GetSelectedLanguage(), "Español");
  EXPECT_EQ(engine_.settings().GetInt(LocalizationManager::kLanguageSettingKey), 4);
  EXPECT_EQ(gm().selectedLanguageIndex, 3);
  EXPECT_EQ(dropdown.captionText->text, "Español");
  EXPECT_EQ(Clicks(), clicks + 1);
}

}  // namespace
