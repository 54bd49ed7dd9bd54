#pragma once

#include <cstdint>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Object.h"
#include "engine/core/Subsystem.h"
#include "game/restoration/Event.h"
#include "game/restoration/TaskState.h"
#include "game/restoration/ToolHolder.h"

namespace game {

class Tank;
class TankPart;

// Why the player's cash changed.
enum class CashReason : std::int32_t { RepairCharged, OrderDelivered };

// What the restoration model announces. One per engine (engine.Get<RestorationEvents>()), so
// model and listeners find it whatever order the scene creates them in; listeners keep the
// Subscription they get and so unsubscribe when they go. The model never calls a view: the UI
// controller, the sounds and the tutorial subscribe here.
class RestorationEvents : public engine::Subsystem {
 public:
  using engine::Subsystem::Subsystem;

  // A part started to come off its tank: it is registered as off the tank, and its storage
  // entry is due.
  Event<TankPart&> partTakenOff;
  // A repaired part started to go back onto its tank.
  Event<TankPart&> partPutBack;
  // One task of a part's list completed (the part's task index has moved past it).
  Event<TankPart&, TaskState> taskFinished;
  // A part's last task completed.
  Event<TankPart&> partFinished;
  // Every part of the tank in the workshop is finished: it can be delivered.
  Event<Tank&> tankReady;
  // A storage repair finished and its price was charged.
  Event<TankPart&, std::int32_t> repairCharged;
  // The order's tank was delivered and its reward paid.
  Event<Tank&, std::int32_t> orderDelivered;
  // The player's cash changed by `delta` to `balance`.
  Event<std::int32_t, std::int32_t, CashReason> cashChanged;
  // The parts that are off their tanks were registered at the workshop start: the storage list
  // can be filled.
  Event<> storageRestored;
  // An interactable came under the view ray: its name and the interact button are due.
  Event<const std::string&> interactableHovered;
  // A one-line message for the player: a key of the language table.
  Event<const std::string&> messageToShow;
  // A one-shot sound for the player.
  Event<const engine::AudioClipPtr&> soundToPlay;

  // The player's tool holder, set by the player's controller when it runs (the last one wins);
  // a part reads its current tool through it.
  engine::Ref<ToolHolder> toolHolder;
};

}  // namespace game
