#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "game/restoration/Event.h"

namespace engine {
class AudioSource;
}

namespace game {

class TankPart;

// The workshop's sound player: the spray gun's and the rust-removal machine's sounds while their
// buttons are held, a general in-game sound, and the footstep switch of the player's body, which
// follows the sound-effects switch. It also voices the restoration model's moments, while sound
// effects are on: a part taken off and a part put back are heard where the part is, a repair
// charged and a tank delivered ring the register.
//
// Each play first puts the clip on its source, also while sound effects are off, so a later play
// uses the latest clip; turning sound effects off does not stop what already plays.
class GamePlaySound : public engine::Behaviour {
 public:
  // The latest one created (each workshop load brings its own).
  static engine::Ref<GamePlaySound> instance;

  engine::Ref<engine::AudioSource> gameSound;
  engine::Ref<engine::AudioSource> sprayGun;
  engine::Ref<engine::AudioSource> rustingMachine;
  // The workshop's room tone, a loop that sounds while sound effects are on.
  engine::Ref<engine::AudioSource> roomTone;
  // Played once on `gameSound` when a playing spray stops: its valve closing.
  engine::AudioClipPtr sprayValveClose;
  engine::AudioClipPtr partTakenOffSound;  // at the part
  engine::AudioClipPtr partPutBackSound;   // at the part
  engine::AudioClipPtr repairFillSound;    // the bench working through a repair's fill
  engine::AudioClipPtr cashSound;          // a repair charged, a tank delivered

  void Awake() override;
  void Start() override;

  void GameSound(const engine::AudioClipPtr& _clip);
  void SprayGunSoundPlay(const engine::AudioClipPtr& _clip);
  void SprayGunSoundStop();
  void RustingMachineSound(const engine::AudioClipPtr& _clip);
  void RustingGunStop();
  // Footsteps of the player's body sound exactly while sound effects are on; the room tone
  // follows the switch too.
  void OnChangeMusicGamePlay();
  // A repair from the storage list has started: the bench's fill is heard.
  void OnRepairStarted();

 private:
  void SetAndPlay(engine::AudioSource* source, const engine::AudioClipPtr& clip);
  void FollowSoundSwitch();
  void PlayOnce(const engine::AudioClipPtr& clip);
  void PlayAtPart(const engine::AudioClipPtr& clip, TankPart& part);

  std::vector<Subscription> subscriptions_;
};

// Whether sound effects are on: the sound controller's switch, on when there is no controller
// (the switch's default).
bool SoundEffectsOn();

}  // namespace game
