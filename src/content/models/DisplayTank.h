#pragma once

#include "content/DesignerData.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace content::models {

// A tank of the designer data as a model on show, as it arrives in the workshop (worn, with its
// rust): the parts' meshes and looks without the game's parts, colliders or sprays. The root
// stands at `position` and turns slowly.
engine::GameObject* BuildDisplayTank(engine::Engine& engine, const TankData& data,
                                     engine::Vector3 position);

}  // namespace content::models
