#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {
class AudioClip;
}

class TankPart;

// The workshop's heads-up display and the owner of its panels: the instruction line, the name
// of what the player looks at, the interact button, the cash, and the storage list of parts
// that are off their tank with their paid repair.
class UIController : public engine::Behaviour {
 public:
  // The live controller of the workshop scene; a later copy destroys its own object.
  static engine::Ref<UIController> instance;

  // Name of the object under the view ray; its parent object is the name plate.
  engine::Ref<engine::TextLabel> hoverItemNameText;
  // The instruction line; its parent object is the instruction plate.
  engine::Ref<engine::TextLabel> instructionsText;
  engine::Ref<engine::TextLabel> cashText;
  engine::Ref<engine::TextLabel> tutorialPanelText;
  // The interact button; its first child holds the icon image.
  engine::Ref<engine::GameObject> pickButton;
  // Interact button icons: 0 interacting, 1 an item held in hand.
  std::vector<std::shared_ptr<engine::Sprite>> interactButtons;
  // Press-and-hold tool buttons: 0 the paint button, 1 the rust-removal button.
  std::vector<engine::Ref<engine::Button>> actionButtons;
  // Visible once the tutorial is finished.
  engine::Ref<engine::GameObject> InstrutionPopup;
  std::shared_ptr<engine::AudioClip> uiButtonSound;
  // Scrolling content of the storage list; its first child is the grid object of the entries.
  engine::Ref<engine::RectTransform> content;
  engine::Ref<engine::GridLayoutGroup> gridLayoutGroup;
  // Builds one storage entry: child 0 / child 0 the name label, child 1 the picture, child 2 the
  // repair button with the fill image (child 0) and the price label (child 1).
  std::function<engine::GameObject*(engine::Engine&)> partUI;
  // Workshop panels hidden at the start of the session.
  engine::Ref<engine::GameObject> pausePanel;
  engine::Ref<engine::GameObject> pcOpenPanel;
  engine::Ref<engine::GameObject> mailBoxPanel;
  engine::Ref<engine::GameObject> openMailPanel;
  engine::Ref<engine::GameObject> storagePanel;
  engine::Ref<engine::GameObject> instructioPanel;
  // Countdown to the next timed interstitial.
  engine::Ref<engine::TextLabel> adTimerText;
  // The last countdown value written by UpdateAdsTimer.
  int val = 0;

  void Awake() override;
  const engine::InvokeTable& invokeTable() const override;

  void DisplayHoverObjectName(const std::string& _name, bool _enableParent);
  void OnChangeInteraction(int _index, bool _enable);
  // Shows one instruction line (a key of the language table) for 2 seconds.
  void DisplayInstructions(const std::string& _instruction);
  void TurnOffInstruction();
  void UpdateCashText();
  // "Ad In: " and the seconds left while at least 1 is left, an empty label otherwise.
  void UpdateAdsTimer(int _val);
  // Hides every panel the session starts without, the name plate and the instruction line.
  void DisableAllPanelsInStart();
  // Hides every press-and-hold tool button.
  void TurnOffActionButtons();
  // Opens the computer panel.
  void OnPressPC();

  // One storage entry per part in the tank manager's registry, in its order.
  void AddTankPartUI();
  // Adds a storage entry (name, picture, price, repair button) for a part.
  void DisplayTankPart(TankPart& _part);
  // The repair of a part: a fill bar over `duration` seconds of game time, then the part
  // returns to its tank with its finished look and its price is charged.
  engine::Routine FillImageOverTime(float duration, engine::Ref<engine::Image> fillImage,
                                    engine::Ref<TankPart> _part,
                                    engine::Ref<engine::GameObject> newTankPartUI);
  // Sizes the storage list's content to its rows of entries.
  void AdjustContentHeight();

 private:
  void PlayClick() const;
  void OnPressRepair(engine::Ref<TankPart> part, engine::Ref<engine::GameObject> entry);
};
