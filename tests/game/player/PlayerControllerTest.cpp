/*
 * Checks how the player controller becomes the shared instance and how it records changes of tool.
 * Both depend on stepping the engine: the controller's first step installs it as the instance and
 * resets its tool, so tests that care about the current tool step once before choosing one.
 */
#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"
#include "game/player/PlayerController.h"

using game::PlayerController;
using game::ToolType;

using enginetest::EngineTest;

class PlayerControllerTest : public EngineTest {};

TEST_F(PlayerControllerTest, FirstRunMakesItTheInstanceWithNoTool) {
  auto* first = engine_.CreateGameObject("Player")->AddComponent<PlayerController>();
  // Picked before the first step, this choice is overwritten: the step below leaves the tool at
  // None and logs that reset.
  first->PickTool(ToolType::PaintingGun);
  EXPECT_FALSE(PlayerController::instance);  // set when it first runs, not when created
  engine_.Step(0.016);
  EXPECT_EQ(PlayerController::instance.get(), first);
  EXPECT_EQ(first->CurrentTool(), ToolType::None);
  EXPECT_TRUE(engine_.log().Contains("Player tool updated to: None"));

  // Last one to run wins.
  auto* second = engine_.CreateGameObject("Player2")->AddComponent<PlayerController>();
  engine_.Step(0.016);
  EXPECT_EQ(PlayerController::instance.get(), second);
}

TEST_F(PlayerControllerTest, EveryChangeIsLoggedEvenToTheSameTool) {
  auto* player = engine_.CreateGameObject("Player")->AddComponent<PlayerController>();
  engine_.Step(0.016);
  // Drops the line logged by the reset, so the exact comparison at the end sees the four changes
  // alone.
  engine_.log().ClearCapture();

  player->DisasmblingTool();
  EXPECT_EQ(player->CurrentTool(), ToolType::DisassemblyTool);
  player->AssemblyTool();
  EXPECT_EQ(player->CurrentTool(), ToolType::AssemblyTool);
  player->UpdatePlayerTool(ToolType::SandingTool);
  player->PickTool(ToolType::SandingTool);
  EXPECT_EQ(player->CurrentTool(), ToolType::SandingTool);

  EXPECT_EQ(engine_.log().CapturedTexts(),
            (std::vector<std::string>{
                "Player tool updated to: DisassemblyTool", "Player tool updated to: AssemblyTool",
                "Player tool updated to: SandingTool", "Player tool updated to: SandingTool"}));
}
