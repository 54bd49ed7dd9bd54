/*
 * Sprays surface parts with the sander and the painting gun and checks what the hits do to the
 * coverage mask, the overlay, the part's look and its task progress. A test builds its scene,
 * takes a tool in hand, sprays one spot or sweeps the faces, and lets game time pass so that the
 * watchers and delayed completions can run. Position, floor and reach are set before BuildScene,
 * because the part is created there from those values. Log lines serve as evidence of when a
 * watcher started or a stage ended.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/restoration/SurfaceSprayFixture.h"

namespace {

using surfacetest::SurfaceSpray;

class SurfaceSprayTest : public SurfaceSpray {
 protected:
  // Game time of the first log line `line`, -1 when there is none.
  double TimeOf(const std::string& line) {
    // BuildScene clears the capture at its end, so lines logged while the scene was being built
    // are not found here.
    for (const auto& entry : engine_.log().Captured())
      if (entry.text == line) return entry.time;
    return -1;
  }
};

TEST_F(SurfaceSprayTest, ShortBurstMarksThePartButDoesNotFinishIt) {
  BuildScene();
  TakeInHand(sander);
  const float before = Remaining();
  // Centre of the face towards negative Z: with the part at z = 4 and 0.6 deep it lies at z = 3.7,
  // and the camera sprays from z = 2.7.
  const engine::Vector3 face = partAt + engine::Vector3{0, 0, -size.z * 0.5f};
  SprayAt(sander, face + engine::Vector3{0, 0, -kPartDistance}, face, 1.0);
  // Longer than the 2 s between the rust coming off and the sanding's completion, so a completion
  // wrongly set going by the burst would have happened by now.
  Seconds(3.0);

  EXPECT_LT(Remaining(), before);
  EXPECT_GT(Remaining(), part->rustRatio);
  EXPECT_TRUE(part->rust()) << "the first hit starts the rust watcher";
  EXPECT_FALSE(part->isSandingCompleteforLoop());
  EXPECT_EQ(part->currentTaskIndex, 0);
  EXPECT_EQ(Look(part), "Hull.worn");
  // Many droplets land during the burst, yet the watcher's start is logged once: later hits must
  // not start a second one.
  EXPECT_EQ(LogCount("couritinee"), 1);
  EXPECT_FALSE(Logged("Herere---"));
}

TEST_F(SurfaceSprayTest, OverlayChangesWhereTheSprayLanded) {
  BuildScene();
  TakeInHand(sander);
  ASSERT_EQ(Renderer()->material(1)->mainTexture(), Surface()->overlay());
  const engine::Vector3 front{0, 0, -size.z * 0.5f}, back{0, 0, size.z * 0.5f};
  // The same local point and normal are sampled before and after the spray, so both readings come
  // from the same overlay pixel.
  const engine::Color32 frontBefore = OverlayAt(front, {0, 0, -1});
  const engine::Color32 backBefore = OverlayAt(back, {0, 0, 1});
  const std::uint64_t version = Surface()->overlay()->version();

  SprayAt(sander, partAt + front + engine::Vector3{0, 0, -kPartDistance}, partAt + front, 1.0);
  Frames(1);

  EXPECT_GT(Surface()->overlay()->version(), version);
  const engine::Color32 frontAfter = OverlayAt(front, {0, 0, -1});
  EXPECT_NE(frontAfter, frontBefore) << "the sprayed spot shows bare metal now";
  EXPECT_LT(frontAfter.a, 128) << "no rust left at the centre of the spray";
  EXPECT_GE(frontAfter.a, 120) << "sanded metal is drawn, not left transparent";
  EXPECT_EQ(OverlayAt(back, {0, 0, 1}), backBefore) << "the far side was not reached";
}

TEST_F(SurfaceSprayTest, SweepingEveryFaceSandsThenPaintsThePart) {
  BuildScene();
  TakeInHand(sander);
  // With steps of 0.12, an edge of 0.6 gets six aim points and one of 0.4 gets four. The six faces
  // together take 2 * (24 + 36 + 24) = 168 points at 0.2 s, about 34 s of spraying.
  SweepAllFaces(sander);

  ASSERT_TRUE(part->isSandingCompleteforLoop()) << "rust left " << Remaining();
  EXPECT_EQ(Surface()->hiddenTexelCount(), 0) << "nothing stands near the part";
  EXPECT_EQ(LogCount("couritinee"), 1);
  EXPECT_TRUE(Logged("is cleanedFalse")) << "the watcher polled while the sweep went on";
  EXPECT_TRUE(Logged("Herere---"));
  EXPECT_EQ(Look(part), "Hull.cleaned");
  EXPECT_EQ(Renderer()->material(1)->mainTexture(), part->transparentImage);
  Seconds(2.1);
  // The rust can come off in the middle of the sweep, so the delay is taken from the times of the
  // two log lines and not from the end of the sweep.
  EXPECT_NEAR(TimeOf("Performing Painting on part: Hull") - TimeOf("Herere---"), 2.0, 0.02)
      << "the sanding completes 2 s after the rust is off";
  EXPECT_EQ(part->currentTaskIndex, 1);
  EXPECT_TRUE(part->sandingCompleted());

  TakeInHand(gun);
  SweepAllFaces(gun);
  Frames(2);
  EXPECT_EQ(LogCount("couritinee paint"), 1);
  EXPECT_TRUE(part->isPaintingCompleteforLoop()) << "unpainted " << Remaining();
  EXPECT_EQ(part->currentTaskIndex, 2);
  EXPECT_TRUE(part->allTasksCompleted());
  EXPECT_EQ(Look(part), "Hull.painted");

  // Delivery resets the part: the rust is back on the overlay and the work starts again.
  manager->randomGenerateNumber = 0;
  manager->DeliverTank();
  Frames(1);
  EXPECT_EQ(Surface()->texture()->stage(),
            platform::painting::PaintableTexture::Stage::RustRemoval);
  EXPECT_EQ(Renderer()->material(1)->mainTexture(), Surface()->overlay());
  // The fresh mask is back at the 0.6 rust share that BuildScene uses by default.
  EXPECT_NEAR(Remaining(), 0.6f, 0.01f);
  EXPECT_FALSE(part->rust() || part->paint() || part->isSandingCompleteforLoop() ||
               part->isPaintingCompleteforLoop());
}

TEST_F(SurfaceSprayTest, RestoredWithTheSandingDonePaintsWithoutSanding) {
  // The saved progress puts the part at task 1, the painting, and not yet repaired.
  BuildScene({{1, false}});
  ASSERT_EQ(part->currentTaskIndex, 1);
  EXPECT_EQ(Surface()->texture()->stage(), platform::painting::PaintableTexture::Stage::Painting);
  // In the painting stage the whole surface counts as work left, not just the 0.6 that carried
  // rust, so the share is exactly 1.
  EXPECT_EQ(Remaining(), 1.0f) << "a restored part is measured as unpainted";

  TakeInHand(sander);
  const engine::Vector3 top{0, size.y * 0.5f, 0};
  SprayAt(sander, partAt + top + engine::Vector3{0, kPartDistance, 0}, partAt + top, 1.0);
  EXPECT_FALSE(Logged("couritinee")) << "sander hits on a sanded part do nothing";

  TakeInHand(gun);
  SweepAllFaces(gun);
  Frames(2);
  EXPECT_EQ(part->currentTaskIndex, 2) << "unpainted " << Remaining();
  EXPECT_EQ(Look(part), "Hull.painted");
}

TEST_F(SurfaceSprayTest, FaceOnTheFloorCountsAsDoneSoTheReachableFacesFinishThePart) {
  // The part's centre is at 1.5 and half its height is 0.2, so the floor's top at 1.3 touches its
  // bottom face.
  AddFloor(partAt.y - 0.2f);  // the part of 0.4 height rests on it
  BuildScene();
  TakeInHand(sander);
  SweepAllFaces(sander, 0.2, 0.12f, /*underside=*/false);

  const int texels = Counter()->total();
  // The tolerance of a sixtieth of the mask is a tenth of one face, enough for texels along the
  // edges but far too little to hide a missing or extra face.
  EXPECT_NEAR(Surface()->hiddenTexelCount(), texels / 6, texels / 60)
      << "the bottom face is one sixth of the mask";
  ASSERT_TRUE(part->isSandingCompleteforLoop()) << "rust left " << Remaining();
  Seconds(2.1);
  EXPECT_EQ(part->currentTaskIndex, 1);

  TakeInHand(gun);
  SweepAllFaces(gun, 0.2, 0.12f, /*underside=*/false);
  Frames(2);
  EXPECT_EQ(part->currentTaskIndex, 2) << "unpainted " << Remaining();
}

struct StandingCase {
  std::string what;
  float height;      // of the 0.6 m wide part standing on the floor
  int hiddenSixths;  // of the mask: each face of the box layout is one sixth
};

class StandingPlayerReach : public SurfaceSprayTest,
                            public ::testing::WithParamInterface<StandingCase> {};

// With the game's reach, what a standing player cannot spray is sealed at the first hit: the
// face on the floor, and a top higher than the nozzle rides when spraying down.
TEST_P(StandingPlayerReach, SealsTheFloorFaceAndATopOutOfReach) {
  const StandingCase& c = GetParam();
  // Must be set before BuildScene: AddSurfacePart otherwise gives the part a reach from anywhere,
  // and a high top would not be sealed.
  standingPlayer = true;
  // Half the height puts the base at y = 0, on the floor added next.
  partAt = {0, c.height * 0.5f, 4};
  AddFloor(0);
  BuildScene({}, {0.6f, c.height, 0.6f});
  TakeInHand(sander);
  const engine::Vector3 side{0, 0, -0.3f};
  SprayAt(sander, partAt + side + engine::Vector3{0, 0, -kPartDistance}, partAt + side, 0.3);

  ASSERT_TRUE(Surface()->hiddenSurfaceKnown());
  const int texels = Counter()->total();
  EXPECT_NEAR(Surface()->hiddenTexelCount(), texels * c.hiddenSixths / 6, texels / 60);
}

INSTANTIATE_TEST_SUITE_P(Heights, StandingPlayerReach,
                         ::testing::Values(StandingCase{"WaistHigh", 1.0f, 1},
                                           StandingCase{"TallerThanThePlayer", 2.2f, 2}),
                         [](const auto& info) { return info.param.what; });

// A part sprayed where it rests (off its tank) and then put where a neighbour covers a face is
// measured again at its next spray, so the covered face no longer counts as work left; moving
// it without spraying measures nothing.
TEST_F(SurfaceSprayTest, APartMovedAfterItsFirstSprayIsMeasuredAgainWhereItStands) {
  standingPlayer = true;
  partAt = {0, 0.5f, 4};
  AddFloor(0);
  {
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* wall = engine_.CreateGameObject("Wall");
    // The wall is 1 wide around x = 3.8, so its near side is at x = 3.3. The part first stands at
    // x = 0, well clear of it; moved to x = 3, its half width of 0.3 brings its face exactly
    // against the wall.
    wall->transform().setPosition({3.8f, 1.5f, 4});
    wall->AddComponent<engine::BoxCollider>()->setSize({1, 3, 4});
  }
  BuildScene({}, {0.6f, 1.0f, 0.6f});
  TakeInHand(sander);
  // Aims from the part's current position instead of partAt, which keeps the old place after the
  // move.
  auto sprayFront = [&] {
    const engine::Vector3 at = part->transform().position() + engine::Vector3{0, 0, -0.3f};
    SprayAt(sander, at + engine::Vector3{0, 0, -kPartDistance}, at, 0.3);
  };
  sprayFront();
  const int texels = Counter()->total();
  ASSERT_TRUE(Surface()->hiddenSurfaceKnown());
  EXPECT_NEAR(Surface()->hiddenTexelCount(), texels / 6, texels / 60) << "the floor face";

  part->transform().setPosition({3, 0.5f, 4});  // its +X face against the wall
  Frames(2);
  // Frames passing after the move leave the count at the old one sixth; the next hit triggers the
  // new measurement, which raises it to two sixths.
  EXPECT_NEAR(Surface()->hiddenTexelCount(), texels / 6, texels / 60) << "not sprayed yet";
  const float before = Remaining();
  sprayFront();
  EXPECT_NEAR(Surface()->hiddenTexelCount(), texels * 2 / 6, texels / 60)
      << "the floor face and the face against the wall";
  EXPECT_LT(Remaining(), before - 0.1f) << "the covered face no longer counts as rust";
}

}  // namespace
