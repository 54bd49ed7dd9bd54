#pragma once

#include "engine/core/Behaviour.h"
#include "platform/painting/Brush.h"

namespace platform::painting {

// The brush a spray carries, on the particle system's object: every particle of that system
// that hits a paintable part stamps this brush once where it landed. A disabled spray brush
// paints nothing.
class SprayBrush : public engine::Behaviour {
 public:
  Brush brush;
};

}  // namespace platform::painting
