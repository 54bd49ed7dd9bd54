/*
 * Checks the main menu's cash label and buttons, and how it hands over to the workshop scene. Each
 * test starts the menu through the shared fixture, presses a button by calling its method, then
 * reads the result from the label, the click count, the ads timer or the active scene.
 */
#include <gtest/gtest.h>

#include "game/shell/ShellFixture.h"

using game::GameController;
using game::MainMenu;

namespace {

class MainMenuTest : public shelltest::Shell {};

TEST_F(MainMenuTest, FirstStartShowsTheFreshCash) {
  StartMenu();
  EXPECT_EQ(CashLabel(), "2500");
}

TEST_F(MainMenuTest, EachTestCashPressRaisesTheLabelByExactlyOneHundredAndClicks) {
  StartMenu();
  for (int press = 1; press <= 3; ++press) {
    MainMenu::instance->TestCashButton();
    // Starting from the fresh 2500, the label must read 2600, 2700 and 2800, with one click per
    // press.
    EXPECT_EQ(CashLabel(), std::to_string(2500 + 100 * press));
    EXPECT_EQ(audio().PlayCount("click"), press);
  }
}

TEST_F(MainMenuTest, PlayShowsTheLoadingScreenAndLoadsTheWorkshopBehindIt) {
  StartMenu();
  auto& ads = *AdsMediation::AdsMediationManager::instance;
  // Starting from zero, any positive value after the press shows that an interstitial was
  // requested.
  ads.interAdDelayTimer = 0;
  MainMenu::instance->OnPressPlay();
  EXPECT_GT(ads.interAdDelayTimer, 0.0f) << "an interstitial was asked for";
  EXPECT_TRUE(gm().loadingPanel->gameObject().activeSelf());
  EXPECT_NE(gm().loadingPanel->sprite, nullptr);
  EXPECT_FALSE(gm().loadingIns->text.empty());
  EXPECT_EQ(audio().PlayCount("click"), 1);
  // The load is only queued by the press, and the frames stepped next carry it out.
  EXPECT_TRUE(engine_.sceneLoadPending());

  Frames(3);
  EXPECT_EQ(engine_.activeScene(), 1);
  EXPECT_NE(GameController::instance, nullptr);
  EXPECT_EQ(MainMenu::instance, nullptr);
  // The workshop's start sequence takes it down; until then it stays.
  EXPECT_TRUE(gm().loadingPanel->gameObject().activeInHierarchy());
}

TEST_F(MainMenuTest, CashEarnedInTheWorkshopShowsWhenTheMenuComesBack) {
  StartMenu();
  GoToWorkshop();
  data().UpdateCash(750);
  StartMenu();
  // The fresh 2500 plus the 750 earned gives 3250.
  EXPECT_EQ(CashLabel(), "3250");
}

TEST_F(MainMenuTest, SettingsButtonOpensTheSharedPanel) {
  StartMenu();
  MainMenu::instance->OnPressSettingBtn();
  EXPECT_TRUE(gm().SettingPanel->activeSelf());
  EXPECT_EQ(audio().PlayCount("click"), 1);
}

TEST_F(MainMenuTest, SecondMenuInTheSameSceneDestroysItself) {
  StartMenu();
  MainMenu* first = MainMenu::instance.get();
  auto* copy = engine_.CreateGameObject("copy");
  copy->AddComponent<MainMenu>();
  Frames(1);
  EXPECT_EQ(MainMenu::instance.get(), first);
  EXPECT_EQ(engine_.Find("copy"), nullptr);
}

}  // namespace
