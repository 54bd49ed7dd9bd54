/*
 * Keeps the sound and music switches, saves each change to the settings, and plays interface clips
 * and requested restoration clips through one player while sound is on.
 */
#include "game/shell/SoundController.h"

#include "engine/core/Engine.h"
#include "game/restoration/RestorationEvents.h"

namespace game {

engine::Ref<SoundController> SoundController::instance;

void SoundController::Awake() {
  if (instance && instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
  engine().DontDestroyOnLoad(&gameObject());
  soundToPlay_ = engine().Get<RestorationEvents>().soundToPlay.Subscribe(
      [this](const engine::AudioClipPtr& clip) { OnPlayInteractionSound(clip); });
}

void SoundController::OnSoundChanged(int _val) {
  engine().settings().SetInt("Sound", _val);
  // Any value but 1 counts as off.
  isSoundOn = _val == 1;
}

void SoundController::OnMusicChanged(int _val) {
  engine().settings().SetInt("Music", _val);
  isMusicOn = _val == 1;
  // The switch is already saved and set here, so a missing player loses only the playback.
  if (!bgMusicPlayer) return;
  if (isMusicOn) {
    bgMusicPlayer->Play();
  } else {
    bgMusicPlayer->Stop();
  }
}

void SoundController::OnPlayInteractionSound(const engine::AudioClipPtr& _clip) {
  if (!isSoundOn || !_clip || !interactionSoundPlayer) return;
  interactionSoundPlayer->PlayOneShot(_clip);
}

}  // namespace game
