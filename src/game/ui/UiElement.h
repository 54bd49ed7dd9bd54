#pragma once

#include "engine/core/Engine.h"
#include "engine/ui/RectTransform.h"

namespace game {

// A UI object under `parent` (none for a template's root) with its rect transform set, for the
// code-built entry templates.
inline engine::GameObject* UiElement(engine::Engine& e, const char* name,
                                     engine::GameObject* parent, engine::Vector2 anchorMin,
                                     engine::Vector2 anchorMax, engine::Vector2 pivot,
                                     engine::Vector2 position, engine::Vector2 size) {
  auto* object = e.CreateGameObject(name, parent ? &parent->transform() : nullptr);
  object->AddComponent<engine::RectTransform>()->Set(anchorMin, anchorMax, pivot, position, size);
  return object;
}

}  // namespace game
