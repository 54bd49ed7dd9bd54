#pragma once

#include <string>

namespace engine {
class Engine;
}

namespace app {

// What the page's test reads off the running game, as JSON: the state dump of the scenario
// language, the screen size, and where the controls a finger can reach are on screen (the
// buttons that can be pressed, the joystick, the look pad), with the player's pose and the
// positions of the named objects a player walks to. It reads; it changes nothing.
class WebProbe {
 public:
  explicit WebProbe(engine::Engine& engine) : engine_(engine) {}
  std::string Read() const;

 private:
  engine::Engine& engine_;
};

}  // namespace app
