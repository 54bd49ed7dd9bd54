#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace game {

// The workshop's session controller. When the workshop scene starts it unpauses the game and runs
// the start sequence from the loading screen to a playable workshop; from then on it counts game
// time towards the next timed interstitial, with a short countdown before it. It also holds the
// references that workshop code shares (the camera, the player's body and the carried item).
class GameController : public engine::Behaviour {
 public:
  // Seconds of the countdown shown before a timed interstitial.
  static constexpr float kCountdownSeconds = 5.0f;
  static constexpr float kDefaultAdShowTime = 120.0f;

  // The scene's single session controller; a later copy destroys its own object.
  static engine::Ref<GameController> instance;

  // The player's camera; carried items are parented to it.
  engine::Ref<engine::GameObject> MainCamera;
  // The player's body, whose pose is saved with the player record.
  engine::Ref<engine::GameObject> player;
  // The tool or item the player carries now, empty when none.
  engine::Ref<engine::GameObject> currentPicketItem;
  // Seconds of game time between timed interstitials.
  float adShowTime = kDefaultAdShowTime;
  // Seconds of game time counted towards the next timed interstitial.
  float adTimer = 0;
  // Set when the session starts and never cleared; the countdown runs only while it is set.
  bool isGameStarted = false;

  void Awake() override;
  // The start of the session: unpaused, started, start routine running.
  void Start() override;
  void Update() override;

  // The multi-frame start sequence: footstep switch, panels hidden, saved tank progress copied
  // into the parts, the tank manager's initialisation, and one second into it the loading screen
  // taken down. Each step waits a frame so the scene settles in a fixed order.
  engine::Routine InitilizeGame();
  // One frame of the countdown towards the next timed interstitial.
  void CheckForAd();
  // Copies the player's world pose into the player record before that record is saved.
  void UpdatePlayerPosition();
  // For event bindings in the scene data.
  void UpdateCurrentPickedItem(engine::GameObject* _item);

 private:
  // Lets the player record fetch the pose through this controller before it is saved.
  void OfferPoseToPlayerData();
};

}  // namespace game
