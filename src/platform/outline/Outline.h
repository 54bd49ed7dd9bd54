#pragma once

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"

namespace platform::outline {

// Outline highlight: while the behaviour is enabled the front end draws an outline around the
// renderers of its object and its children. The game only switches `enabled`.
class Outline : public engine::Behaviour {
 public:
  // Scene data normally adds it disabled; the game enables it on hover.
  engine::Color outlineColor{1.0f, 0.85f, 0.2f, 1.0f};
  float outlineWidth = 4.0f;
};

}  // namespace platform::outline
