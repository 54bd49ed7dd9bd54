/*
 * Opens SDL's default audio device for stereo float samples and fills its buffers from the
 * engine's mixer. After a successful Open, SDL calls Callback on its audio thread until the device
 * is paused or closed.
 */
#include "app/window/SdlAudio.h"

#include "engine/audio/AudioSystem.h"

namespace app {

SdlAudio::~SdlAudio() {
  if (device_) SDL_CloseAudioDevice(device_);
}

bool SdlAudio::Open(engine::AudioSystem& audio) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudio::Callback;
  want.userdata = this;
  // Only a pointer is kept, so the audio system must outlive the open device.
  audio_ = &audio;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) return false;
  audio.AttachOutput();
  channels_ = have.channels;
  sampleRate_ = have.freq;
  // SDL opens devices paused, so the fields Callback reads are set before it first runs.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::SetPaused(bool paused) {
  if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void SdlAudio::Callback(void* user, Uint8* stream, int length) {
  auto* self = static_cast<SdlAudio*>(user);
  auto* out = reinterpret_cast<float*>(stream);
  // A frame holds one sample per channel: 8192 bytes / 4 / 2 channels = 1024 frames.
  int frames = length / static_cast<int>(sizeof(float)) / self->channels_;
  self->audio_->Mix(out, frames, self->channels_, self->sampleRate_);
}

}  // namespace app
