/*
 * Plays the workshop's sounds, asking SoundEffectsOn before each one starts. Awake ties part and
 * payment events to one-shot clips; the tools' sounds instead put a clip on the tool's own source,
 * which can then be stopped without cutting the general source. The room tone is brought into line
 * by FollowSoundSwitch, once from Start and again after each switch press.
 */
#include "game/shell/GamePlaySound.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "game/restoration/RestorationEvents.h"
#include "game/restoration/TankPart.h"
#include "game/shell/SessionEvents.h"
#include "game/shell/SoundController.h"

namespace game {

engine::Ref<GamePlaySound> GamePlaySound::instance;

bool SoundEffectsOn() {
  SoundController* sound = SoundController::instance.get();
  return !sound || sound->isSoundOn;
}

void GamePlaySound::Awake() {
  instance = this;
  auto& events = engine().Get<RestorationEvents>();
  subscriptions_.push_back(events.partTakenOff.Subscribe(
      [this](TankPart& part) { PlayAtPart(partTakenOffSound, part); }));
  subscriptions_.push_back(
      events.partPutBack.Subscribe([this](TankPart& part) { PlayAtPart(partPutBackSound, part); }));
  subscriptions_.push_back(
      events.repairCharged.Subscribe([this](TankPart&, std::int32_t) { PlayOnce(cashSound); }));
  subscriptions_.push_back(
      events.orderDelivered.Subscribe([this](Tank&, std::int32_t) { PlayOnce(cashSound); }));
}

void GamePlaySound::OnRepairStarted() {
  PlayOnce(repairFillSound);
}

void GamePlaySound::PlayOnce(const engine::AudioClipPtr& clip) {
  if (clip && gameSound && SoundEffectsOn()) gameSound->PlayOneShot(clip);
}

void GamePlaySound::PlayAtPart(const engine::AudioClipPtr& clip, TankPart& part) {
  // The clip plays at a point in the world and needs no source from this class, so gameSound is
  // not tested as it is in PlayOnce.
  if (!clip || !SoundEffectsOn()) return;
  engine().Get<engine::AudioSystem>().PlayClipAtPoint(clip, part.transform().position());
}

void GamePlaySound::Start() {
  FollowSoundSwitch();
}

void GamePlaySound::FollowSoundSwitch() {
  engine::AudioSource* room = roomTone.get();
  if (!room) return;
  // The isPlaying test matters because this also runs after a music press: without it a sounding
  // loop would be started again.
  if (SoundEffectsOn() && !room->isPlaying()) {
    room->Play();
  } else if (!SoundEffectsOn()) {
    room->Stop();
  }
}

void GamePlaySound::SetAndPlay(engine::AudioSource* source, const engine::AudioClipPtr& clip) {
  if (!source) return;
  source->clip = clip;
  if (SoundEffectsOn()) source->Play();
}

void GamePlaySound::GameSound(const engine::AudioClipPtr& _clip) {
  SetAndPlay(gameSound.get(), _clip);
}

void GamePlaySound::SprayGunSoundPlay(const engine::AudioClipPtr& _clip) {
  SetAndPlay(sprayGun.get(), _clip);
}

void GamePlaySound::SprayGunSoundStop() {
  if (!sprayGun) return;
  // Taken before Stop, since the valve is to click only if a spray was really sounding; a release
  // after a silent press gives no click.
  const bool wasPlaying = sprayGun->isPlaying();
  sprayGun->Stop();
  // The valve's click is a one-shot of the general source, so the gun's own source is stopped.
  if (wasPlaying && sprayValveClose && gameSound && SoundEffectsOn())
    gameSound->PlayOneShot(sprayValveClose);
}

void GamePlaySound::RustingMachineSound(const engine::AudioClipPtr& _clip) {
  SetAndPlay(rustingMachine.get(), _clip);
}

void GamePlaySound::RustingGunStop() {
  if (rustingMachine) rustingMachine->Stop();
}

void GamePlaySound::OnChangeMusicGamePlay() {
  FollowSoundSwitch();
  // A zero from Emit is taken to mean that no listener got the switch.
  if (engine().Get<SessionEvents>().footstepSoundSwitched.Emit(SoundEffectsOn()) == 0)
    engine().log().Warning("GamePlaySound: no first-person controller to pass the sound switch to");
}

}  // namespace game
