#pragma once

#include <memory>
#include <vector>

namespace engine {
class AudioClip;
}

namespace content {

// The game's sounds, generated once: there are no sound files to ship or lose.
struct Sounds {
  std::shared_ptr<engine::AudioClip> click, music, taskComplete, sander, sprayHiss, jump, land;
  std::vector<std::shared_ptr<engine::AudioClip>> footsteps;
  static const Sounds& Get();
};

}  // namespace content
