#pragma once

#include <functional>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"

namespace engine {
class Button;
class Canvas;
class Engine;
class GameObject;
class Image;
class RectTransform;
class Text;
class TextMeshPro;
class Transform;
}  // namespace engine

namespace content {

// Builders for the screen-space UI, laid out for a landscape phone (reference 1920 x 1080).
// Positions are anchored: `anchor` is both the anchor and the pivot, `position` the offset.
namespace ui {

inline const engine::Color kPanel{0.08f, 0.09f, 0.1f, 0.86f};
inline const engine::Color kButton{0.86f, 0.52f, 0.12f, 1};
inline const engine::Color kButtonDark{0.22f, 0.26f, 0.3f, 0.95f};
inline const engine::Color kText{1, 1, 1, 1};

engine::GameObject* Canvas(engine::Engine& e, const std::string& name, int sortingOrder,
                           engine::Transform* parent = nullptr);
engine::GameObject* Rect(engine::Engine& e, const std::string& name, engine::GameObject* parent,
                         engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size);
// Fills its parent.
engine::GameObject* Fill(engine::Engine& e, const std::string& name, engine::GameObject* parent);
engine::Image* Panel(engine::Engine& e, const std::string& name, engine::GameObject* parent,
                     engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                     engine::Color color = kPanel);
engine::Text* Label(engine::Engine& e, const std::string& name, engine::GameObject* parent,
                    engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                    const std::string& text, float fontSize, bool centred = true);
engine::TextMeshPro* RichLabel(engine::Engine& e, const std::string& name,
                               engine::GameObject* parent, engine::Vector2 anchor,
                               engine::Vector2 position, engine::Vector2 size,
                               const std::string& text, float fontSize);
// A button with a caption, wired to `onClick` and named after its handler for scripts.
engine::Button* Button(engine::Engine& e, const std::string& name, engine::GameObject* parent,
                       engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                       const std::string& caption, const std::string& handler,
                       std::function<void()> onClick, engine::Color color = kButton);

}  // namespace ui
}  // namespace content
