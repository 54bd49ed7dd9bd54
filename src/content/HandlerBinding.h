#pragma once

#include <string>

#include "engine/core/Component.h"

namespace content {

// Names the game operation a scene button is wired to (and its text argument), so scripts and
// the bot can find "the button wired to OnPressPlay" the way a player finds it on screen.
class HandlerBinding : public engine::Component {
 public:
  HandlerBinding(std::string handler, std::string argument = {})
      : handler(std::move(handler)), argument(std::move(argument)) {}
  std::string handler;
  std::string argument;
  // Pointer-down / pointer-up handlers of a press-and-hold button ("OnPointerDownPaint" ...).
  std::string downHandler;
  std::string upHandler;
};

}  // namespace content
