#pragma once

#include <string>

#include "engine/math/Vector3.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace app {

// What a player does with their hands and feet, done to the running game: walking up to things,
// turning the view, the look pad and joystick, keys. Used by the scenario runner and the bot.
class PlayerActions {
 public:
  explicit PlayerActions(engine::Engine& engine) : engine_(engine) {}

  // Stands within reach of the object and turns the view so the ray rests on `aim` (the object's
  // centre when `offset` is zero). Returns the name of what the view ray now hovers ("" for
  // nothing); the caller runs the frames.
  bool StandAndFace(engine::GameObject& target, engine::Vector3 offset = {});
  // Puts the player into a trigger zone (or beside a solid object).
  bool WalkInto(engine::GameObject& target);
  // One frame of finger travel on the look pad, in pixels.
  bool Swipe(float dx, float dy);
  // Presses the joystick at (x, y) of its radius; Release lets go.
  bool HoldJoystick(float x, float y);
  void ReleaseJoystick();
  // The name of the hovered interactable's object, "" when none.
  std::string Hovered() const;
  // Centre and half extents of an object's first box collider (or its position).
  static void Bounds(const engine::GameObject& target, engine::Vector3& centre,
                     engine::Vector3& halfExtents);

 private:
  engine::Engine& engine_;
  engine::Vector3 joystickAt_;
  bool joystickHeld_ = false;
};

}  // namespace app
