/*
 * Checks how a tank part reacts to the player: which message a wrong tool brings up, which task a
 * matching one starts, and when that task completes. A test takes a part from ReadyPart, or builds
 * one by hand, interacts with it, then steps the engine frame by frame and reads the part, the
 * labels and the captured log. Starting and completing are separate events: an interaction sets
 * the state at once, while the task index moves later through a timed call or a direct
 * OnTaskComplete. The expected times are therefore bracketed, with one check shortly before the
 * moment and one at or after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/restoration/WorkshopFixture.h"

using game::Tank;
using game::TankPart;
using game::TaskState;
using game::ToolType;
using game::ToString;
using game::TutorialManager;

using workshoptest::kRemovable;
using workshoptest::kSurface;

namespace {

// One tool-against-task case: the part's task list and position, the tool in hand, and what
// the interaction shows and starts.
struct ToolCase {
  // Printed by SCOPED_TRACE when a check fails, so that the failing row can be told from the
  // others.
  const char* what;
  std::vector<TaskState> tasks;
  // Index into tasks of the task that is due; it must be inside the list, because the test also
  // reads tasks[k] for the expected log line.
  int k;
  bool repaired;
  ToolType tool;
  std::string message;  // "" = nothing shown
  // State expected after the interaction: None where the tool was refused, otherwise the task that
  // was started.
  TaskState startedState;
};

}  // namespace

// Adds a one-call setup to the workshop scene, for tests that begin in the middle of a part's task
// list.
class TankPartTest : public workshoptest::Workshop {
 protected:
  // A part of one tank, after its first run, with the player holding `tool`.
  TankPart* ReadyPart(const std::vector<TaskState>& tasks, int k = 0, bool repaired = false,
                      ToolType tool = ToolType::None) {
    // The tank and the part have to exist before MakeManager, which copies the list of tanks made
    // so far, and before the first frame, in which the part looks up the player and the manager.
    Tank* tank = MakeTank("T34");
    TankPart* part = AddPart(tank, "Hatch", 7, tasks);
    MakeManager();
    RunFirstFrame();
    // The position is written after the first run, and the completion flags are then derived from
    // it. With kRemovable and k = 1, for example, the disassembly already lies behind the part.
    // Setting the index without the call below would leave the flags of the old position.
    part->currentTaskIndex = k;
    part->isReapiredFlag = repaired;
    part->InitializeTaskCompletionFlags();
    player->PickTool(tool);
    // Clearing comes last, so the lines logged during setup cannot satisfy a Logged check or spoil
    // a check for an empty log.
    engine_.log().ClearCapture();
    return part;
  }
};

// A refused task is still announced in the log, so the "Performing" line is expected in every row;
// the message and the state tell refusal from start. An unrepaired part due for assembly is the
// one refusal without a message.
TEST_F(TankPartTest, ToolAgainstTaskShowsTheMessageOfTheMissingTool) {
  const std::vector<TaskState> replace = {TaskState::Replacement};
  const ToolCase cases[] = {
      {"disassembly in assembly mode", kRemovable, 0, false, ToolType::AssemblyTool,
       "Player needs Disassembly Mode to perform this task.", TaskState::None},
      {"disassembly with no tool", kRemovable, 0, false, ToolType::None,
       "Player needs Disassembly Mode to perform this task.", TaskState::None},
      {"assembly of a repaired part, wrong mode", kRemovable, 1, true, ToolType::DisassemblyTool,
       "Player needs Assembly Mode to perform this task.", TaskState::None},
      {"assembly of an unrepaired part stays silent", kRemovable, 1, false,
       ToolType::DisassemblyTool, "", TaskState::None},
      {"sanding with the painting gun", kSurface, 0, false, ToolType::PaintingGun,
       "Player needs Sanding Tool to perform this task.", TaskState::None},
      {"painting with the sander", kSurface, 1, false, ToolType::SandingTool,
       "Player needs Painting Gun to perform this task.", TaskState::None},
      {"replacement with the sander", replace, 0, false, ToolType::SandingTool,
       "Player needs Replacement Tool to perform this task.", TaskState::None},
      {"sanding with the sander only records the state", kSurface, 0, false, ToolType::SandingTool,
       "", TaskState::Sanding},
      {"painting with the gun only records the state", kSurface, 1, false, ToolType::PaintingGun,
       "", TaskState::Painting},
  };
  // The rows share one display. The fourth row expects an empty label although the third has just
  // filled it, so a message must be gone again before the next row begins.
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.what);
    TankPart* part = ReadyPart(c.tasks, c.k, c.repaired, c.tool);
    part->OnInteract();
    EXPECT_TRUE(Logged("Performing " + ToString(c.tasks[c.k]) + " on part: Hatch"));
    EXPECT_EQ(instruction->text, c.message);
    EXPECT_EQ(PlateShown(), !c.message.empty());
    EXPECT_EQ(part->CurrentState(), c.startedState);
    // Three seconds is longer than the two seconds a replacement takes and the half second of an
    // assembly, so a completion scheduled by mistake would have moved the index by now.
    Seconds(3);
    EXPECT_EQ(part->currentTaskIndex, c.k) << "a refused or spray task does not advance";
    // The row's objects are removed so that the next row starts with one tank and one manager. The
    // tanks list is emptied too, since MakeManager would otherwise hand the destroyed tank to the
    // next manager; the frame afterwards lets the requested destruction take place.
    engine_.Destroy(&part->gameObject());
    engine_.Destroy(&tanks.back()->gameObject());
    engine_.Destroy(&manager->gameObject());
    tanks.clear();
    Frames(1);
  }
}

// Follows one disassembly through its three moments: the interaction, the timed call one frame
// later, and the hiding of the object.
TEST_F(TankPartTest, DisassemblyAdvancesOnTheTimedCallAndHidesThePartHalfASecondLater) {
  // The tutorial resumes at step 4, "start disassembling a part".
  engine_.settings().SetInt("completeIndex", 4);
  // The tutorial is created after the stored index is set and before ReadyPart runs the first
  // frame, so it has picked up step 4 by the time the part is used.
  auto* tutorialObject = engine_.CreateGameObject("Tutorial");
  auto* tutorial = tutorialObject->AddComponent<TutorialManager>();
  // Six steps give the indices 0 to 5, so the step reached by advancing from 4 still exists.
  for (int i = 0; i < 6; ++i)
    tutorial->tutorial.push_back({engine_.CreateGameObject("step" + std::to_string(i)), ""});

  TankPart* part = ReadyPart(kRemovable, 0, false, ToolType::DisassemblyTool);
  ASSERT_EQ(tutorial->instructionCounter, 4);
  part->OnInteract();

  // Inside the interaction only the start happened.
  EXPECT_EQ(part->currentTaskIndex, 0);
  // State and index disagree on purpose here: the state names the started task, while the index
  // still points at it because it is not complete.
  EXPECT_EQ(part->CurrentState(), TaskState::Disassembling);
  EXPECT_TRUE(part->anim->enabled());
  // Registration and the storage entry come with the start, before the part has left the tank.
  EXPECT_EQ(manager->RegisteredPart(7), part);
  EXPECT_EQ(StorageEntries(), 1);
  EXPECT_TRUE(Logged("Disassembling Hatch"));
  EXPECT_EQ(tutorial->instructionCounter, 5);
  EXPECT_EQ(engine_.settings().GetInt("completeIndex", -1), 5);

  Frames(1);
  EXPECT_EQ(part->currentTaskIndex, 1);
  EXPECT_TRUE(part->disassemblingCompleted());
  // The next task is tried at once; the part is not repaired, so it stays silent.
  EXPECT_TRUE(Logged("Performing Assembling on part: Hatch"));
  EXPECT_EQ(instruction->text, "");
  EXPECT_TRUE(part->gameObject().activeSelf());

  // With the frame above, about 0.467 s have passed since the interaction at this check and about
  // 0.567 s at the next, so the part must disappear between the two.
  Seconds(0.45);
  EXPECT_TRUE(part->gameObject().activeSelf());
  Seconds(0.1);
  EXPECT_FALSE(part->gameObject().activeSelf());
}

// Position 1 of kRemovable is the assembly, its last task. Completing it therefore finishes the
// whole part, and the end-of-part effects can be checked together.
TEST_F(TankPartTest, AssemblyCompletesThePartAfterItsAnimation) {
  TankPart* part = ReadyPart(kRemovable, 1, true, ToolType::AssemblyTool);
  // Test parts are built with the animator off. It is switched on first, because the later check
  // that completion turned it off could otherwise pass without any change.
  part->anim->setEnabled(true);
  part->OnInteract();
  EXPECT_TRUE(Logged("Assembling Hatch"));
  EXPECT_TRUE(part->anim->IsTriggerSet("Assembly"));
  EXPECT_EQ(part->CurrentState(), TaskState::Assembling);

  // At 0.4 s nothing may have completed; the further 0.1 s reaches the half second at which the
  // assembly is done.
  Seconds(0.4);
  EXPECT_EQ(part->currentTaskIndex, 1);
  EXPECT_FALSE(part->allTasksCompleted());

  Seconds(0.1);
  EXPECT_EQ(part->currentTaskIndex, 2);
  EXPECT_TRUE(part->assemblingCompleted());
  EXPECT_FALSE(part->anim->enabled());
  EXPECT_TRUE(part->allTasksCompleted());
  EXPECT_EQ(part->CurrentState(), TaskState::Completed);
  EXPECT_EQ(instruction->text, "Task completed for part: Hatch");
  EXPECT_EQ(PlayCount("taskComplete"), 1);
  EXPECT_FALSE(ColliderOn(part)) << "a finished part is no longer targetable";
}

// The switch mutes the sound without holding back the completion itself.
TEST_F(TankPartTest, CompletionSoundIsSilentWhileSoundEffectsAreOff) {
  TankPart* part = ReadyPart(kRemovable, 1, true, ToolType::AssemblyTool);
  sound->isSoundOn = false;
  part->OnInteract();
  Seconds(0.5);
  EXPECT_TRUE(part->allTasksCompleted());
  EXPECT_EQ(PlayCount("taskComplete"), 0);
}

// No interaction takes place: a damaged part begins its replacement in its own first run, so
// IsDamaged has to be set before RunFirstFrame.
TEST_F(TankPartTest, DamagedPartCompletesItsTaskTwoSecondsAfterItFirstRuns) {
  Tank* tank = MakeTank("T34");
  TankPart* part = AddPart(tank, "Wheel", 3, {TaskState::Replacement, TaskState::Sanding});
  part->IsDamaged = true;
  MakeManager();
  RunFirstFrame();
  EXPECT_TRUE(Logged("Replacing Wheel"));
  const double started = engine_.time().time;

  // Stops 1.95 s after the first frame; the next 0.1 s brings it to 2.05 s, just past the
  // two-second replacement.
  engine_.RunFor(1.95 - (engine_.time().time - started), kFrame);
  EXPECT_EQ(part->currentTaskIndex, 0);
  Seconds(0.1);
  EXPECT_EQ(part->currentTaskIndex, 1);
  EXPECT_TRUE(part->replacementCompleted());
  // The next task is tried with the tool in hand (none).
  EXPECT_EQ(instruction->text, "Player needs Sanding Tool to perform this task.");
}

// Index 1 in a one-task list is already past the end. A late completion must neither push the
// index to 2 nor report the part as finished a second time.
TEST_F(TankPartTest, TimedCompletionWithNoTaskLeftChangesNothing) {
  TankPart* part = ReadyPart({TaskState::Replacement}, 1);
  // The restored position already holds the replacement as done.
  ASSERT_TRUE(part->replacementCompleted());
  part->ReplacePart();
  Seconds(2.5);
  EXPECT_EQ(part->currentTaskIndex, 1);
  EXPECT_TRUE(part->replacementCompleted());
  EXPECT_FALSE(Logged("Task completed for part: Hatch"));

  // ReplacePart may have logged, so the capture is emptied first; PerformCurrentTask past the end
  // must then return without a single line.
  engine_.log().ClearCapture();
  part->PerformCurrentTask();
  EXPECT_TRUE(engine_.log().CapturedTexts().empty());
}

// Unlike PerformCurrentTask, an interaction past the end of the list does react: it shows a
// message and marks the part completed. The wording differs from the message shown when the last
// task finishes.
TEST_F(TankPartTest, InteractingWithAPartWhoseTasksAreDoneMarksItCompleted) {
  TankPart* part = ReadyPart(kSurface, 2);
  part->OnInteract();
  EXPECT_EQ(instruction->text, "completed for part: Hatch");
  EXPECT_TRUE(part->allTasksCompleted());
  EXPECT_EQ(part->CurrentState(), TaskState::Completed);
}

TEST_F(TankPartTest, HoverShowsNameButtonAndOutlineAndTurnOffFallsBackToAnAncestor) {
  TankPart* part = ReadyPart(kRemovable);
  part->OnHoverItems();
  part->OnHoverItems();  // repeated every frame while hovered
  EXPECT_EQ(hoverName->text, "Hatch");
  EXPECT_TRUE(hoverName->transform().parent()->gameObject().activeSelf());
  EXPECT_TRUE(pickButton->activeSelf());
  EXPECT_EQ(pickIcon->sprite, ui->interactButtons[0]);
  EXPECT_TRUE(OutlineOn(part));
  part->TurnOffOutline();
  EXPECT_FALSE(OutlineOn(part));

  // A part without an outline of its own switches off the nearest ancestor's.
  auto* tankOutline = tanks[0]->gameObject().AddComponent<platform::outline::Outline>();
  // Destruction is carried out by the next frame, so the outline counts as gone only after
  // Frames(1), which the assertion confirms before the fallback is tried.
  engine_.Destroy(part->OwnOutline());
  Frames(1);
  ASSERT_EQ(part->OwnOutline(), nullptr);
  part->TurnOffOutline();
  EXPECT_FALSE(tankOutline->enabled());
  part->OnHoverItems();  // no outline of its own: nothing to show
}

// AddPart leaves partName unset, so the name found here can only come from the game object.
TEST_F(TankPartTest, FirstRunTakesTheObjectNameAndTheSceneReferences) {
  TankPart* part = ReadyPart(kRemovable);
  EXPECT_EQ(part->partProperties.partName, "Hatch");
  EXPECT_EQ(part->player.get(), player);
  EXPECT_EQ(part->tankManager.get(), manager);
  EXPECT_NE(part->anim.get(), nullptr);
}

// A test part has four looks, indices 0 to 3. Index 4 is the first one past the end and -1 lies
// below the start; both must leave the look chosen by index 2 in place.
TEST_F(TankPartTest, LooksOutsideTheDesignersListAreRefusedWithAWarning) {
  TankPart* part = ReadyPart(kSurface);
  part->ApplyMaterial(2);
  EXPECT_EQ(Look(part), "Hatch.cleaned");
  part->ApplyMaterial(4);
  part->ApplyMaterial(-1);
  EXPECT_EQ(Look(part), "Hatch.cleaned");
  EXPECT_TRUE(Logged("Part Hatch has no material 4 (it has 4)"));
}

// The state is the task the player last started, read off the task list: a task that completes
// without the player starting the next one leaves the state where it was.
TEST_F(TankPartTest, StateIsTheLastStartedTaskUntilThePartIsDone) {
  // Having the sander in hand starts nothing by itself; the state stays None until the
  // interaction.
  TankPart* part = ReadyPart(kSurface, 0, false, ToolType::SandingTool);
  EXPECT_EQ(part->CurrentState(), TaskState::None) << "nothing started in this session";
  part->OnInteract();
  EXPECT_EQ(part->CurrentState(), TaskState::Sanding);

  // The sanding completes (as the rust watcher schedules it) with the sander still in hand.
  part->OnTaskComplete();
  EXPECT_EQ(part->currentTaskIndex, 1);
  EXPECT_EQ(instruction->text, "Player needs Painting Gun to perform this task.");
  EXPECT_EQ(part->CurrentState(), TaskState::Sanding) << "painting was refused, not started";

  player->PickTool(ToolType::PaintingGun);
  part->OnInteract();
  EXPECT_EQ(part->CurrentState(), TaskState::Painting);
  // This completes the second of two tasks, so the index reaches the end of the list and the state
  // becomes Completed instead of staying at Painting.
  part->OnTaskComplete();
  EXPECT_EQ(part->CurrentState(), TaskState::Completed);

  // A matching tool held when a task completes starts the next task at once.
  TankPart* hatch = ReadyPart(kRemovable, 0, false, ToolType::DisassemblyTool);
  hatch->OnInteract();
  Frames(1);
  EXPECT_EQ(hatch->currentTaskIndex, 1);
  EXPECT_EQ(hatch->CurrentState(), TaskState::Disassembling) << "assembly not started";
  hatch->isReapiredFlag = true;
  player->PickTool(ToolType::AssemblyTool);
  hatch->OnInteract();
  EXPECT_EQ(hatch->CurrentState(), TaskState::Assembling);
}

// Restoring a position forgets a surface part's finished watchers but keeps a started one
// counted as started, so no second watcher starts; a removable part's watchers are kept.
TEST_F(TankPartTest, RestoringTheFlagsRewindsFinishedSurfaceWatchers) {
  using Stage = TankPart::WatchStage;
  // One starting stage, given to both watchers, and the stage expected after the flags are
  // restored.
  struct Case {
    const char* what;
    std::vector<TaskState> tasks;
    Stage before, after;
  };
  const Case cases[] = {
      {"surface, finished", kSurface, Stage::Finished, Stage::Watching},
      {"surface, watching", kSurface, Stage::Watching, Stage::Watching},
      {"surface, idle", kSurface, Stage::Idle, Stage::Idle},
      {"removable, finished", kRemovable, Stage::Finished, Stage::Finished},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TankPart* part = ReadyPart(c.tasks, 1);
    part->sandingWatch = part->paintingWatch = c.before;
    part->InitializeTaskCompletionFlags();
    EXPECT_EQ(part->sandingWatch, c.after);
    EXPECT_EQ(part->paintingWatch, c.after);
    // rust() is true from the moment a watcher has started, so it covers Watching and Finished;
    // isSandingCompleteforLoop() is true for Finished alone. ResetBools then clears both kinds,
    // whatever the stage was.
    EXPECT_EQ(part->rust(), c.after != Stage::Idle);
    EXPECT_EQ(part->isSandingCompleteforLoop(), c.after == Stage::Finished);
    part->ResetBools();
    EXPECT_FALSE(part->rust() || part->paint() || part->isSandingCompleteforLoop() ||
                 part->isPaintingCompleteforLoop());
  }
}
