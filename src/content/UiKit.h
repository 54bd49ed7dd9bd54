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

// Panels are opaque: nothing of the HUD or the room shows through them.
inline const engine::Color kPanel{0.1f, 0.11f, 0.13f, 1};
inline const engine::Color kBackdrop{0, 0, 0, 0.55f};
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
// A panel shown on its own over everything below it: a dimmed backdrop filling the parent takes
// every pointer, so nothing under it can be pressed, and the opaque face sits on it. The backdrop
// carries the name and is the object to show and hide; content goes on the returned face.
engine::Image* ModalPanel(engine::Engine& e, const std::string& name, engine::GameObject* parent,
                          engine::Vector2 position, engine::Vector2 size,
                          engine::Color color = kPanel);
engine::GameObject& ModalRoot(engine::Image& face);
// A plate that shows the player's cash: a coin and the amount (the returned label, which the
// game fills with the number).
engine::Text* CashPlate(engine::Engine& e, engine::GameObject* parent, engine::Vector2 anchor,
                        engine::Vector2 position, engine::Vector2 size, float fontSize);
// A label; authored words follow the language (a language-table key with the fixer for right to
// left) unless `localized` is false, for a label the game writes itself.
engine::Text* Label(engine::Engine& e, const std::string& name, engine::GameObject* parent,
                    engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                    const std::string& text, float fontSize, bool centred = true,
                    bool localized = true);
// A rich-text label; authored words follow the language.
engine::TextMeshPro* RichLabel(engine::Engine& e, const std::string& name,
                               engine::GameObject* parent, engine::Vector2 anchor,
                               engine::Vector2 position, engine::Vector2 size,
                               const std::string& text, float fontSize);
// A button with a caption (following the language), wired to `onClick` and named after its handler
// for scripts.
engine::Button* Button(engine::Engine& e, const std::string& name, engine::GameObject* parent,
                       engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                       const std::string& caption, const std::string& handler,
                       std::function<void()> onClick, engine::Color color = kButton);

}  // namespace ui
}  // namespace content
