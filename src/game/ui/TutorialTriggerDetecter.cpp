/*
 * Reports the player's entry into a trigger zone to the tutorial, and does nothing when no
 * tutorial sequencer is live.
 */
#include "game/ui/TutorialTriggerDetecter.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/ui/TutorialManager.h"

namespace game {

void TutorialTriggerDetecter::OnTriggerEnter(engine::Collider& other) {
  if (!other.gameObject().CompareTag("Player")) return;
  if (auto* tutorial = TutorialManager::instance.get()) tutorial->OnCompleteTutorialTask(kStep);
}

}  // namespace game
