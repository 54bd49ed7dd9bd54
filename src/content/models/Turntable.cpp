/*
 * Rotation is scaled by the frame's game time, so the turning rate doesn't depend on frame rate.
 */
#include "content/models/Turntable.h"

#include "engine/core/Engine.h"

namespace content::models {

void Turntable::Update() {
  transform().Rotate({0, degreesPerSecond * engine().time().deltaTime, 0});
}

}  // namespace content::models
