#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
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
#include "game/restoration/Event.h"
#include "game/restoration/ToolType.h"

namespace platform::painting {
class ParticleToggleComponent;
}

namespace game {

class TankPart;

// The workshop's heads-up display and the owner of its panels: the instruction line, the name
// of what the player looks at, the interact button, the cash, the ad countdown, the pause panel,
// the press-and-hold paint and rust buttons, the order mail on the workshop computer, and the
// storage list of parts that are off their tank with their paid repair.
//
// Every delay here (the instruction's hide, the next mail) and the repair's fill bar run on
// game time, so pausing holds them.
class UIController : public engine::Behaviour {
 public:
  static constexpr double kInstructionSeconds = 2.0;
  static constexpr float kRepairSeconds = 2.0f;
  // The finished look a repaired part returns with (its material list's entry 3).
  static constexpr int kRepairedLook = 3;
  // Indices into actionButtons.
  static constexpr int kPaintButton = 0;
  static constexpr int kRustButton = 1;
  // The child of the held sanding tool that holds its sanding effect.
  static constexpr int kSandingEffectChild = 2;

  // The live controller of the workshop scene; a later copy destroys its own object.
  static engine::Ref<UIController> instance;

  // Its target is the sander's spray; replaced when the controller first runs by the first
  // particle toggle found among the scene's active objects.
  engine::Ref<platform::painting::ParticleToggleComponent> sandingToggleParticle;
  // Its target is the painting gun's spray.
  engine::Ref<platform::painting::ParticleToggleComponent> paintingToggleParticle;
  // Name of the object under the view ray; its parent object is the name plate.
  engine::Ref<engine::TextLabel> hoverItemNameText;
  // The instruction line; its parent object is the instruction plate. A LocalizeText on the
  // label shows each message (a key of the language table) in the current language.
  engine::Ref<engine::TextLabel> instructionsText;
  engine::Ref<engine::TextLabel> cashText;
  engine::Ref<engine::TextLabel> tutorialPanelText;
  // The interact button; its first child holds the icon image.
  engine::Ref<engine::GameObject> pickButton;
  // Interact button icons: 0 interacting, 1 an item held in hand.
  std::vector<std::shared_ptr<engine::Sprite>> interactButtons;
  // Press-and-hold tool buttons: 0 the paint button, 1 the rust-removal button.
  std::vector<engine::Ref<engine::Button>> actionButtons;
  engine::Ref<engine::GameObject> pausePanel;
  // The workshop computer's screen, its mailbox and the opened mail.
  engine::Ref<engine::GameObject> pcOpenPanel;
  engine::Ref<engine::GameObject> mailBoxPanel;
  engine::Ref<engine::GameObject> openMailPanel;
  // The storage list of removed parts.
  engine::Ref<engine::GameObject> storagePanel;
  engine::Ref<engine::GameObject> tankPartPanel;
  // Only hidden at start.
  engine::Ref<engine::GameObject> instructioPanel;
  // Visible once the tutorial is finished.
  engine::Ref<engine::GameObject> InstrutionPopup;
  // The click of every button of this controller.
  engine::AudioClipPtr uiButtonSound;
  // Loops for the paint and the rust-removal buttons.
  engine::AudioClipPtr sprayPaintSound;
  engine::AudioClipPtr rustingMachine;
  // True exactly while the button is held.
  bool paintButtonPressed = false;
  bool rustButtonPressed = false;
  // Scrolling content of the storage list; its first child is the grid object of the entries.
  engine::Ref<engine::RectTransform> content;
  engine::Ref<engine::GridLayoutGroup> gridLayoutGroup;
  // Builds one storage entry; layout in PartEntryTemplate.h.
  std::function<engine::GameObject*(engine::Engine&)> partUI;
  // Mail entries are cloned under this object's transform.
  engine::Ref<engine::GameObject> mailPrefabParent;
  static constexpr float kDefaultSpawnDelay = 15;
  // Seconds of game time before a mail shows, from the start and after each delivery.
  float initialSpawnDelay = kDefaultSpawnDelay;
  // Tank index of the previous random order; not kept between visits.
  int lastNumber = 0;
  engine::Ref<engine::TextLabel> adTimerText;
  // The last countdown value given to UpdateAdsTimer.
  int val = 0;

  void Awake() override;
  void Start() override;
  void Update() override;
  const engine::InvokeTable& invokeTable() const override;

  // --- the heads-up display ---
  // Shows `_name` (already in the current language, in reading order) on the name plate,
  // through the plate's right-to-left fixer when it has one. Called every frame while something
  // is hovered: an unchanged text in an unchanged language is not written (nor shaped) again.
  void DisplayHoverObjectName(const std::string& _name, bool _enableParent);
  // The name plate's text for the hovered interactable `name`, in the current language: the
  // name's text in the language table, and beside it, while the hovered part has sanding or
  // painting to do (the task of the tool in hand, or its current one), the share of it left,
  // "<name> - 34 %" in English (rounded up, so it reads 0 % only when nothing is left), or
  // "<name> - done" once that task is finished. The share counts only what a player can reach:
  // the part's hidden surface is measured the first time its figure shows.
  std::string HoverPlateText(const std::string& name);
  // The figure beside the name as a key of the language table: "34 %" (its row "{0} %" gives
  // each language's form of a share) or "done".
  static std::string SurfaceFigure(float left);
  // The name plate's text as last given, in reading order (before any right-to-left shaping);
  // "" while nothing is hovered.
  const std::string& hoverPlateText() const { return plateGiven_; }
  void OnChangeInteraction(int _index, bool _enable);
  // Shows one instruction line (a key of the language table) and hides it 2 s of game time
  // after its latest display: a message shown again and again (once per spray hit) stays up
  // while it keeps coming, and a message that follows another gets its own 2 s.
  void DisplayInstructions(const std::string& _instruction);
  void TurnOffInstruction();
  void UpdateCashText();
  // "Ad In: " and the value when it is above 0, else nothing.
  void UpdateAdsTimer(int _val);
  // Hides the workshop panels, the name plate and the instruction line; the tank-parts panel
  // and the instruction pop-up stay as they are.
  void DisableAllPanelsInStart();
  // Hides both tool buttons; a button held at that moment is released (a hidden control
  // forgets its press without a pointer-up).
  void TurnOffActionButtons();
  void UpdateTutorialPanel(const std::string& _text);
  // Shows the press-and-hold button of the carried tool (paint for the painting gun, rust for the
  // sander) and hides the other; any other tool leaves them as they are.
  void ShowToolButtons(ToolType tool);

  // --- button handlers ---
  void OnInteractBtnPressed();
  void OnPressSetting();
  void OnPressPause();
  // Restores game time and requests an interstitial.
  void OnPressResume();
  // Back to the main menu, saving the progress of the tank in the workshop first.
  void OnPressHome();
  void OnPressSaveBtn();
  void OnPressDisasmbling();
  void OnOressAssembly();
  void OnPressSeeWhatLeft();
  // Press-and-hold: the spray and its sound run while the button is held.
  void OnPointerDownPaint();
  void OnPointerUpPaint();
  void OnPointerDownRust();
  void OnPointerUpRust();
  void OffAnimator();

  // --- mail and orders ---
  // Shows the mail of a new order (or of the tank already in the workshop) under
  // mailPrefabParent. Layout of a mail entry in MailEntryTemplate.h.
  void InstantiateMailUIPrefab();
  // A random tank index different from the previous one (the only tank when there is one).
  int GenerateRandomNumber();
  // Delivers the tank when every part is finished; the next mail follows initialSpawnDelay
  // seconds later.
  void OnDeliverButtonClicked();
  void OnPressPC();
  void OnPressClosePcPanel();
  void OnPressMailBoxIcon();
  void OnPressCloseMailBoxPanel();
  void OnPressOpenInMailBoxPanel();
  // The opened-mail panel's buttons: "CloseButton", "DeclineButton", "AcceptButton".
  void OpenMailBoxButtonRef(const std::string& _str);
  // The mail entry on display and its tank index (-1 without one), for scripts and tests.
  engine::GameObject* currentMail() const { return currentUIInstance.get(); }
  int currentMailTank() const { return currentUIInstance ? currentMailTank_ : -1; }

  // --- storage list ---
  // One storage entry per part in the tank manager's registry, in its order.
  void AddTankPartUI();
  // Adds a storage entry (name, picture, price, repair button) for a part.
  void DisplayTankPart(TankPart& _part);
  // The repair of a part: a fill bar over `duration` seconds of game time, then the entry goes,
  // the part returns to its tank with its finished look, marked repaired, and its price is
  // charged.
  engine::Routine FillImageOverTime(float duration, engine::Ref<engine::Image> fillImage,
                                    engine::Ref<TankPart> _part,
                                    engine::Ref<engine::GameObject> newTankPartUI);
  // Sizes the storage list's content to its rows of entries.
  void AdjustContentHeight();
  // Whether the storage entry's repair is running.
  bool IsUnderRepair(const engine::GameObject& entry) const;
  void OnPressStoragePanel();
  void OnPressCloseStroagePanel();
  // Opens the storage panel (the same panel as the storage button).
  void OnPressTankPartsPanel();
  void OnPressCloseTankPartsPanel();

 private:
  // A repair pressed and not yet finished: its price is promised and not yet charged.
  struct PendingRepair {
    std::shared_ptr<engine::ObjectToken> entry;
    engine::Ref<TankPart> part;
    std::int32_t price = 0;
  };

  // Subscribes to what the restoration model and the player announce (messages, hovered names,
  // parts taken off, cash, the restored storage list, the interact and tool buttons, the
  // computer).
  void ListenToTheModel();
  // The timed call "TurnOffInstruction": hides the line once 2 s have passed since its latest
  // display, or waits the rest.
  void InstructionTimeUp();
  void PlayClick() const;
  void OnPressRepair(engine::Ref<TankPart> part, engine::Ref<engine::GameObject> entry);
  void OnAcceptOrder(const engine::Ref<engine::Button>& acceptButton, int num);
  // The cash not yet promised to running repairs.
  std::int64_t UncommittedCash() const;
  void SaveActiveTank();
  void ReleaseHeldButtons();

  // The mail entry on display.
  engine::Ref<engine::GameObject> currentUIInstance;
  int currentMailTank_ = -1;
  std::vector<PendingRepair> pendingRepairs_;
  // The tool whose sanding effect the rust button switched on, so the release switches that
  // one off even when the tool has left the hand meanwhile.
  engine::Ref<engine::GameObject> rustingTool_;
  // Game time at which the instruction line goes, and whether a timed call to hide it is
  // waiting (one at a time, however often the line is shown).
  double instructionHideAt_ = 0;
  bool instructionHidePending_ = false;
  // What the name plate was last given and what that wrote into its label, in which language.
  std::string plateGiven_;
  std::string plateWritten_;
  std::string plateLanguage_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace game
