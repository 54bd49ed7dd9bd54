// The tank's coverage file at the level of the model: what it holds, when it goes, and saved work
// that no longer matches the part's task.

#include <gtest/gtest.h>

#include <string>

#include "engine/io/AtomicFile.h"
#include "game/restoration/SurfaceCoverageFile.h"
#include "game/restoration/SurfaceSprayFixture.h"

namespace {

using game::SurfaceCoverageFile;
using surfacetest::SurfaceSpray;

class SurfaceCoverageFileTest : public SurfaceSpray {
 protected:
  // A patch of the part ground off, as a spray would.
  void SandAPatch() {
    platform::painting::Brush sander = platform::painting::Brush::Sander(1.0f, 1.0f);
    Surface()->texture()->Stamp(sander,
                                platform::painting::UvFootprint::Circle({0.3f, 0.3f}, 0.2f));
    Counter()->Refresh();
  }
  std::string Path() { return SurfaceCoverageFile::Path(engine_, *tank); }
};

TEST_F(SurfaceCoverageFileTest, OnlyWorkedPartsAreSavedAndDeliveryDeletesTheFile) {
  BuildScene();
  tank->SaveData();
  EXPECT_FALSE(engine::AtomicFile::Occupied(Path())) << "nothing worked, no file";

  SandAPatch();
  const int left = Counter()->alphaCount();
  tank->SaveData();
  tank->SaveData();
  ASSERT_TRUE(engine::AtomicFile::Exists(Path()));
  ASSERT_TRUE(engine::AtomicFile::Exists(engine::AtomicFile::BackupPath(Path())));

  // Put back onto a fresh mask, the counts are the saved ones.
  part->ResetSurface();
  ASSERT_NE(Counter()->alphaCount(), left);
  SurfaceCoverageFile::Load(*tank);
  EXPECT_EQ(Counter()->alphaCount(), left);

  manager->randomGenerateNumber = 0;  // the order is for this tank
  manager->DeliverTank();
  EXPECT_FALSE(engine::AtomicFile::Occupied(Path()));
  EXPECT_FALSE(engine::AtomicFile::Occupied(engine::AtomicFile::BackupPath(Path())));
}

TEST_F(SurfaceCoverageFileTest, WorkSavedAtAnotherTaskIsNotPutBack) {
  BuildScene();
  SandAPatch();
  tank->SaveData();
  part->ResetSurface();
  const int fresh = Counter()->alphaCount();
  part->currentTaskIndex = 1;  // the progress has moved on to the painting since
  SurfaceCoverageFile::Load(*tank);
  EXPECT_TRUE(
      Logged("Surface coverage of Hull was saved at task 0, the part is at 1; it starts "
             "with a fresh overlay"));
  EXPECT_EQ(Counter()->alphaCount(), fresh);
}

}  // namespace

namespace {

// Saved in the 2 s between the rust coming off and the sanding's completion, the next run finds
// the rust off: the sander's first touch finishes the task, instead of the whole part again.
TEST_F(SurfaceCoverageFileTest, SandingFinishedButNotYetCompletedIsKeptAsFinished) {
  BuildScene();
  const std::vector<std::pair<int, int>> all{{0, Surface()->texture()->texelCount()}};
  Surface()->texture()->SealTexels(all);
  Counter()->Refresh();
  part->Collideing(game::ToolType::SandingTool);
  ASSERT_TRUE(part->isSandingCompleteforLoop());
  ASSERT_EQ(part->currentTaskIndex, 0) << "the completion is still due";
  tank->SaveData();

  // The same tank as the next run builds it: a fresh part at its sanding.
  game::Tank* next = MakeTank("Scout");
  game::TankPart* again =
      AddSurfacePart(next, "Hull", 1001, partAt + engine::Vector3{0, 0, 5}, size);
  Frames(1);
  auto* mask = again->transform()
                   .GetChild(0)
                   ->gameObject()
                   .GetComponent<platform::painting::PaintableTextureComponent>()
                   ->texture();
  ASSERT_GT(mask->remaining(), 0);
  SurfaceCoverageFile::Load(*next);
  EXPECT_EQ(mask->remaining(), 0);
  EXPECT_EQ(mask->stage(), platform::painting::PaintableTexture::Stage::RustRemoval);
  again->Collideing(game::ToolType::SandingTool);
  EXPECT_TRUE(again->isSandingCompleteforLoop()) << "the first touch finishes the sanding";
}

}  // namespace
