#include <gtest/gtest.h>

#include <string>

#include "game/restoration/SurfaceSprayFixture.h"

namespace {

using surfacetest::SurfaceSpray;

class SurfaceSprayTest : public SurfaceSpray {};

TEST_F(SurfaceSprayTest, ShortBurstMarksThePartButDoesNotFinishIt) {
  BuildScene();
  TakeInHand(sander);
  const float before = Remaining();
  const engine::Vector3 face = partAt + engine::Vector3{0, 0, -size.z * 0.5f};
  SprayAt(sander, face + engine::Vector3{0, 0, -kPartDistance}, face, 1.0);
  Seconds(3.0);

  EXPECT_LT(Remaining(), before);
  EXPECT_GT(Remaining(), part->rustRatio);
  EXPECT_TRUE(part->rust) << "the first hit starts the rust watcher";
  EXPECT_FALSE(part->isSandingCompleteforLoop);
  EXPECT_EQ(part->currentTaskIndex, 0);
  EXPECT_EQ(Look(part), "Hull.worn");
  EXPECT_EQ(LogCount("couritinee"), 1);
  EXPECT_FALSE(Logged("Herere---"));
}

TEST_F(SurfaceSprayTest, SweepingEveryFaceSandsThenPaintsThePart) {
  BuildScene();
  TakeInHand(sander);
  SweepAllFaces(sander);

  ASSERT_TRUE(part->isSandingCompleteforLoop) << "rust left " << Remaining();
  EXPECT_EQ(Surface()->hiddenTexelCount(), 0) << "nothing stands near the part";
  EXPECT_TRUE(Logged("Herere---"));
  EXPECT_EQ(Look(part), "Hull.cleaned");
  EXPECT_EQ(Renderer()->material(1)->mainTexture(), part->transparentImage);
  Seconds(2.1);
  EXPECT_EQ(part->currentTaskIndex, 1);
  EXPECT_TRUE(part->sandingCompleted);

  TakeInHand(gun);
  SweepAllFaces(gun);
  Frames(2);
  EXPECT_TRUE(part->isPaintingCompleteforLoop) << "unpainted " << Remaining();
  EXPECT_EQ(part->currentTaskIndex, 2);
  EXPECT_TRUE(part->allTasksCompleted);
  EXPECT_EQ(Look(part), "Hull.painted");
}

TEST_F(SurfaceSprayTest, FaceOnTheFloorCountsAsDoneSoTheReachableFacesFinishThePart) {
  AddFloor(partAt.y - 0.2f);  // the part of 0.4 height rests on it
  BuildScene();
  TakeInHand(sander);
  SweepAllFaces(sander, 0.2, 0.12f, /*underside=*/false);

  const int texels = Counter()->total();
  EXPECT_NEAR(Surface()->hiddenTexelCount(), texels / 6, texels / 60)
      << "the bottom face is one sixth of the mask";
  ASSERT_TRUE(part->isSandingCompleteforLoop) << "rust left " << Remaining();
  Seconds(2.1);
  EXPECT_EQ(part->currentTaskIndex, 1);

  TakeInHand(gun);
  SweepAllFaces(gun, 0.2, 0.12f, /*underside=*/false);
  Frames(2);
  EXPECT_EQ(part->currentTaskIndex, 2) << "unpainted " << Remaining();
}

}  // namespace
