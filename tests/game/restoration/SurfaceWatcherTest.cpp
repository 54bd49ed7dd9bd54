/*
 * Drives a tank part with tool hits and checks how its sanding and painting tasks reach
 * completion. MakePart builds the part with a mask and a counter, Start brings its tank into the
 * workshop, and Hold picks the tool that a test then passes to Collideing. An accepted hit starts
 * a watcher, which reads the counter's share of unfinished texels at once and then every three
 * frames until it falls below 0.05. The tests follow those polls through captured log lines, so
 * messages and frame counts are part of what they pin. MakePart must run before Start, which
 * activates the tank at index 0.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "game/player/Tool.h"
#include "game/restoration/ParticleCollision.h"
#include "game/restoration/WorkshopFixture.h"
#include "platform/painting/CoverageCounterComponent.h"
#include "platform/painting/PaintableComponent.h"
#include "platform/painting/PaintableTextureComponent.h"

using game::ParticleCollision;
using game::Tank;
using game::TankPart;
using game::TaskState;
using game::Tool;
using game::ToolType;
using game::ToString;

using workshoptest::kSurface;

namespace {

namespace painting = platform::painting;

// The part's watchers against a mask whose counts the test chooses: a small mask (N texels,
// `rust` of them rusted) on the part's mesh, and the tool the player holds.
class SurfaceWatcherTest : public workshoptest::Workshop {
 protected:
  // A part of one tank with a mesh of `slots` material slots carrying a w x h mask.
  TankPart* MakePart(const std::vector<TaskState>& tasks, int w, int h, float rust, int slots = 2,
                     bool withCounter = true) {
    tank = MakeTank("Scout");
    // The scope lives until the method returns, so tasks, materials, mask and counter link are in
    // place before the deferred awake calls run.
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* object = Child(&tank->gameObject(), "Hull");
    part = object->AddComponent<TankPart>();
    part->partProperties.partID = 5;
    part->partProperties.Tasks = tasks;
    // The order matters because looks are picked by index: 0 is the worn look the mesh starts
    // with, 2 the cleaned one and 3 the painted one.
    for (const char* look : {".worn", ".1", ".cleaned", ".painted"})
      part->partProperties.partMaterial.push_back(
          engine::Material::Create(std::string("Hull") + look));
    part->transparentImage = engine::Texture2D::Create(1, 1, "transparent", {0, 0, 0, 0});
    mesh = Child(object, "Hull Mesh");
    // Slot 0 carries the part's look and slot 1 the overlay, which Overlay() reads back. Any
    // further slots exist just to be trimmed.
    std::vector<engine::MaterialPtr> materials{part->partProperties.partMaterial[0],
                                               engine::Material::Create("Hull.overlay")};
    // Two materials are already in the list, so a `slots` of 2 or less adds nothing and the mesh
    // never has fewer than two.
    while (static_cast<int>(materials.size()) < slots)
      materials.push_back(engine::Material::Create("extra"));
    mesh->AddComponent<engine::MeshRenderer>()->setMaterials(materials);
    mesh->AddComponent<engine::BoxCollider>();
    mesh->AddComponent<ParticleCollision>();
    surface = mesh->AddComponent<painting::PaintableTextureComponent>();
    painting::PaintableTexture::Settings settings;
    settings.width = w;
    settings.height = h;
    // The share of the mask that starts rusted: 0.04 on a 40 x 25 mask gives 40 of 1000 texels.
    settings.rust.amount = rust;
    surface->Configure(painting::SurfaceProjection::Box({1, 1, 1}), settings);
    surface->ShowOverlay();
    // Without this the `counter` field stays null, so a test that passes false has to look the
    // component up on the mesh.
    if (withCounter) {
      counter = mesh->AddComponent<painting::CoverageCounterComponent>();
      counter->Link(surface);
    }
    tank->tankParts.push_back(part);
    return part;
  }

  // The capture is cleared last, so Logged and LogCount see just what a test causes itself and not
  // the messages of the workshop's start.
  void Start() {
    MakeManager();
    StartWorkshop();
    manager->ActiveTank(true, 0);
    engine_.log().ClearCapture();
  }

  // Sets both the item the game believes is in hand and `held`, which the tests pass to
  // Collideing, so that the two agree.
  void Hold(ToolType type) {
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* object = engine_.CreateGameObject(ToString(type));
    object->AddComponent<Tool>()->toolType = type;
    game->currentPicketItem = object;
    held = type;
  }

  // Compares the whole text of an entry and keeps one frame number per match in log order, so the
  // gaps between neighbours are the polling interval.
  std::vector<long> FramesOf(const std::string& line) {
    std::vector<long> frames;
    for (const auto& entry : engine_.log().Captured())
      if (entry.text == line) frames.push_back(entry.frame);
    return frames;
  }

  // Gives an empty string when the overlay slot has no texture, so a comparison fails cleanly
  // instead of dereferencing null.
  std::string Overlay() const {
    const auto& texture = part->MeshRenderer()->material(1)->mainTexture();
    return texture ? texture->name() : "";
  }

  // The tool whose spray the hits of a test carry.
  ToolType held = ToolType::None;
  Tank* tank = nullptr;
  TankPart* part = nullptr;
  engine::GameObject* mesh = nullptr;
  painting::PaintableTextureComponent* surface = nullptr;
  painting::CoverageCounterComponent* counter = nullptr;
};

TEST_F(SurfaceWatcherTest, FortyOfAThousandFinishesTheRustAtTheFirstPoll) {
  // 40 of 1000 texels is 0.04, already below the 0.05 threshold, so the first poll can finish. The
  // third slot makes the trimming to two materials visible.
  MakePart(kSurface, 40, 25, 0.04f, /*slots=*/3);
  Start();
  ASSERT_EQ(counter->total(), 1000);
  ASSERT_EQ(counter->alphaCount(), 40);
  Hold(ToolType::SandingTool);

  part->Collideing(held);

  EXPECT_TRUE(Logged("couritinee"));
  // The poll line is the part's name followed by the measured share, here 40 / 1000. It is checked
  // before a frame passes, which proves that the first poll runs inside the hit itself.
  EXPECT_TRUE(Logged("Hull0.04"));
  EXPECT_TRUE(Logged("Herere---"));
  EXPECT_TRUE(part->isSandingCompleteforLoop());
  EXPECT_EQ(counter->alphaCount(), 0) << "the rust watcher clears the alpha count";
  // The look, the overlay and the material count change as soon as the watcher finishes, while the
  // task index waits for the delayed completion checked below.
  EXPECT_EQ(Look(part), "Hull.cleaned");
  EXPECT_EQ(Overlay(), "transparent");
  EXPECT_EQ(part->MeshRenderer()->materialCount(), 2u);
  EXPECT_TRUE(Logged("Kept only the first two materials, removed the rest."));
  EXPECT_EQ(surface->texture()->stage(), painting::PaintableTexture::Stage::Painting)
      << "the mask is re-armed for the paint";

  // 1.9 s and then 0.2 s more bracket the 2 s delay, with a margin of 0.1 s on each side.
  Seconds(1.9);
  EXPECT_EQ(part->currentTaskIndex, 0) << "the sanding completes 2 s later, not before";
  Seconds(0.2);
  EXPECT_EQ(part->currentTaskIndex, 1);
  EXPECT_TRUE(part->sandingCompleted());
  EXPECT_EQ(instruction->text, "Player needs Painting Gun to perform this task.")
      << "the painting task is tried at once with the sander in hand";
  EXPECT_FALSE(Logged("is cleanedFalse")) << "a watcher that finished does not poll again";
}

TEST_F(SurfaceWatcherTest, InvertedRatioKeepsPollingEveryThreeFrames) {
  MakePart(kSurface, 40, 25, 0.04f);
  // Inverting turns the share into 1 - 0.04 = 0.96, far above 0.05, so this watcher keeps running
  // on a mask that would otherwise finish at once.
  part->inverse = true;
  Start();
  Hold(ToolType::SandingTool);

  part->Collideing(held);
  Frames(12);

  const std::vector<long> polls = FramesOf("Hull0.96");
  // At least four polls are required so that the loop below has several gaps to compare; an empty
  // list would pass it without testing anything.
  ASSERT_GE(polls.size(), 4u);
  for (std::size_t i = 1; i < polls.size(); ++i) EXPECT_EQ(polls[i] - polls[i - 1], 3) << i;
  // This line lags the polls by one: five polls go with four of them.
  EXPECT_EQ(LogCount("is cleanedFalse"), static_cast<int>(polls.size()) - 1);
  EXPECT_FALSE(part->isSandingCompleteforLoop());
  EXPECT_EQ(Look(part), "Hull.worn");

  engine_.time().timeScale = 0;
  const int before = LogCount("Hull0.96");
  // Thirty frames would hold ten polls at normal speed, so an unchanged count shows that the wait
  // follows the game's time scale.
  Frames(30);
  EXPECT_EQ(LogCount("Hull0.96"), before) << "a paused game does not poll";
  engine_.time().timeScale = 1;
  // Four frames are more than one polling interval, so at least one new poll must appear if the
  // watcher survived the pause.
  Frames(4);
  EXPECT_GT(LogCount("Hull0.96"), before);
}

TEST_F(SurfaceWatcherTest, OneWatcherPerKind) {
  MakePart(kSurface, 40, 25, 0.5f);
  Start();
  Hold(ToolType::SandingTool);

  // Half the mask is rusted, so the first watcher is still running when the other four hits
  // arrive, and they must not start a second one.
  for (int i = 0; i < 5; ++i) part->Collideing(held);
  Frames(6);

  EXPECT_EQ(LogCount("couritinee"), 1);
  EXPECT_EQ(LogCount("Hull0.5"), 3) << "one poll at the start and one every three frames";
}

TEST_F(SurfaceWatcherTest, PaintingGunBeforeTheRustIsOffShowsTheMessageAndStartsNothing) {
  MakePart(kSurface, 40, 25, 0.5f);
  Start();
  Hold(ToolType::PaintingGun);

  part->Collideing(held);
  part->Collideing(held);

  EXPECT_EQ(LogCount("couritinee paint"), 0);
  EXPECT_FALSE(part->paint());
  EXPECT_EQ(instruction->text, "First remove rust");
  EXPECT_TRUE(PlateShown());
}

// "First remove rust" comes once per hit of the gun's spray: while the hits go on it stays up
// (longer than the 2 s of one message), and it goes 2 s after the last hit.
TEST_F(SurfaceWatcherTest, FirstRemoveRustStaysUpWhileTheGunKeepsHittingTheRustyPart) {
  MakePart(kSurface, 40, 25, 0.5f);
  Start();
  engine::GameObject* spray = nullptr;
  {
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* gun = engine_.CreateGameObject("Painting Gun");
    gun->AddComponent<Tool>()->toolType = ToolType::PaintingGun;
    spray = Child(gun, "Paint Spray");
  }
  // The hits enter through the collision component here, with the spray object as the argument.
  // The Tool sits on the spray's parent, so the part has to be reached with the right tool type
  // from there.
  auto* hits = mesh->GetComponent<ParticleCollision>();
  // Five seconds of spraying, a burst of hits every fourth frame.
  for (int frame = 0; frame < 300; ++frame) {
    if (frame % 4 == 0) hits->OnParticleCollision(*spray);
    Frames(1);
    // Checked on every frame, because a message that blinked off between two bursts would slip
    // past a check made at the end.
    ASSERT_TRUE(PlateShown()) << "frame " << frame;
    ASSERT_EQ(instruction->text, "First remove rust") << "frame " << frame;
  }
  // The last burst falls on frame 296 and four frames follow it, about 0.07 s at 60 frames a
  // second. Waiting 1.8 s reaches about 1.87 s, and 0.3 s more reaches about 2.17 s, on either
  // side of the 2 s limit.
  Seconds(1.8);
  EXPECT_TRUE(PlateShown()) << "2 s after the last hit, not before";
  Seconds(0.3);
  EXPECT_FALSE(PlateShown());
  EXPECT_EQ(instruction->text, "");
  EXPECT_FALSE(part->paint()) << "no paint watcher on a rusty part";
}

TEST_F(SurfaceWatcherTest, PaintWatcherFinishesAtTheNextTimedCallPass) {
  MakePart(kSurface, 40, 25, 0.04f, /*slots=*/3);
  Start();
  // Index 1 is the painting task. InitializePart then derives the part's look, flags and mask
  // stage from that index, as after loading progress.
  part->currentTaskIndex = 1;
  part->InitializePart();  // restored with the sanding done
  ASSERT_EQ(surface->texture()->stage(), painting::PaintableTexture::Stage::Painting);
  // Puts the transparent image on the overlay first, so that the check after the hit proves the
  // watcher brought the mask's own texture back.
  part->MeshRenderer()->material(1)->setMainTexture(part->transparentImage);
  Hold(ToolType::PaintingGun);
  Frames(1);
  ASSERT_EQ(counter->alphaCount(), 1000) << "nothing painted yet";

  part->Collideing(held);
  EXPECT_TRUE(Logged("couritinee paint"));
  // The line starts with the share still unpainted: 1000 / 1000 gives 1 here, and 0 once the whole
  // mask is covered.
  EXPECT_TRUE(Logged("1paint"));
  EXPECT_EQ(Overlay(), "Hull Mesh Overlay") << "the paint shows on the overlay again";

  // The whole mask painted at once: the next poll finishes.
  painting::Brush coat = painting::Brush::Paint({10, 80, 20, 255}, 1, 1);
  coat.hardness = 1;
  // The corners of the UV square lie about 0.71 from its centre, so a circle of size 2 covers the
  // whole mask with one stamp.
  surface->texture()->Stamp(coat, painting::UvFootprint::Circle({0.5f, 0.5f}, 2.0f));
  // Four frames are enough to reach the next poll, whatever point of the three-frame interval the
  // stamp fell on.
  Frames(4);

  EXPECT_TRUE(Logged("0paint"));
  EXPECT_TRUE(Logged("Painting Hull"));
  EXPECT_TRUE(part->isPaintingCompleteforLoop());
  EXPECT_EQ(Look(part), "Hull.painted");
  EXPECT_EQ(Overlay(), "transparent");
  EXPECT_EQ(part->MeshRenderer()->materialCount(), 2u);
  // Unlike sanding, painting has no 2 s delay, so the index has already moved on after these few
  // frames.
  EXPECT_EQ(part->currentTaskIndex, 2) << "completed at the timed-call pass of its frame";
  EXPECT_TRUE(part->allTasksCompleted());
  EXPECT_EQ(counter->alphaCount(), 0) << "the paint watcher leaves the count alone";
}

TEST_F(SurfaceWatcherTest, RestartWithSandingDoneIgnoresTheSander) {
  MakePart(kSurface, 40, 25, 0.5f);
  Start();
  part->currentTaskIndex = 1;
  part->InitializePart();
  Hold(ToolType::SandingTool);

  // The sanding task is already behind the part, so the sander must start no watcher even though
  // it is the tool that removes rust.
  part->Collideing(held);
  Frames(6);

  EXPECT_FALSE(Logged("couritinee"));
  EXPECT_EQ(Look(part), "Hull.cleaned");
  EXPECT_EQ(part->currentTaskIndex, 1);
}

TEST_F(SurfaceWatcherTest, SanderOnAPartWaitingForAnotherTaskStartsNoWatcher) {
  // The share of 0.04 would finish a sanding watcher at its first poll. If one started, its
  // delayed completion would advance the current task, which is Disassembling, so 2.5 s are waited
  // to pass that delay.
  MakePart(
      {TaskState::Disassembling, TaskState::Assembling, TaskState::Sanding, TaskState::Painting},
      40, 25, 0.04f);
  Start();
  Hold(ToolType::SandingTool);

  part->Collideing(held);
  Seconds(2.5);

  EXPECT_FALSE(part->rust());
  EXPECT_EQ(part->currentTaskIndex, 0) << "rust coming off does not take the part off its tank";
  EXPECT_FALSE(part->disassemblingCompleted());
}

TEST_F(SurfaceWatcherTest, PartWithoutSandingIsPaintedOnAMaskReadyForPaint) {
  // With no sanding in the list, the mask skips its rust stage from the start, and the rust amount
  // of 0.5 has no say in the painting.
  MakePart({TaskState::Disassembling, TaskState::Assembling, TaskState::Painting}, 40, 25, 0.5f);
  Start();
  EXPECT_EQ(surface->texture()->stage(), painting::PaintableTexture::Stage::Painting);
  // Index 2 is Painting in this list. The completion flags have to be derived again after the
  // index is set by hand.
  part->currentTaskIndex = 2;
  part->InitializeTaskCompletionFlags();
  Hold(ToolType::PaintingGun);

  part->Collideing(held);

  EXPECT_FALSE(Logged("First remove rust")) << "there is no rust task to wait for";
  EXPECT_TRUE(part->paint());
  EXPECT_TRUE(Logged("1paint"));
}

TEST_F(SurfaceWatcherTest, OtherToolsAndEmptyHandsStartNothing) {
  MakePart(kSurface, 40, 25, 0.04f);
  Start();
  // Nothing has been picked up yet, so this hit carries ToolType::None; the second one carries a
  // tool that neither sands nor paints.
  part->Collideing(held);
  Hold(ToolType::ReplacementTool);
  part->Collideing(held);
  Frames(3);
  EXPECT_FALSE(Logged("couritinee"));
  EXPECT_FALSE(Logged("couritinee paint"));
  EXPECT_FALSE(part->rust());
}

TEST_F(SurfaceWatcherTest, WatcherWithoutACounterWaitsWithOneWarning) {
  MakePart(kSurface, 40, 25, 0.04f);
  // The component stays on the mesh but loses its texture, so the watcher starts and finds nothing
  // to measure.
  mesh->GetComponent<painting::CoverageCounterComponent>()->Link(nullptr);
  Start();
  Hold(ToolType::SandingTool);

  part->Collideing(held);
  Frames(9);

  EXPECT_EQ(engine_.log().Count(
                "Part Hull has no coverage to measure (no counter or no texture); the watcher "
                "waits"),
            1);
  EXPECT_FALSE(part->isSandingCompleteforLoop()) << "nothing measured, nothing finished";
  // Nine frames hold three waits of three frames. The watcher goes on polling through all of them,
  // yet the warning appears once.
  EXPECT_EQ(LogCount("is cleanedFalse"), 3);
}

// --- the completion thresholds, pinned where they are ---

struct ThresholdCase {
  std::string what;
  TaskState task;
  int left;  // texels of 1000 still to do when the watcher starts
  bool finishes;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in failure
// messages; without it the struct would be shown as raw bytes.
void PrintTo(const ThresholdCase& c, std::ostream* os) {
  *os << c.what;
}

// WithParamInterface adds the parameter to a fixture that already derives from Test, so the
// helpers above stay usable.
class ThresholdTest : public SurfaceWatcherTest,
                      public ::testing::WithParamInterface<ThresholdCase> {};

// The default threshold is 0.05 of the mask for both tasks: a share at the threshold or above it
// keeps the watcher polling, only a share below it finishes the task.
TEST_P(ThresholdTest, OnlyAShareBelowTheRatioFinishesTheTask) {
  const ThresholdCase& c = GetParam();
  const bool sanding = c.task == TaskState::Sanding;
  // Sanding cases set their share through the rust amount. Painting cases start with any rust,
  // because the count is set by sealing texels further down.
  MakePart(kSurface, 40, 25, sanding ? static_cast<float>(c.left) / 1000.0f : 0.5f);
  Start();
  ASSERT_EQ(sanding ? part->rustRatio : part->paintRatio, 0.05f) << "the default threshold";
  if (!sanding) {
    part->currentTaskIndex = 1;
    part->InitializePart();  // restored with the sanding done: the mask waits for paint
    // All but `left` texels painted.
    const std::vector<std::pair<int, int>> painted{{0, 1000 - c.left}};
    // With `left` at 49 the range covers 951 texels from index 0, which leaves 49 unpainted. The
    // Refresh after it brings the counter up to date before the asserts read it.
    surface->texture()->SealTexels(painted);
    counter->Refresh();
  }
  ASSERT_EQ(counter->total(), 1000);
  ASSERT_EQ(counter->alphaCount(), c.left);
  Hold(sanding ? ToolType::SandingTool : ToolType::PaintingGun);

  part->Collideing(held);
  // Ten frames hold three polls after the first one, so a share at or above the threshold gets
  // several chances to finish wrongly.
  Frames(10);

  EXPECT_EQ(sanding ? part->isSandingCompleteforLoop() : part->isPaintingCompleteforLoop(),
            c.finishes);
  EXPECT_EQ(counter->watchCount(), c.finishes ? 0 : 1)
      << "a finished watcher no longer watches the counter; a running one does";
  Seconds(2.1);
  // The index starts at 0 for sanding and 1 for painting and rises by one on completion, so
  // finished painting gives 2 and unfinished painting stays at 1.
  EXPECT_EQ(part->currentTaskIndex, (sanding ? 0 : 1) + (c.finishes ? 1 : 0));
  EXPECT_EQ(Look(part), c.finishes ? (sanding ? "Hull.cleaned" : "Hull.painted")
                                   : (sanding ? "Hull.worn" : "Hull.cleaned"));
}

// The lambda turns `what` into the test's name suffix, so each name must be unique within the
// suite and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Shares, ThresholdTest,
    ::testing::Values(ThresholdCase{"SandingJustBelow", TaskState::Sanding, 49, true},
                      ThresholdCase{"SandingAtTheRatio", TaskState::Sanding, 50, false},
                      ThresholdCase{"SandingJustAbove", TaskState::Sanding, 51, false},
                      ThresholdCase{"SandingWellAbove", TaskState::Sanding, 300, false},
                      ThresholdCase{"PaintingJustBelow", TaskState::Painting, 49, true},
                      ThresholdCase{"PaintingAtTheRatio", TaskState::Painting, 50, false},
                      ThresholdCase{"PaintingJustAbove", TaskState::Painting, 51, false},
                      ThresholdCase{"PaintingWellAbove", TaskState::Painting, 300, false}),
    [](const auto& info) { return info.param.what; });

// The watcher acts on the counter's call: the share falling below the ratio between two polls
// finishes the task at the next poll.
TEST_F(SurfaceWatcherTest, WatcherFinishesAtThePollAfterTheCounterCallsBack) {
  MakePart(kSurface, 40, 25, 0.5f);
  Start();
  Hold(ToolType::SandingTool);
  part->Collideing(held);
  // Four frames pass the poll at frame 3, so the mask changes between two polls and the three
  // frames after it reach the poll at frame 6.
  Frames(4);
  ASSERT_FALSE(part->isSandingCompleteforLoop());
  ASSERT_EQ(counter->watchCount(), 1);

  const std::vector<std::pair<int, int>> all{{0, 1000}};
  surface->texture()->SealTexels(all);  // every texel ground bare at once
  Frames(3);

  EXPECT_TRUE(part->isSandingCompleteforLoop());
  EXPECT_TRUE(Logged("Hull0")) << "the poll that finished read the bare mask";
  EXPECT_EQ(counter->watchCount(), 0);
}

// --- trimming the materials and adding a counter by hand ---

struct TrimCase {
  int slots;
  std::string line;
  std::size_t after;
};

class TrimMaterialsTest : public SurfaceWatcherTest,
                          public ::testing::WithParamInterface<TrimCase> {};

TEST_P(TrimMaterialsTest, KeepsTheLookAndTheOverlay) {
  MakePart(kSurface, 8, 8, 0.5f, GetParam().slots);
  Start();
  part->KeepOnlyFirstTwoMaterials();
  EXPECT_TRUE(Logged(GetParam().line));
  EXPECT_EQ(part->MeshRenderer()->materialCount(), GetParam().after);
  EXPECT_EQ(Look(part), "Hull.worn");
}

// Two slots is the boundary where nothing is removed and a different message is logged; 3 and 5
// both end at 2.
INSTANTIATE_TEST_SUITE_P(
    Slots, TrimMaterialsTest,
    ::testing::Values(TrimCase{2, "Hull's mesh does not have more than two materials.", 2},
                      TrimCase{3, "Kept only the first two materials, removed the rest.", 2},
                      TrimCase{5, "Kept only the first two materials, removed the rest.", 2}));

TEST_F(SurfaceWatcherTest, TestButtonAddsALinkedCounterOnce) {
  MakePart(kSurface, 40, 25, 0.04f, 2, /*withCounter=*/false);
  Start();
  ASSERT_EQ(mesh->GetComponent<painting::CoverageCounterComponent>(), nullptr);

  // Adds the missing counter and links it to the mesh's mask, so the count of 40 can be read at
  // once without stepping a frame.
  part->testButton();
  auto* added = mesh->GetComponent<painting::CoverageCounterComponent>();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->linked(), surface);
  EXPECT_EQ(added->alphaCount(), 40);
  ASSERT_EQ(engine_.log().Captured().back().level, engine::LogLevel::Error);
  EXPECT_EQ(engine_.log().Captured().back().text, "Assign");

  // The second press must find the existing counter. Two of them on one mesh would break the size
  // check at the end.
  part->testButton();
  EXPECT_TRUE(Logged("Already Added"));

  // The watcher picks the added counter up.
  Hold(ToolType::SandingTool);
  part->Collideing(held);
  EXPECT_TRUE(Logged("Herere---"));
  EXPECT_EQ(part->Counters().size(), 1u);
}

}  // namespace
