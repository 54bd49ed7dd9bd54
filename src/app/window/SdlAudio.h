#pragma once

#include <SDL.h>

namespace engine {
class AudioSystem;
}

namespace app {

// Plays the engine's audio through an SDL audio device: the same mixer a headless capture
// renders through (spatial placement, music ducking, the limiter). SDL calls the mixer on its
// own thread; AudioSystem::Mix is safe to call from there.
class SdlAudio {
 public:
  ~SdlAudio();
  // False (and silence) when there is no audio device; the game runs on without sound.
  bool Open(engine::AudioSystem& audio);
  // In the background the device stops asking for samples at once (the engine's own `paused`
  // flag only reaches the mixer at the next frame end).
  void SetPaused(bool paused);
  // The device is open and asking for samples.
  bool playing() const { return device_ && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING; }

 private:
  static void Callback(void* user, Uint8* stream, int length);
  engine::AudioSystem* audio_ = nullptr;  // null until opened
  SDL_AudioDeviceID device_ = 0;
  int channels_ = 2;
  int sampleRate_ = 48000;
};

}  // namespace app
