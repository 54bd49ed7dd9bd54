#pragma once

#include <SDL.h>

namespace engine {
class AudioSystem;
}

namespace app {

// Plays the engine's audio through an SDL audio device. SDL calls the mixer on its own thread;
// AudioSystem::Mix is safe to call from there.
class SdlAudio {
 public:
  ~SdlAudio();
  // False (and silence) when there is no audio device; the game runs on without sound.
  bool Open(engine::AudioSystem& audio);

 private:
  static void Callback(void* user, Uint8* stream, int length);
  engine::AudioSystem* audio_ = nullptr;
  SDL_AudioDeviceID device_ = 0;
  int channels_ = 2;
  int sampleRate_ = 48000;
};

}  // namespace app
