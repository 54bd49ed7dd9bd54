#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "game/restoration/Event.h"

namespace game {

// Holds the sound-effects and music switches for the whole run, stores them in the settings
// ("Sound", "Music": 1 = on, 0 = off), plays the background music and the one-shot interaction
// sounds (button clicks, a finished task). Kept alive across scene loads, so the music plays on
// through scene changes.
class SoundController : public engine::Behaviour {
 public:
  // The one sound controller; a later copy destroys its own object.
  static engine::Ref<SoundController> instance;

  bool isSoundOn = true;
  bool isMusicOn = true;
  engine::Ref<engine::AudioSource> bgMusicPlayer;
  engine::Ref<engine::AudioSource> interactionSoundPlayer;

  void Awake() override;

  // Stores "Sound" = `_val`; sound effects are on exactly when it is 1.
  void OnSoundChanged(int _val);
  // Stores "Music" = `_val`; 1 restarts the music from its beginning, anything else stops it.
  void OnMusicChanged(int _val);
  // Plays `_clip` once (one-shots may overlap) while sound effects are on.
  void OnPlayInteractionSound(const engine::AudioClipPtr& _clip);

 private:
  // The restoration model's one-shot sounds (a finished part) play here.
  Subscription soundToPlay_;
};

}  // namespace game
