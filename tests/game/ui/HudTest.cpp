/*
 * Drives the display's handlers and start-up against a small engine world and reads back what they
 * leave in widgets, settings, logs and save files. The shared fixture supplies the display, its
 * panels and the player. Frames and Seconds advance the game, so whatever start-up has to see,
 * such as settings, cash or tanks, is put in place before the first frame or before StartWorkshop.
 * Most handlers are then called directly on ui. Checks made with no frame in between show the
 * immediate effect of a call, while those after Seconds show what game time does to it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "game/localization/LanguageTableAddress.h"
#include "game/localization/LocalizationManager.h"
#include "game/localization/LocalizeText.h"
#include "game/shell/GameManager.h"
#include "game/ui/HudFixture.h"

using game::FileUrl;
using game::GameManager;
using game::LocalizationManager;
using game::LocalizeText;
using game::SaveableTankProperties;
using game::SerializationManager;
using game::Tank;
using game::TankPart;
using game::ToolType;
using game::UIController;

using hudtest::kRemovable;

// The heads-up display: its start, the instruction line, the countdown label, pause and resume,
// home and save, the mode buttons and the click of every button handler.
class HudTest : public hudtest::Hud {};

TEST_F(HudTest, FirstRunHidesToolButtonsShowsCashAndThePopupOnlyAfterTheTutorial) {
  // Set before the first frame, because the display fills the cash label while it starts and
  // nothing later in the test refreshes it.
  data->playerData.playerCash = 1234;
  Frames(1);
  EXPECT_FALSE(paintButton->gameObject().activeSelf());
  EXPECT_FALSE(rustButton->gameObject().activeSelf());
  EXPECT_EQ(cash->text, "1234");
  EXPECT_FALSE(popup->activeSelf()) << "the tutorial is not finished";
  // Sized for no entries: the paddings only.
  EXPECT_FLOAT_EQ(content->sizeDelta.y, 12);
}

TEST_F(HudTest, FinishedTutorialShowsThePopupAtStart) {
  engine_.settings().SetInt("Tutorial", 1);
  // Hidden by hand, so an active popup after the frame can only come from start-up reading the
  // Tutorial setting.
  popup->SetActive(false);
  Frames(1);
  EXPECT_TRUE(popup->activeSelf());
}

TEST_F(HudTest, PausedInstructionStaysUntilResumeAndItsRemainingTimeHasPassed) {
  Frames(1);
  // An instruction stays for two seconds of game time. One second runs here, the five seconds
  // under pause count for nothing because timeScale is 0, 0.9 more brings it to 1.9 and the last
  // 0.2 to 2.1, past its end.
  ui->DisplayInstructions("held");
  Seconds(1);
  ui->OnPressPause();
  EXPECT_TRUE(pausePanel->activeSelf());
  EXPECT_EQ(engine_.time().timeScale, 0);
  Seconds(5);
  EXPECT_TRUE(PlateShown());
  EXPECT_EQ(instruction->text, "held");

  // Arming clears an earlier request, so it has to come right before the press whose request is
  // being checked.
  ArmInterstitial();
  ui->OnPressResume();
  EXPECT_TRUE(InterstitialRequested());
  EXPECT_FALSE(pausePanel->activeSelf());
  EXPECT_EQ(engine_.time().timeScale, 1);
  Seconds(0.9);
  EXPECT_TRUE(PlateShown()) << "one second of its two was left";
  Seconds(0.2);
  EXPECT_FALSE(PlateShown());
  EXPECT_EQ(instruction->text, "");
}

TEST_F(HudTest, EveryResumeRequestsAnInterstitial) {
  Frames(1);
  // Three rounds show that the request is not limited to the first resume and has no waiting time
  // between two of them: no frame runs inside the loop.
  for (int i = 0; i < 3; ++i) {
    ui->OnPressPause();
    ArmInterstitial();
    ui->OnPressResume();
    EXPECT_TRUE(InterstitialRequested()) << "resume " << i;
  }
}

TEST_F(HudTest, AdCountdownShowsOnlyPositiveValues) {
  const struct {
    int value;
    // The order matters: 0 follows 3, so the empty text proves that the old countdown is wiped and
    // not merely left alone. The value is stored in val even when nothing is shown.
    const char* text;
  } rows[] = {{3, "Ad In: 3"}, {0, ""}, {-1, ""}, {1, "Ad In: 1"}};
  for (const auto& row : rows) {
    ui->UpdateAdsTimer(row.value);
    EXPECT_EQ(adTimer->text, row.text) << row.value;
    EXPECT_EQ(ui->val, row.value);
  }
}

TEST_F(HudTest, StartOfSessionHidesPanelsButNotTheTankPartsPanelNorThePopup) {
  Frames(1);
  // Everything is switched on first, so a panel found inactive below was closed by the call under
  // test. The tank-parts panel and the popup are in this list too, which gives their staying
  // active a meaning.
  for (engine::GameObject* panel : {pausePanel, pcPanel, mailBoxPanel, openMailPanel, storagePanel,
                                    tankPartPanel, instructioPanel, popup})
    panel->SetActive(true);
  ui->DisplayHoverObjectName("Hatch", true);
  ui->DisplayInstructions("shown");
  ui->DisableAllPanelsInStart();
  for (engine::GameObject* panel :
       {pausePanel, pcPanel, mailBoxPanel, openMailPanel, storagePanel, instructioPanel})
    EXPECT_FALSE(panel->activeSelf()) << panel->name();
  EXPECT_TRUE(tankPartPanel->activeSelf());
  EXPECT_TRUE(popup->activeSelf());
  // The hover name is hidden through its parent object, and its text is emptied as well, so an old
  // name cannot reappear when the parent is shown again.
  EXPECT_FALSE(hoverName->transform().parent()->gameObject().activeSelf());
  EXPECT_EQ(hoverName->text, "");
  EXPECT_FALSE(PlateShown());
}

TEST_F(HudTest, InteractButtonShowsTheRequestedIcon) {
  Frames(1);
  ui->OnChangeInteraction(1, true);
  EXPECT_TRUE(pickButton->activeSelf());
  EXPECT_EQ(pickIcon->sprite, ui->interactButtons[1]);
  // The icon changes even when the button is being hidden. That also leaves icon 0 in place as the
  // known state for the next call.
  ui->OnChangeInteraction(0, false);
  EXPECT_FALSE(pickButton->activeSelf());
  EXPECT_EQ(pickIcon->sprite, ui->interactButtons[0]);
  // There is no icon 7: the request is logged and the sprite keeps the icon from the previous
  // call.
  ui->OnChangeInteraction(7, true);
  EXPECT_TRUE(Logged("OnChangeInteraction: no interact icon 7"));
  EXPECT_EQ(pickIcon->sprite, ui->interactButtons[0]);
}

TEST_F(HudTest, ModeButtonsSetTheToolAndSayWhichModeIsActive) {
  Frames(1);
  ui->OnPressDisasmbling();
  EXPECT_EQ(player->CurrentTool(), ToolType::DisassemblyTool);
  EXPECT_EQ(instruction->text, "Disassembly Mode Active");
  // Pressed while the first message is still up, with no frame in between: the new message
  // replaces the old one at once and does not queue behind it.
  ui->OnOressAssembly();
  EXPECT_EQ(player->CurrentTool(), ToolType::AssemblyTool);
  EXPECT_EQ(instruction->text, "Assembly Mode Active");
}

TEST_F(HudTest, HomeLoadsTheMenuAndSavesTheTankInTheWorkshopFirst) {
  // The home button loads scene 0, so an empty one is registered for it to find.
  engine_.RegisterScene(0, "menu", [](engine::Engine&) {});
  Tank* tank = MakeTank("T34");
  TankPart* part = AddPart(tank, "Hatch", 7, kRemovable);
  StartWorkshop();
  manager->ActiveTank(true, 0);
  // Changed after the tank was brought in, so a saved index of 1 must come from the state at the
  // moment of the press.
  part->currentTaskIndex = 1;
  ui->OnPressHome();
  // The load is only pending here. No frame runs before the end of the test, so the tank still
  // exists and its pointer can be used to find the save file.
  EXPECT_TRUE(engine_.sceneLoadPending());
  EXPECT_TRUE(SerializationManager::IsFileSaved(engine_, tank->SaveFileName()))
      << "saved before the scene goes";
  auto saved = SerializationManager::Load<std::vector<SaveableTankProperties>>(
      engine_, tank->SaveFileName());
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->size(), 1u);
  EXPECT_EQ((*saved)[0].currentTaskIndex, 1);
}

TEST_F(HudTest, HomeAndSaveWithoutATankInTheWorkshopSaveNothing) {
  engine_.RegisterScene(0, "menu", [](engine::Engine&) {});
  Tank* tank = MakeTank("T34");
  AddPart(tank, "Hatch", 7, kRemovable);
  // After the start-up the last tank is still the manager's current one, though none stands in
  // the workshop.
  StartWorkshop();
  ASSERT_FALSE(manager->tankIsSpawned);
  // Both handlers run before the single file check, so a file written by either of them would fail
  // the test.
  ui->OnPressSaveBtn();
  ui->OnPressHome();
  EXPECT_TRUE(engine_.sceneLoadPending());
  EXPECT_FALSE(SerializationManager::IsFileSaved(engine_, tank->SaveFileName()));
}

TEST_F(HudTest, SaveButtonWritesTheActiveTanksProgress) {
  Tank* tank = MakeTank("T34");
  TankPart* part = AddPart(tank, "Hatch", 7, kRemovable);
  StartWorkshop();
  manager->ActiveTank(true, 0);
  // Set directly on the part, without a repair, so the save button is what has to carry the flag
  // into the file.
  part->isReapiredFlag = true;
  ui->OnPressSaveBtn();
  EXPECT_FALSE(engine_.sceneLoadPending());
  auto saved = SerializationManager::Load<std::vector<SaveableTankProperties>>(
      engine_, tank->SaveFileName());
  ASSERT_TRUE(saved);
  EXPECT_TRUE((*saved)[0].isRepaired);
}

TEST_F(HudTest, SeeWhatLeftAsksTheTankManager) {
  MakeTank("T34");
  StartWorkshop();
  ui->OnPressSeeWhatLeft();
  // The tank exists but was never activated, and the manager's answer arrives on the instruction
  // line.
  EXPECT_EQ(instruction->text, "No Tank is in workshop");
}

// Each handler that the display's buttons are wired to clicks once, and is silent with sound
// effects off.
TEST_F(HudTest, ButtonHandlersPlayTheClickUnlessSoundIsOff) {
  // The table is pressed through twice without a frame in between. OnPressHome leaves a scene load
  // pending, and since no step carries it out, the display is still there for the second pass.
  // Resume follows pause, so it ends a real pause.
  MakeTank("T34");
  StartWorkshop();
  const struct {
    const char* name;
    std::function<void()> press;
  } handlers[] = {
      {"OnInteractBtnPressed", [this] { ui->OnInteractBtnPressed(); }},
      {"OnPressPause", [this] { ui->OnPressPause(); }},
      {"OnPressResume", [this] { ui->OnPressResume(); }},
      {"OnPressSaveBtn", [this] { ui->OnPressSaveBtn(); }},
      {"OnPressDisasmbling", [this] { ui->OnPressDisasmbling(); }},
      {"OnOressAssembly", [this] { ui->OnOressAssembly(); }},
      {"OnPressSeeWhatLeft", [this] { ui->OnPressSeeWhatLeft(); }},
      {"OnPressClosePcPanel", [this] { ui->OnPressClosePcPanel(); }},
      {"OnPressMailBoxIcon", [this] { ui->OnPressMailBoxIcon(); }},
      {"OnPressCloseMailBoxPanel", [this] { ui->OnPressCloseMailBoxPanel(); }},
      {"OnPressOpenInMailBoxPanel", [this] { ui->OnPressOpenInMailBoxPanel(); }},
      {"OnPressStoragePanel", [this] { ui->OnPressStoragePanel(); }},
      {"OnPressCloseStroagePanel", [this] { ui->OnPressCloseStroagePanel(); }},
      {"OnPressTankPartsPanel", [this] { ui->OnPressTankPartsPanel(); }},
      {"OnPressCloseTankPartsPanel", [this] { ui->OnPressCloseTankPartsPanel(); }},
      {"OnPressHome", [this] { ui->OnPressHome(); }},
  };
  for (const auto& handler : handlers) {
    // Clicks add up over the whole test, so the count is read afresh before each press and a
    // failing handler does not shift the results of those after it.
    const int before = Clicks();
    handler.press();
    EXPECT_EQ(Clicks(), before + 1) << handler.name;
  }
  sound->OnSoundChanged(0);
  for (const auto& handler : handlers) {
    const int before = Clicks();
    handler.press();
    EXPECT_EQ(Clicks(), before) << handler.name << " with sound off";
  }
}

TEST_F(HudTest, PanelButtonsOpenAndCloseTheirPanels) {
  Frames(1);
  // Closes the panels first, so each one found open below was opened by its own handler.
  ui->DisableAllPanelsInStart();
  ui->OnPressPC();
  EXPECT_TRUE(pcPanel->activeSelf());
  EXPECT_EQ(Clicks(), 0) << "the computer is not a button";
  ui->OnPressMailBoxIcon();
  EXPECT_TRUE(mailBoxPanel->activeSelf());
  ui->OnPressOpenInMailBoxPanel();
  EXPECT_TRUE(openMailPanel->activeSelf());
  // The buttons of an opened mail share one handler that tells them apart by the string they pass.
  ui->OpenMailBoxButtonRef("CloseButton");
  EXPECT_FALSE(openMailPanel->activeSelf());
  ui->OnPressCloseMailBoxPanel();
  EXPECT_FALSE(mailBoxPanel->activeSelf());
  ui->OnPressClosePcPanel();
  EXPECT_FALSE(pcPanel->activeSelf());

  ui->OnPressTankPartsPanel();
  EXPECT_TRUE(storagePanel->activeSelf()) << "the tank-parts button opens the storage panel";
  ui->OnPressCloseStroagePanel();
  EXPECT_FALSE(storagePanel->activeSelf());
  ui->OnPressStoragePanel();
  EXPECT_TRUE(storagePanel->activeSelf());
  // Opened by hand, because the tank-parts button opens the storage panel instead. Its close
  // button must then close only this panel and leave storage open.
  tankPartPanel->SetActive(true);
  ui->OnPressCloseTankPartsPanel();
  EXPECT_FALSE(tankPartPanel->activeSelf());
  EXPECT_TRUE(storagePanel->activeSelf());
}

TEST_F(HudTest, OpenedMailButtonsOnlyLogAndUnknownOnesAreErrors) {
  Frames(1);
  openMailPanel->SetActive(true);
  ui->OpenMailBoxButtonRef("DeclineButton");
  ui->OpenMailBoxButtonRef("AcceptButton");
  EXPECT_TRUE(openMailPanel->activeSelf());
  EXPECT_TRUE(Logged("Decline Order"));
  EXPECT_TRUE(Logged("accept order"));
  // The names are compared with their case: "CloseButton" closes the mail, while this spelling
  // counts as unknown and leaves it open.
  ui->OpenMailBoxButtonRef("closebutton");
  EXPECT_TRUE(LoggedAt(engine::LogLevel::Error, "Invalid button String"));
  EXPECT_TRUE(openMailPanel->activeSelf());
  EXPECT_EQ(Clicks(), 0);
}

TEST_F(HudTest, ButtonsWorkThroughFingerTaps) {
  MakeTank("T34");
  StartWorkshop();
  // Wired the way a scene builder wires the pause button.
  auto* pauseObject = Element(canvasObject, "PauseButton", {560, 300}, {80, 80});
  pauseObject->AddComponent<engine::Image>();
  pauseObject->AddComponent<engine::Button>()->onClick.AddListener([this] { ui->OnPressPause(); });
  // The handler is reached only through the listener on the button, so one tap must arrive as
  // exactly one pause and one click.
  Tap(*pauseObject);
  EXPECT_EQ(engine_.time().timeScale, 0);
  EXPECT_TRUE(pausePanel->activeSelf());
  EXPECT_EQ(Clicks(), 1);
}

TEST_F(HudTest, SettingsButtonOpensTheGameManagersPanelWhichClicksItself) {
  engine::GameObject* panel = nullptr;
  {
    // Holds back the awake of the new components until the block closes, so the manager finds its
    // panel and its sound already assigned.
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* shell = engine_.CreateGameObject("GameManager")->AddComponent<GameManager>();
    panel = engine_.CreateGameObject("SettingPanel");
    shell->SettingPanel = panel;
    // A clip with its own name lets PlayCount tell the manager's click from the display's, which
    // Clicks counts.
    shell->uiButtonSound = engine::AudioClip::Silence("settingsClick", 0.05f);
  }
  Frames(1);
  ASSERT_FALSE(panel->activeSelf());
  ui->OnPressSetting();
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(Logged("Setting Panel Click..."));
  EXPECT_EQ(PlayCount("settingsClick"), 1);
  EXPECT_EQ(Clicks(), 0) << "the game manager's click, not a second one";
}

TEST_F(HudTest, ASecondControllerRemovesItselfAndLeavesTheFirstInCharge) {
  {
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* second = engine_.CreateGameObject("SecondHUD")->AddComponent<UIController>();
    // Both controllers share one mail list, so a mail scheduled by the second would raise the
    // count below to two.
    second->mailPrefabParent = mailList;
  }
  EXPECT_EQ(UIController::instance.get(), ui);
  MakeTank("T34");
  StartWorkshop();
  EXPECT_EQ(engine_.Find("SecondHUD"), nullptr);
  Seconds(ui->initialSpawnDelay + 0.1);
  EXPECT_EQ(MailCount(), 1) << "only the first controller schedules a mail";
}

TEST_F(HudTest, InstructionsAreLanguageTableKeysShownInTheCurrentLanguage) {
  const std::string table = dir_ + "/table.tsv";
  // A header row, then one row per key, with tabs between the columns. The second instruction
  // shown below is left out of the table on purpose.
  std::ofstream(table, std::ios::binary) << "Key\tEnglish\n"
                                            "Not Enough Cash\tYou are short of cash\n";
  LocalizationManager* localization = nullptr;
  {
    engine::Engine::DeferAwakeScope scope(engine_);
    localization =
        engine_.CreateGameObject("LocalizationManager")->AddComponent<LocalizationManager>();
    localization->localizationDataUrl = FileUrl(table);
    instruction->gameObject().AddComponent<LocalizeText>();
  }
  // Fetched data alone is not enough: the texts may still be changing over several frames, so both
  // conditions must hold.
  const auto settled = [&] {
    return localization->GetDataStatus() == LocalizationManager::LocalizationDataStatus::fetched &&
           !localization->IsUpdatingTexts();
  };
  // At most 600 frames, each followed by a millisecond of real time, because stepping the game
  // alone gives the fetch no real time to finish. The bound turns a fetch that never ends into a
  // failed assertion instead of a hang.
  for (int i = 0; i < 600 && !settled(); ++i) {
    engine_.Step(kFrame);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(settled());
  localization->OnUpdateLocalization(1, true);
  // The language change also spreads over frames, so it is waited for before a text is compared.
  for (int i = 0; i < 60 && localization->IsUpdatingTexts(); ++i) Frames(1);

  ui->DisplayInstructions("Not Enough Cash");
  EXPECT_EQ(instruction->text, "You are short of cash");
  ui->DisplayInstructions("Tank Delivered");
  EXPECT_EQ(instruction->text, "Tank Delivered") << "no text in the table: the key itself";
}
