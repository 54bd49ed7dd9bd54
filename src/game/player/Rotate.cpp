/*
 * Adds to a stored angle and writes it back whole, overriding rotations made elsewhere; at 100
 * degrees per second a 0.02 s frame adds 2 degrees.
 */
#include "game/player/Rotate.h"

#include "engine/core/Engine.h"

namespace game {

void Rotate::Start() {
  angle = transform().eulerAngles();
}

void Rotate::Update() {
  angle.y += degreesPerSecond * engine().time().deltaTime;
  transform().setEulerAngles(angle);
}

}  // namespace game
