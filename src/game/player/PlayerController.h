#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "game/restoration/ToolHolder.h"
#include "game/restoration/ToolType.h"

namespace game {

// Holds the player's current tool: what every task of a tank part checks before it starts.
// It changes only through the operations below, each change is logged, and it is not persisted:
// every workshop visit starts with None.
class PlayerController : public ToolHolder {
 public:
  // The latest player controller to run (last one wins).
  static engine::Ref<PlayerController> instance;

  ToolType CurrentTool() const override { return currentTool; }

  void UpdatePlayerTool(ToolType newTool) { SetCurrentTool(newTool); }
  void PickTool(ToolType tool) { SetCurrentTool(tool); }
  // The heads-up display's mode buttons.
  void DisasmblingTool() { SetCurrentTool(ToolType::DisassemblyTool); }
  void AssemblyTool() { SetCurrentTool(ToolType::AssemblyTool); }

  void Start() override;

 private:
  void SetCurrentTool(ToolType tool);

  ToolType currentTool = ToolType::None;
};

}  // namespace game
