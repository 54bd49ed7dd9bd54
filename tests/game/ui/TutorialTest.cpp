/*
 * Drives the tutorial through button presses, mail, tool pickups and a body moving into a trigger
 * zone, then checks which step objects are active and what was saved. Progress lives in three
 * settings: completeIndex holds the current step, Tutorial becomes 1 at the end, and toolFootStep
 * becomes 1 once the footprints are dismissed. Tests that resume from saved progress write these
 * settings before their first frame, since the tutorial has taken them up by the time that frame
 * ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/ui/HudFixture.h"
#include "game/ui/TutorialTriggerDetecter.h"

using game::Tool;
using game::TutorialTriggerDetecter;

// The tutorial: six steps completed in order by the player's actions, resumed after a restart,
// finished for good; the footprints to the tools; the floor zone of step 0.
class TutorialTest : public hudtest::Hud {
 protected:
  // Which step objects are shown, as a string of 0 and 1 per step.
  std::string Shown() const {
    std::string shown;
    // Characters follow the order of steps, so "010000" means that step 1 alone is showing.
    for (const engine::GameObject* step : steps) shown += step->activeSelf() ? '1' : '0';
    return shown;
  }
  // The default of -1 tells progress that was never saved apart from a stored step 0.
  int StoredStep() { return engine_.settings().GetInt("completeIndex", -1); }

  engine::GameObject* MakeZone() {
    auto* zone = engine_.CreateGameObject("TutorialZone");
    zone->AddComponent<engine::BoxCollider>()->setIsTrigger(true);
    zone->AddComponent<TutorialTriggerDetecter>();
    return zone;
  }
  // A body walking into the zone at the origin from 5 m away.
  void WalkIn(engine::GameObject* body) {
    body->transform().setPosition({5, 0, 0});
    // The body may already carry these components, as a fixture object can, so each is added only
    // when absent.
    if (!body->GetComponent<engine::BoxCollider>()) body->AddComponent<engine::BoxCollider>();
    if (!body->GetComponent<engine::Rigidbody>())
      body->AddComponent<engine::Rigidbody>()->setIsKinematic(true);
    // Frames pass while the body is still outside, so the later move to the origin counts as
    // entering the zone.
    Frames(2);
    body->transform().setPosition({0, 0, 0});
    Frames(3);
  }
};

TEST_F(TutorialTest, AFirstVisitStartsAtStepZeroWithTheFootprintsHidden) {
  // Switched on first, so the check below shows that startup hides the footprints and not that
  // they began hidden.
  footprints->SetActive(true);
  Frames(1);
  EXPECT_EQ(Shown(), "100000");
  EXPECT_EQ(tutorial->instructionCounter, 0);
  EXPECT_FALSE(footprints->activeSelf());
}

TEST_F(TutorialTest, StepsCompleteOnlyInOrderFromThePlayersActions) {
  MakeTank("T34");
  StartWorkshop();
  ASSERT_EQ(Shown(), "100000");

  ui->OnPressDisasmbling();
  EXPECT_EQ(Shown(), "100000") << "step 3 is not current";
  tutorial->OnCompleteTutorialTask(0);
  EXPECT_EQ(Shown(), "010000");
  EXPECT_EQ(StoredStep(), 1);
  EXPECT_EQ(tutorialText->text, "step 1") << "step 1's object has an animator";
  EXPECT_TRUE(steps[1]->GetComponent<engine::Animator>()->enabled());

  // Step 1 waits for the order mail to be accepted, and the mail is there only after the spawn
  // delay.
  Seconds(ui->initialSpawnDelay);
  ASSERT_NE(Mail(), nullptr);
  Tap(*AcceptButton());
  EXPECT_EQ(Shown(), "001000");
  EXPECT_EQ(tutorialText->text, "step 1") << "step 2's object has no animator";

  // Step 2 is current here, so the action belonging to step 3 must have no effect until the panel
  // is closed.
  ui->OnPressDisasmbling();
  EXPECT_EQ(Shown(), "001000") << "the computer panel was not closed yet";
  ui->OnPressClosePcPanel();
  EXPECT_EQ(Shown(), "000100");
  ui->OnPressDisasmbling();
  EXPECT_EQ(Shown(), "000010");
  EXPECT_EQ(tutorialText->text, "step 3");
  // The stored number is the step now current: steps 0 to 3 are done, so it is 4.
  EXPECT_EQ(StoredStep(), 4);
  EXPECT_EQ(engine_.settings().GetInt("Tutorial", 0), 0);
}

TEST_F(TutorialTest, ARestartResumesAtTheStoredStep) {
  engine_.settings().SetInt("completeIndex", 3);
  Frames(1);
  EXPECT_EQ(Shown(), "000100");
  EXPECT_EQ(tutorial->instructionCounter, 3);
  // Step 2 lies before the resumed step, so completing it again must not move progress.
  tutorial->OnCompleteTutorialTask(2);
  EXPECT_EQ(Shown(), "000100");
  ui->OnPressDisasmbling();
  EXPECT_EQ(Shown(), "000010");
}

TEST_F(TutorialTest, TheLastStepFinishesTheTutorialAndShowsThePopupAtOnce) {
  // With six steps, index 5 is the last one, and finishing it stores 6, one past the end.
  engine_.settings().SetInt("completeIndex", 5);
  Frames(1);
  ASSERT_FALSE(popup->activeSelf());
  ui->OnPressTankPartsPanel();
  EXPECT_EQ(engine_.settings().GetInt("Tutorial", 0), 1);
  EXPECT_EQ(StoredStep(), 6);
  EXPECT_TRUE(popup->activeSelf());
  EXPECT_EQ(Shown(), "000000");
  for (int step = 0; step < kSteps; ++step) tutorial->OnCompleteTutorialTask(step);
  EXPECT_EQ(StoredStep(), 6) << "nothing completes after the last step";
}

TEST_F(TutorialTest, AFinishedTutorialShowsNoStep) {
  engine_.settings().SetInt("Tutorial", 1);
  engine_.settings().SetInt("completeIndex", 6);
  Frames(1);
  EXPECT_EQ(Shown(), "000000");
  // The finished flag takes precedence: the stored 6 is not loaded into the counter.
  EXPECT_EQ(tutorial->instructionCounter, 0);
  EXPECT_TRUE(popup->activeSelf());
}

TEST_F(TutorialTest, AStoredStepOutsideTheStepsIsReportedAndNothingIsShown) {
  engine_.settings().SetInt("completeIndex", 9);
  Frames(1);
  EXPECT_EQ(Shown(), "000000");
  EXPECT_TRUE(
      LoggedAt(engine::LogLevel::Warning, "Stored tutorial step 9 is not one of the 6 steps"));
  EXPECT_EQ(StoredStep(), 9) << "saved progress left as it is";
  EXPECT_EQ(engine_.settings().GetInt("Tutorial", 0), 0);
}

TEST_F(TutorialTest, TheFirstToolPickupDismissesTheFootprintsForGood) {
  Tool* gun = MakePaintGun();
  Frames(1);
  tutorial->FootStepsEnable();
  EXPECT_TRUE(footprints->activeSelf());
  gun->OnInteract();
  EXPECT_FALSE(footprints->activeSelf());
  EXPECT_EQ(engine_.settings().GetInt("toolFootStep", 0), 1);
  tutorial->FootStepsEnable();
  EXPECT_FALSE(footprints->activeSelf());
}

TEST_F(TutorialTest, APickupBeforeTheFootprintsWereEverShownStillDismissesThem) {
  Tool* gun = MakePaintGun();
  Frames(1);
  // No FootStepsEnable call has come before this pickup, yet the dismissal must still be saved.
  gun->OnInteract();
  EXPECT_EQ(engine_.settings().GetInt("toolFootStep", 0), 1);
  tutorial->FootStepsEnable();
  EXPECT_FALSE(footprints->activeSelf());
}

TEST_F(TutorialTest, OnlyThePlayerWalkingIntoTheZoneCompletesStepZero) {
  MakeZone();
  Frames(1);
  // WalkIn gives the crate the same collider and kinematic body it would give a player lacking
  // them, so physics alone cannot explain the different result.
  WalkIn(engine_.CreateGameObject("Crate"));
  EXPECT_EQ(Shown(), "100000");
  EXPECT_EQ(StoredStep(), -1);
  WalkIn(playerObject);
  EXPECT_EQ(Shown(), "010000");
  EXPECT_EQ(StoredStep(), 1);
}
