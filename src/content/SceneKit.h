#pragma once

#include <string>

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Mesh.h"

namespace engine {
class Engine;
class GameObject;
class Transform;
}  // namespace engine

namespace content {

// Small builders for the workshop's props: a lit primitive with an optional solid collider.
engine::GameObject* Prop(engine::Engine& e, const std::string& name, engine::PrimitiveType mesh,
                         engine::Vector3 size, engine::Vector3 position, engine::Color color,
                         engine::Transform* parent = nullptr, bool solid = true);
// An invisible trigger box.
engine::GameObject* TriggerZone(engine::Engine& e, const std::string& name, engine::Vector3 size,
                                engine::Vector3 position, engine::Transform* parent = nullptr);

}  // namespace content
