#pragma once

#include <string_view>

#include "engine/math/Vector2.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace app {

// What a finger can reach on the screen right now, found the way a player finds it: the button
// wired to a handler (its click, pointer-down or pointer-up handler, with that text argument when
// one is given) that is active, interactable and topmost at its own centre, so one covered by a
// panel does not count. Null when there is none.
engine::GameObject* ReachableButton(engine::Engine& engine, std::string_view handler,
                                    std::string_view argument = {});

// The centre of an element's screen rectangle (its position when it has no rectangle).
engine::Vector2 ScreenCentre(const engine::GameObject& element);

// True when the topmost element under the point is `element` or one of its children.
bool TopmostAt(engine::Engine& engine, const engine::GameObject& element, engine::Vector2 point);

// True in the workshop (a look pad is active) where a finger at the point lands on the view
// itself: on the look pad, or on no element at all.
bool OnTheView(engine::Engine& engine, engine::Vector2 point);

}  // namespace app
