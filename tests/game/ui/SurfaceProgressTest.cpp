// What the player is shown of a part's surface work: the figure beside the hovered part's name,
// and See What's Left tinting the overlay where the work is.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>

#include "game/localization/LanguageTableAddress.h"
#include "game/localization/LocalizationManager.h"
#include "game/localization/LocalizedLabel.h"
#include "game/player/PlayerInteraction.h"
#include "game/restoration/SurfaceSprayFixture.h"
#include "game/ui/UIController.h"

namespace {

using game::LocalizationManager;
using game::PlayerInteraction;
using game::UIController;
using surfacetest::SurfaceSpray;

class SurfaceProgressTest : public SurfaceSpray {
 protected:
  void Build() {
    BuildScene();
    engine::Engine::DeferAwakeScope scope(engine_);
    camera->AddComponent<PlayerInteraction>()->envInteractionDistance = 3;
  }
  // Looks at the front face's centre from a metre away and lets the view ray find it.
  std::string Plate() {
    const engine::Vector3 face = partAt + engine::Vector3{0, 0, -size.z * 0.5f};
    Aim(face + engine::Vector3{0, 0, -kPartDistance}, face);
    Frames(2);
    return hoverName->text;
  }
  // The figure's number, -1 when the plate shows none.
  static int Percent(const std::string& plate) {
    const std::string prefix = "Hull - ";
    if (plate.rfind(prefix, 0) != 0 || plate.size() < prefix.size() + 3 ||
        plate.substr(plate.size() - 2) != " %")
      return -1;
    return std::stoi(plate.substr(prefix.size()));
  }
  void SprayFront(double seconds) {
    const engine::Vector3 face = partAt + engine::Vector3{0, 0, -size.z * 0.5f};
    SprayAt(sander, face + engine::Vector3{0, 0, -kPartDistance}, face, seconds);
    Seconds(1.0);
  }
};

TEST(SurfaceFigure, ShareLeftRoundedUpAndDoneAtNothing) {
  EXPECT_EQ(UIController::SurfaceFigure(0.6f), "60 %");
  EXPECT_EQ(UIController::SurfaceFigure(0.341f), "35 %");
  EXPECT_EQ(UIController::SurfaceFigure(0.05f), "5 %");
  EXPECT_EQ(UIController::SurfaceFigure(0.0004f), "1 %") << "work left never reads 0 %";
  EXPECT_EQ(UIController::SurfaceFigure(1.0f), "100 %");
  EXPECT_EQ(UIController::SurfaceFigure(0.0f), "done");
}

TEST_F(SurfaceProgressTest, FigureFallsWhileSandingAndReadsDoneWhenTheTaskIsFinished) {
  Build();
  TakeInHand(sander);
  const int fresh = Percent(Plate());
  EXPECT_EQ(fresh, 60) << "the part's rust before any work";

  SprayFront(1.0);
  const int after = Percent(Plate());
  EXPECT_GT(after, 0);
  EXPECT_LT(after, fresh) << "the figure falls as the player works";

  SweepAllFaces(sander);
  ASSERT_TRUE(part->isSandingCompleteforLoop());
  EXPECT_EQ(Plate(), "Hull - done");
  Seconds(2.5);  // the sanding task completes; the sander's work stays done
  ASSERT_EQ(part->currentTaskIndex, 1);
  EXPECT_EQ(Plate(), "Hull - done");

  TakeInHand(gun);
  EXPECT_GT(Percent(Plate()), 50) << "with the gun: the share still unpainted";
}

// The first figure already leaves out what no standing player can reach (here the face on the
// floor, a sixth of the mask), before any spray has come.
TEST_F(SurfaceProgressTest, FirstFigureCountsOnlyWhatAPlayerCanReach) {
  standingPlayer = true;
  partAt = {0, 0.2f, 4};  // the part of 0.4 height rests on the workshop floor
  AddFloor(0);
  Build();
  TakeInHand(sander);
  ASSERT_EQ(Counter()->alphaCount() * 100 / Counter()->total(), 60) << "the rust as it starts";
  const int shown = Percent(Plate());
  ASSERT_TRUE(Surface()->hiddenSurfaceKnown()) << "measured when its figure first showed";
  EXPECT_NEAR(Surface()->hiddenTexelCount(), Counter()->total() / 6, Counter()->total() / 60);
  EXPECT_LT(shown, 60);
  EXPECT_EQ(shown, static_cast<int>(
                       std::ceil(100.0 * Counter()->alphaCount() / Counter()->total() - 1e-3)));
}

// The plate in the player's language: the part's name and the figure's form (a share left, or
// the word for done) are rows of the language table, and a right-to-left plate is shaped as one
// line, its name read first from the right and its digits Eastern Arabic.
TEST_F(SurfaceProgressTest, NameAndFigureFollowTheLanguage) {
  const std::string table = dir_ + "/table.tsv";
  std::ofstream(table, std::ios::binary) << "Key\tEnglish\tArabic -1\tFrançais\n"
                                            "Hull\tHull\tهيكل\tCaisse\n"
                                            "{0} %\t{0} %\t{0}٪\t{0} %\n"
                                            "done\tdone\tمكتمل\tterminé\n";
  LocalizationManager* localization = nullptr;
  {
    engine::Engine::DeferAwakeScope scope(engine_);
    localization =
        engine_.CreateGameObject("LocalizationManager")->AddComponent<LocalizationManager>();
    localization->localizationDataUrl = game::FileUrl(table);
  }
  game::localized_label::AddFixer(*hoverName);
  Build();
  const auto settled = [&] {
    return localization->GetDataStatus() == LocalizationManager::LocalizationDataStatus::fetched &&
           !localization->IsUpdatingTexts();
  };
  for (int i = 0; i < 600 && !settled(); ++i) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(settled());
  TakeInHand(sander);

  const struct {
    int column;
    const char* working;
    const char* done;
  } cases[] = {
      {1, "Hull - 60 %", "Hull - done"},
      {3, "Caisse - 60 %", "Caisse - terminé"},
      // FriBidi's reordering of "هيكل - ٦٠٪" and "هيكل - مكتمل", with joined letter forms.
      {2, "٪٦٠ - ﻞﻜﻴﻫ", "ﻞﻤﺘﻜﻣ - ﻞﻜﻴﻫ"},
      {1, "Hull - 60 %", "Hull - done"},  // and back: nothing of the Arabic plate stays
  };
  for (const auto& c : cases) {
    localization->OnUpdateLocalization(c.column, false);
    for (int i = 0; i < 10 && localization->IsUpdatingTexts(); ++i) Frames(1);
    part->currentTaskIndex = 0;
    EXPECT_EQ(Plate(), c.working) << c.column;
    part->currentTaskIndex = 2;  // every task done
    EXPECT_EQ(Plate(), c.done) << c.column;
  }
  EXPECT_FALSE(engine_.log().ContainsSubstring("no row for the name"));
}

TEST_F(SurfaceProgressTest, NoFigureWithoutSurfaceWorkAndNoPlateWhenNothingIsHovered) {
  Build();
  TakeInHand(sander);
  part->currentTaskIndex = 2;  // every task done
  EXPECT_EQ(Plate(), "Hull - done");
  part->partProperties.Tasks = workshoptest::kRemovable;  // a part with no surface work
  part->currentTaskIndex = 0;
  EXPECT_EQ(Plate(), "Hull");
  Aim(partAt + engine::Vector3{5, 0, -3}, partAt + engine::Vector3{10, 0, -3});
  Frames(2);
  EXPECT_EQ(hoverName->text, "") << "looking away clears the plate";
}

TEST_F(SurfaceProgressTest, SeeWhatsLeftTintsWhereWorkIsLeftForTwoSeconds) {
  Build();
  TakeInHand(sander);
  SprayFront(1.0);
  auto* surface = Surface();
  engine::Renderer* renderer = Renderer();

  manager->checkAfterEveryPart();
  const auto shown = renderer->material(1)->mainTexture();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->name(), "Hull Mesh Work Left");
  EXPECT_TRUE(surface->workLeftShown());
  // Every texel needing work shows the tint, every other one the mask as it is.
  const auto& mask = surface->overlay()->pixels();
  const auto& tinted = shown->pixels();
  ASSERT_EQ(mask.size(), tinted.size());
  int open = 0, mismatched = 0;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const bool rust = mask[i].a >= 128;
    open += rust;
    if (rust ? tinted[i] != platform::painting::PaintableTextureComponent::kWorkLeftTint
             : tinted[i] != mask[i])
      ++mismatched;
  }
  EXPECT_EQ(mismatched, 0);
  EXPECT_EQ(open, surface->texture()->remaining());
  EXPECT_GT(open, 0);

  // Spraying while it shows: the tint follows the work.
  SprayFront(0.5);
  int tintedNow = 0;
  for (const auto& px : shown->pixels())
    tintedNow += px == platform::painting::PaintableTextureComponent::kWorkLeftTint;
  EXPECT_EQ(tintedNow, surface->texture()->remaining());

  Seconds(2.1);
  EXPECT_FALSE(surface->workLeftShown());
  EXPECT_EQ(renderer->material(1)->mainTexture(), surface->overlay()) << "the mask again";
}

}  // namespace
