/*
 * Connects the workshop's screens to the game: events from restoration, player and session become
 * text, buttons and panels, and button handlers pass presses on to the tank manager, player
 * controller, sounds and tutorial. Two flows run over time. A mail is built after a delay,
 * accepted, delivered and followed by the next; a storage repair reserves its price, fills a bar
 * and then completes the part. The held spray buttons are two flags that Update copies to the
 * particle toggles. Managers are looked up through their static instance when needed and may be
 * absent.
 */
#include "game/ui/UIController.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "game/ads/AdsMediationManager.h"
#include "game/localization/LocalizationManager.h"
#include "game/localization/LocalizeText.h"
#include "game/localization/LocalizedLabel.h"
#include "game/persistence/PlayerDataManager.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerEvents.h"
#include "game/player/PlayerInteraction.h"
#include "game/restoration/RestorationEvents.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankManager.h"
#include "game/restoration/TankPart.h"
#include "game/shell/GameController.h"
#include "game/shell/GameManager.h"
#include "game/shell/GamePlaySound.h"
#include "game/shell/SessionEvents.h"
#include "game/shell/SoundController.h"
#include "game/ui/MailEntryTemplate.h"
#include "game/ui/PartEntryTemplate.h"
#include "game/ui/TutorialManager.h"
#include "platform/painting/ParticleToggleComponent.h"

namespace game {

engine::Ref<UIController> UIController::instance;

namespace {

// Tutorial steps reported from the heads-up display and the mail.
// Game times closer than this are the same moment (the clock sums frame durations).
constexpr double kTimeEpsilon = 1e-9;
// Positions in TutorialManager's step list; a press reported under another number would be ignored
// or complete the wrong step.
constexpr int kTutorialStepAccept = 1;
constexpr int kTutorialStepClosePc = 2;
constexpr int kTutorialStepDisassemblyMode = 3;
constexpr int kTutorialStepTankParts = 5;
// The order whose acceptance shows the footprints to the tools.
constexpr int kFootprintsTank = 2;

// Null for a missing parent or an index outside the children, so lookups can be nested without a
// check at each level.
engine::GameObject* ChildAt(engine::GameObject* parent, int index) {
  if (!parent || index < 0 || index >= parent->transform().childCount()) return nullptr;
  return &parent->transform().GetChild(index)->gameObject();
}

// Passes a null object through as null, which lets it wrap ChildAt directly.
template <class T>
T* ComponentAt(engine::GameObject* object) {
  return object ? object->GetComponent<T>() : nullptr;
}

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}

// Switches the label's parent, the plate behind the text, so that the background goes with the
// words; a label without a parent is left alone.
void SetParentActive(const engine::Ref<engine::TextLabel>& label, bool active) {
  if (!label) return;
  if (engine::Transform* plate = label->transform().parent()) plate->gameObject().SetActive(active);
}

void CompleteTutorialStep(int step) {
  if (auto* tutorial = TutorialManager::instance.get()) tutorial->OnCompleteTutorialTask(step);
}

void RequestInterstitial() {
  if (auto* ads = AdsMediation::AdsMediationManager::instance.get()) ads->ShowInterstitial();
}

}  // namespace

// --- lifecycle ---

void UIController::Awake() {
  // A duplicate leaves before subscribing, otherwise events would be handled twice until it is
  // gone.
  if (instance && instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
  ListenToTheModel();
}

// Called from Awake, after the duplicate check. The callbacks capture this controller, and their
// subscriptions are kept in a member. The hover event sets both the name plate and interact icon
// 0.
void UIController::ListenToTheModel() {
  auto& events = engine().Get<RestorationEvents>();
  subscriptions_.push_back(events.messageToShow.Subscribe(
      [this](const std::string& message) { DisplayInstructions(message); }));
  subscriptions_.push_back(events.interactableHovered.Subscribe([this](const std::string& name) {
    DisplayHoverObjectName(HoverPlateText(name), true);
    OnChangeInteraction(0, true);
  }));
  subscriptions_.push_back(
      events.partTakenOff.Subscribe([this](TankPart& part) { DisplayTankPart(part); }));
  // The amounts in the event are not used. The text is taken from the player record, which
  // therefore has to hold the new cash when the event is raised.
  subscriptions_.push_back(events.cashChanged.Subscribe(
      [this](std::int32_t, std::int32_t, CashReason) { UpdateCashText(); }));
  subscriptions_.push_back(events.storageRestored.Subscribe([this] { AddTankPartUI(); }));

  auto& player = engine().Get<PlayerEvents>();
  subscriptions_.push_back(
      player.hoverCleared.Subscribe([this] { DisplayHoverObjectName("", false); }));
  subscriptions_.push_back(player.interactButtonChanged.Subscribe(
      [this](int icon, bool shown) { OnChangeInteraction(icon, shown); }));
  subscriptions_.push_back(
      player.toolButtonsShown.Subscribe([this](ToolType tool) { ShowToolButtons(tool); }));
  subscriptions_.push_back(player.toolButtonsHidden.Subscribe([this] { TurnOffActionButtons(); }));
  subscriptions_.push_back(player.computerOpened.Subscribe([this] { OnPressPC(); }));

  auto& session = engine().Get<SessionEvents>();
  subscriptions_.push_back(
      session.workshopPanelsHidden.Subscribe([this] { DisableAllPanelsInStart(); }));
  subscriptions_.push_back(
      session.adCountdown.Subscribe([this](int left) { UpdateAdsTimer(left); }));
}

// The painting gun and the sanding tool each show their own button and hide the other's. For
// another tool both buttons stay as they are; TurnOffActionButtons is what hides them.
void UIController::ShowToolButtons(ToolType tool) {
  const auto show = [this](int index, bool active) {
    if (index < static_cast<int>(actionButtons.size()) && actionButtons[index])
      actionButtons[index]->gameObject().SetActive(active);
  };
  if (tool == ToolType::PaintingGun) {
    show(kPaintButton, true);
    show(kRustButton, false);
  } else if (tool == ToolType::SandingTool) {
    show(kRustButton, true);
    show(kPaintButton, false);
  }
}

void UIController::Start() {
  // A second controller runs once before its destruction takes effect; it must not act.
  if (instance.get() != this) return;
  TurnOffActionButtons();
  sandingToggleParticle = engine().FindObjectOfType<platform::painting::ParticleToggleComponent>();
  if (!sandingToggleParticle)
    engine().log().Warning("No particle toggle in the scene: the rust button sprays nothing");
  AdjustContentHeight();
  UpdateCashText();
  if (auto* tutorial = TutorialManager::instance.get()) tutorial->InstructionPopActive();
  // NaN, an infinity or a negative delay is replaced before it reaches Invoke. The corrected value
  // stays in the field, because OnDeliverButtonClicked uses it for the next mail too.
  if (!std::isfinite(initialSpawnDelay) || initialSpawnDelay < 0) {
    engine().log().Warning("initialSpawnDelay " + std::to_string(initialSpawnDelay) +
                           " is not a usable number of seconds; using " +
                           std::to_string(kDefaultSpawnDelay));
    initialSpawnDelay = kDefaultSpawnDelay;
  }
  Invoke("InstantiateMailUIPrefab", initialSpawnDelay);
}

void UIController::Update() {
  if (instance.get() != this) return;
  // Before the toggles, so that a button hidden since the last frame stops its spray in this one.
  ReleaseHeldButtons();
  if (sandingToggleParticle) sandingToggleParticle->Set(rustButtonPressed);
  if (paintingToggleParticle) paintingToggleParticle->Set(paintButtonPressed);
}

const engine::InvokeTable& UIController::invokeTable() const {
  // Invoke is given these names, so one used there must be listed here. "TurnOffInstruction" leads
  // to InstructionTimeUp, which checks the deadline, and not to the method of the same name.
  static const auto table = engine::InvokeTable::Of<UIController>(
      {{"TurnOffInstruction", &UIController::InstructionTimeUp},
       {"InstantiateMailUIPrefab", &UIController::InstantiateMailUIPrefab}});
  return table;
}

// --- the heads-up display ---

void UIController::DisplayHoverObjectName(const std::string& _name, bool _enableParent) {
  if (!hoverItemNameText) return;
  SetParentActive(hoverItemNameText, _enableParent);
  const LocalizationManager* localization = LocalizationManager::instance.get();
  const std::string& language = localization ? localization->GetSelectedLanguage() : std::string();
  // Skips the rewrite when name, language and the label's present text all match the last write.
  // The text is compared with plateWritten_, as Write may leave something other than the raw name
  // in the label; a text changed elsewhere is thus written again.
  if (_name == plateGiven_ && language == plateLanguage_ &&
      hoverItemNameText->text == plateWritten_)
    return;
  localized_label::Write(*hoverItemNameText, _name);
  plateGiven_ = _name;
  plateWritten_ = hoverItemNameText->text;
  plateLanguage_ = language;
}

// Builds the plate's text. An object that is not the part in view gets its name alone; for a part
// with a figure for the current tool the figure is appended, as in " - 42 %".
std::string UIController::HoverPlateText(const std::string& name) {
  LocalizationManager* localization = LocalizationManager::instance.get();
  const auto localized = [localization](const std::string& key) {
    std::string text = localization ? localization->LocalizeText(key) : std::string();
    return text.empty() ? key : text;
  };
  const std::string shownName = localization ? localization->LocalizeName(name) : name;
  const PlayerInteraction* view = PlayerInteraction::instance.get();
  auto* part = view ? dynamic_cast<TankPart*>(view->currentInteractingObj.get()) : nullptr;
  // The hover event carries a name and not the part, so the figure is added just when the part in
  // view bears that name.
  if (!part || part->partProperties.partName != name) return shownName;
  const ToolHolder* holder = engine().Get<RestorationEvents>().toolHolder.get();
  const ToolType tool = holder ? holder->CurrentTool() : ToolType::None;
  std::optional<float> left = part->SurfaceWorkLeft(tool);
  if (!left) return name;
  if (*left > 0) {
    // The figure counts only what a player can reach, from the first time it shows.
    part->MeasureSurfaceReach();
    // Asked again because the measurement can change the share that is left.
    left = part->SurfaceWorkLeft(tool);
  }
  return shownName + " - " + localized(SurfaceFigure(left.value_or(0.0f)));
}

// Rounds up so that a small remainder still shows: 0.004 gives 0.4, less 0.001, and reads 1 %.
// Nothing left, or NaN, reads "done", which the caller looks up in the language table.
std::string UIController::SurfaceFigure(float left) {
  if (!(left > 0)) return "done";
  // The 0.001 taken off absorbs float error: 0.07 stored as a float lies slightly above 0.07 and
  // would otherwise round up to 8 %. A remainder below 0.00001 comes out as 0 %.
  const double percent = std::ceil(static_cast<double>(left) * 100.0 - 1e-3);
  return std::to_string(static_cast<int>(std::clamp(percent, 0.0, 100.0))) + " %";
}

void UIController::OnChangeInteraction(int _index, bool _enable) {
  if (!pickButton) return;
  // Switched before the index is checked, so a bad index still shows or hides the button and just
  // leaves its picture unchanged.
  pickButton->SetActive(_enable);
  if (_index < 0 || _index >= static_cast<int>(interactButtons.size())) {
    engine().log().Warning("OnChangeInteraction: no interact icon " + std::to_string(_index));
    return;
  }
  if (auto* icon = ComponentAt<engine::Image>(ChildAt(pickButton.get(), 0)))
    icon->sprite = interactButtons[_index];
}

void UIController::DisplayInstructions(const std::string& _instruction) {
  if (instructionsText) {
    SetParentActive(instructionsText, true);
    // The message is a key of the language table; a label without a localizer shows it as is.
    if (auto* localize = instructionsText->GetComponent<LocalizeText>()) {
      localize->UpdateText(_instruction);
    } else {
      instructionsText->text = _instruction;
    }
  }
  // A new message moves the deadline, while a single hide call stays pending. With 2 s, a message
  // at 10 sets 12; another at 11 moves it to 13, and the call made at 12 waits 1 s more.
  instructionHideAt_ = engine().time().time + kInstructionSeconds;
  if (instructionHidePending_) return;
  instructionHidePending_ = true;
  Invoke("TurnOffInstruction", kInstructionSeconds);
}

void UIController::InstructionTimeUp() {
  const double left = instructionHideAt_ - engine().time().time;
  // Shown again since this call was scheduled: the line stays for the rest of its 2 s.
  if (left > kTimeEpsilon) {
    Invoke("TurnOffInstruction", left);
    return;
  }
  // Cleared so that the next message schedules a call of its own again.
  instructionHidePending_ = false;
  TurnOffInstruction();
}

void UIController::TurnOffInstruction() {
  if (!instructionsText) return;
  SetParentActive(instructionsText, false);
  instructionsText->text.clear();
}

void UIController::UpdateCashText() {
  PlayerDataManager* data = PlayerDataManager::instance.get();
  if (!cashText || !data) return;
  // Through the label's fixer and language refresh: Eastern Arabic digits in an Arabic-style
  // language, as in the reward and the name plate's figure.
  localized_label::Show(cashText.get(), std::to_string(data->playerData.playerCash));
}

void UIController::UpdateAdsTimer(int _val) {
  val = _val;
  if (!adTimerText) return;
  // At 0 or below the label is emptied: 3 gives "Ad In: 3" before localization, 0 gives nothing.
  localized_label::Show(adTimerText.get(),
                        _val > 0 ? "Ad In: " + std::to_string(_val) : std::string());
}

void UIController::DisableAllPanelsInStart() {
  SetActive(pausePanel, false);
  SetActive(pcOpenPanel, false);
  SetActive(mailBoxPanel, false);
  SetActive(openMailPanel, false);
  SetActive(storagePanel, false);
  DisplayHoverObjectName("", false);
  SetActive(instructioPanel, false);
  SetParentActive(instructionsText, false);
}

void UIController::TurnOffActionButtons() {
  for (const engine::Ref<engine::Button>& button : actionButtons) {
    if (button) button->gameObject().SetActive(false);
  }
  // Has to follow the hiding, since a hold is ended here just for a button found hidden.
  ReleaseHeldButtons();
}

void UIController::UpdateTutorialPanel(const std::string& _text) {
  localized_label::Show(tutorialPanelText.get(), _text);
}

// A hidden button forgets its press without a pointer-up; whatever hid it, the hold ends here.
void UIController::ReleaseHeldButtons() {
  // True for a button that exists and is inactive, whether by itself or through a parent. A
  // missing button does not count as hidden, so a hold without one lasts until the pointer-up.
  auto hidden = [this](int index) {
    if (index >= static_cast<int>(actionButtons.size())) return false;
    const engine::Button* button = actionButtons[index].get();
    return button && !button->gameObject().activeInHierarchy();
  };
  // The ordinary pointer-up handlers are called, so sound, animation and effect end the same way
  // as on a real release.
  if (paintButtonPressed && hidden(kPaintButton)) OnPointerUpPaint();
  if (rustButtonPressed && hidden(kRustButton)) OnPointerUpRust();
}

// --- button handlers ---

void UIController::OnInteractBtnPressed() {
  if (auto* interaction = PlayerInteraction::instance.get()) {
    interaction->OnInteract();
  } else {
    engine().log().Error("OnInteractBtnPressed: no view-ray driver to interact through");
  }
  PlayClick();
}

void UIController::OnPressSetting() {
  if (auto* game = GameManager::instance.get()) {
    game->OnPressSettings();
  } else {
    engine().log().Error("OnPressSetting: no game manager to open the settings panel");
  }
  engine().log().Info("Setting Panel Click...");
}

void UIController::OnPressPause() {
  PlayClick();
  SetActive(pausePanel, true);
  // Stops scaled game time while the menu is up; OnPressResume sets it to 1 again.
  engine().time().timeScale = 0;
  GameManager::CallFireBase("OnPausePrs", "Setting", 0);
}

void UIController::OnPressResume() {
  PlayClick();
  SetActive(pausePanel, false);
  engine().time().timeScale = 1;
  RequestInterstitial();
  GameManager::CallFireBase("OnResumePrs", "Setting", 0);
}

void UIController::OnPressHome() {
  PlayClick();
  // The load happens at the start of the next frame, after this save.
  engine().LoadScene(0);
  SaveActiveTank();
  // The menu may be closed without a background notice: the record is saved here too.
  if (auto* data = PlayerDataManager::instance.get()) data->SavePlayerData();
  GameManager::CallFireBase("OnHomePrs", "EndPanel", 0);
}

void UIController::OnPressSaveBtn() {
  PlayClick();
  SaveActiveTank();
  GameManager::CallFireBase("OnSavePrs", "EndPanel", 0);
}

void UIController::SaveActiveTank() {
  TankManager* manager = TankManager::instance.get();
  // currentActiveTank outlives the tank's stay in the workshop (a delivered tank is still it);
  // only a tank standing in the workshop has progress worth writing.
  if (!manager || !manager->tankIsSpawned || !manager->currentActiveTank) {
    engine().log().Info("No tank in the workshop; no progress saved");
    return;
  }
  manager->currentActiveTank->SaveData();
}

void UIController::OnPressDisasmbling() {
  DisplayInstructions("Disassembly Mode Active");
  // Reported on the press itself, so the step also counts when no player controller is found
  // below.
  CompleteTutorialStep(kTutorialStepDisassemblyMode);
  PlayClick();
  if (auto* player = PlayerController::instance.get()) {
    player->DisasmblingTool();
  } else {
    engine().log().Error("OnPressDisasmbling: no player controller");
  }
}

void UIController::OnOressAssembly() {
  DisplayInstructions("Assembly Mode Active");
  PlayClick();
  if (auto* player = PlayerController::instance.get()) {
    player->AssemblyTool();
  } else {
    engine().log().Error("OnOressAssembly: no player controller");
  }
}

void UIController::OnPressSeeWhatLeft() {
  PlayClick();
  if (auto* manager = TankManager::instance.get()) {
    manager->checkAfterEveryPart();
  } else {
    engine().log().Error("OnPressSeeWhatLeft: no tank manager");
  }
}

void UIController::OnPointerDownPaint() {
  // Update passes this flag on to the particles; the handler itself adds just the sound.
  paintButtonPressed = true;
  if (auto* sound = GamePlaySound::instance.get()) sound->SprayGunSoundPlay(sprayPaintSound);
}

void UIController::OnPointerUpPaint() {
  paintButtonPressed = false;
  if (auto* sound = GamePlaySound::instance.get()) sound->SprayGunSoundStop();
}

// Starts the hold: flag, tool animation, sanding effect and machine sound. The flag and the sound
// do not depend on a tool being in hand; the animation and the effect do.
void UIController::OnPointerDownRust() {
  rustButtonPressed = true;
  GameController* game = GameController::instance.get();
  engine::GameObject* held = game ? game->currentPicketItem.get() : nullptr;
  if (!held) {
    engine().log().Warning("Rust button pressed with no tool in hand");
  } else {
    // Remembered so that the release winds down this tool, even if the hand holds another or none
    // by then.
    rustingTool_ = held;
    if (auto* animator = held->GetComponent<engine::Animator>()) {
      animator->setEnabled(true);
      animator->Play("Forward");
    }
    if (engine::GameObject* effect = ChildAt(held, kSandingEffectChild)) effect->SetActive(true);
  }
  if (auto* sound = GamePlaySound::instance.get()) sound->RustingMachineSound(rustingMachine);
}

void UIController::OnPointerUpRust() {
  rustButtonPressed = false;
  engine::GameObject* tool = rustingTool_.get();
  // The remembered tool is missing when the press began empty-handed or the tool has since been
  // destroyed; the one held now is used instead.
  if (!tool) {
    GameController* game = GameController::instance.get();
    tool = game ? game->currentPicketItem.get() : nullptr;
  }
  // Forgotten at each release, so that a later one does not act on an old tool.
  rustingTool_.reset();
  if (tool) {
    if (auto* animator = tool->GetComponent<engine::Animator>()) animator->Play("Backward");
    if (engine::GameObject* effect = ChildAt(tool, kSandingEffectChild)) effect->SetActive(false);
  }
  if (auto* sound = GamePlaySound::instance.get()) sound->RustingGunStop();
}

void UIController::OffAnimator() {
  GameController* game = GameController::instance.get();
  engine::GameObject* held = game ? game->currentPicketItem.get() : nullptr;
  if (!held) return;
  if (auto* animator = held->GetComponent<engine::Animator>()) animator->setEnabled(false);
}

// --- mail and orders ---

void UIController::InstantiateMailUIPrefab() {
  // Finds the tank to order, builds its mail, fills in the texts by child index and wires the two
  // buttons. A failed check leaves before anything is placed in the mailbox, and no new attempt is
  // scheduled from here.
  TankManager* manager = TankManager::instance.get();
  if (!manager) {
    engine().log().Error("InstantiateMailUIPrefab: no tank manager; no mail");
    return;
  }
  // While the tutorial is unfinished the order is always tank 0. Afterwards a new tank is drawn,
  // unless one stands in the workshop; then randomGenerateNumber is kept as it is.
  if (engine().settings().GetInt("Tutorial", 0) == 0) {
    manager->randomGenerateNumber = 0;
  } else if (!manager->tankIsSpawned) {
    if (GenerateRandomNumber() < 0) return;
    DisplayInstructions("new mail received");
  }

  const int num = manager->randomGenerateNumber;
  // The number may have been set outside this method, so it is checked against the list, as is the
  // slot itself.
  if (num < 0 || num >= static_cast<int>(manager->TotalTanks.size()) || !manager->TotalTanks[num]) {
    engine().log().Error("InstantiateMailUIPrefab: order tank " + std::to_string(num) +
                         " is not a tank of the workshop; no mail");
    return;
  }
  Tank& tank = *manager->TotalTanks[num];
  if (!tank.mailPrefab) {
    engine().log().Error("InstantiateMailUIPrefab: tank " + tank.tankName + " has no mail");
    return;
  }
  engine::GameObject* mail = tank.mailPrefab(engine());
  if (!mail) {
    engine().log().Error("InstantiateMailUIPrefab: the mail of " + tank.tankName +
                         " built nothing");
    return;
  }
  if (mailPrefabParent) {
    mail->transform().SetParent(&mailPrefabParent->transform(), false);
  } else {
    engine().log().Warning("InstantiateMailUIPrefab: no mailbox to put the mail in");
  }
  currentUIInstance = mail;
  currentMailTank_ = num;
  engine().settings().SetInt("randomNumber", num);

  localized_label::Show(ComponentAt<engine::TextLabel>(ChildAt(mail, MailEntryTemplate::kDetails)),
                        tank.taskDetails);
  // The tank's name is its own key of the language table ("T34" reads "تي-34" in Arabic).
  localized_label::Show(
      ComponentAt<engine::TextLabel>(ChildAt(ChildAt(mail, MailEntryTemplate::kTitle), 0)),
      tank.tankName);

  // The entry is a scene object of its own; its listeners hold the controller weakly.
  engine::Ref<UIController> self = this;
  // The lambda holds this mail's number by value, so accepting orders this tank even if
  // randomGenerateNumber has changed since.
  if (auto* accept = ComponentAt<engine::Button>(ChildAt(mail, MailEntryTemplate::kAccept))) {
    engine::Ref<engine::Button> acceptButton = accept;
    accept->onClick.AddListener([self, acceptButton, num] {
      if (self) self->OnAcceptOrder(acceptButton, num);
    });
  }
  if (auto* deliver = ComponentAt<engine::Button>(ChildAt(mail, MailEntryTemplate::kDeliver))) {
    deliver->onClick.AddListener([self] {
      if (!self) return;
      self->PlayClick();
      self->OnDeliverButtonClicked();
    });
  }
}

// Draws the next order and publishes it in the manager's randomGenerateNumber. The draw is
// repeated until it differs from the last one: with three tanks and 1 ordered last, a 1 is thrown
// back and 0 or 2 is kept. Returns -1 without tanks.
int UIController::GenerateRandomNumber() {
  TankManager* manager = TankManager::instance.get();
  const int tanks = manager ? static_cast<int>(manager->TotalTanks.size()) : 0;
  if (tanks == 0) {
    engine().log().Error("GenerateRandomNumber: no tanks to order");
    return -1;
  }
  int number = 0;
  // With one tank there is no other to draw; it is ordered again.
  if (tanks > 1) {
    do {
      number = engine().random().Range(0, tanks);
    } while (number == lastNumber);
  }
  lastNumber = number;
  manager->randomGenerateNumber = number;
  return number;
}

void UIController::OnAcceptOrder(const engine::Ref<engine::Button>& acceptButton, int num) {
  // Once per entry: the button goes non-interactable below, and a click that still reaches the
  // listener (an event raised by hand) is refused here.
  if (acceptButton && !acceptButton->interactable) {
    engine().log().Info("The order of tank " + std::to_string(num) + " is already accepted");
    return;
  }
  RequestInterstitial();
  PlayClick();
  // Switched off before the tank is started, so that a second event during those calls is refused
  // above.
  if (acceptButton) acceptButton->interactable = false;
  CompleteTutorialStep(kTutorialStepAccept);
  TankManager* manager = TankManager::instance.get();
  if (!manager) {
    engine().log().Error("Accept order: no tank manager");
    return;
  }
  if (manager->tankIsSpawned) DisplayInstructions("Tank is Already Spawned, Go to workShop");
  manager->ActiveTank(true, num);
  if (num == kFootprintsTank) {
    if (auto* tutorial = TutorialManager::instance.get()) tutorial->FootStepsEnable();
  }
  manager->IsInProceesTank(num, true);
}

// Delivers once the manager reports the work complete, then schedules the next mail and removes
// the present entry. A refused delivery changes nothing but the message line, so the player can
// press again.
void UIController::OnDeliverButtonClicked() {
  TankManager* manager = TankManager::instance.get();
  if (!manager) {
    engine().log().Error("Deliver: no tank manager");
    return;
  }
  if (!manager->AreAllTasksCompleted()) {
    DisplayInstructions("Not all tasks are completed.");
    return;
  }
  manager->DeliverTank();
  Invoke("InstantiateMailUIPrefab", initialSpawnDelay);
  if (currentUIInstance) engine().Destroy(currentUIInstance.get());
}

void UIController::OnPressPC() {
  SetActive(pcOpenPanel, true);
  GameManager::CallFireBase("Intrct_PC_Env", "Env_pc", 0);
}

void UIController::OnPressClosePcPanel() {
  PlayClick();
  SetActive(pcOpenPanel, false);
  CompleteTutorialStep(kTutorialStepClosePc);
}

void UIController::OnPressMailBoxIcon() {
  PlayClick();
  SetActive(mailBoxPanel, true);
}

void UIController::OnPressCloseMailBoxPanel() {
  PlayClick();
  SetActive(mailBoxPanel, false);
}

void UIController::OnPressOpenInMailBoxPanel() {
  PlayClick();
  SetActive(openMailPanel, true);
}

// Selects by the button's exact string. Closing has an effect here; declining and accepting are
// just logged, the order itself being taken through the accept listener of the mail entry.
void UIController::OpenMailBoxButtonRef(const std::string& _str) {
  if (_str == "CloseButton") {
    SetActive(openMailPanel, false);
  } else if (_str == "DeclineButton") {
    engine().log().Info("Decline Order");
  } else if (_str == "AcceptButton") {
    engine().log().Info("accept order");
  } else {
    engine().log().Error("Invalid button String");
  }
}

// --- storage list ---

void UIController::AddTankPartUI() {
  // Adds one entry per registered part and removes none, so it suits an empty list: a second run
  // would list the parts twice.
  TankManager* manager = TankManager::instance.get();
  if (!manager) return;
  // Copied: adding entries must not disturb the walk over the registry.
  const auto registered = manager->tankPartsById;
  for (const auto& [id, part] : registered) {
    if (part) DisplayTankPart(*part);
  }
}

// Builds a storage entry for a part, fills it by child index and connects its repair button.
// Children missing from the template's tree are skipped, and the entry is listed all the same.
void UIController::DisplayTankPart(TankPart& _part) {
  if (!partUI) {
    engine().log().Error("DisplayTankPart: no part entry template");
    return;
  }
  engine::GameObject* entry = partUI(engine());
  if (!entry) {
    engine().log().Error("DisplayTankPart: the part entry template built nothing");
    return;
  }
  const TankPartProperties& properties = _part.partProperties;
  engine::GameObject* buttonObject = ChildAt(entry, PartEntryTemplate::kRepairButton);
  if (auto* name =
          ComponentAt<engine::TextLabel>(ChildAt(ChildAt(entry, PartEntryTemplate::kNameBox), 0))) {
    // The part's name is its own key of the language table, like on the name plate.
    localized_label::Localize(*name);
    localized_label::Show(name, properties.partName);
  }
  if (auto* picture = ComponentAt<engine::Image>(ChildAt(entry, PartEntryTemplate::kPicture)))
    picture->sprite = properties.partImage.empty() ? nullptr : properties.partImage.front();
  if (auto* price =
          ComponentAt<engine::TextLabel>(ChildAt(buttonObject, PartEntryTemplate::kPrice)))
    localized_label::Write(*price, std::to_string(properties.partAmount));
  if (auto* button = ComponentAt<engine::Button>(buttonObject)) {
    // Clears listeners the template may have brought along, so one press makes one repair request.
    button->onClick.RemoveAllListeners();
    // The click may come long after this call, so the listener keeps references that can be
    // tested, and OnPressRepair checks the part and the entry again.
    engine::Ref<TankPart> part = &_part;
    engine::Ref<engine::GameObject> entryRef = entry;
    engine::Ref<UIController> self = this;
    button->onClick.AddListener([self, part, entryRef] {
      if (self) self->OnPressRepair(part, entryRef);
    });
  } else {
    engine().log().Error("DisplayTankPart: the part entry has no repair button at child 2");
  }
  if (gridLayoutGroup) {
    entry->transform().SetParent(&gridLayoutGroup->transform(), false);
  } else {
    engine().log().Warning("DisplayTankPart: no storage grid to put the entry in");
  }
  // After the entry has its parent, so that it is counted.
  AdjustContentHeight();
}

// Compares tokens, not object pointers: the token taken at the press still identifies the entry
// after its object is gone.
bool UIController::IsUnderRepair(const engine::GameObject& entry) const {
  return std::any_of(pendingRepairs_.begin(), pendingRepairs_.end(),
                     [&entry](const PendingRepair& r) { return r.entry == entry.token(); });
}

// The cash left once the running repairs are paid: with 500 in the record and repairs of 200 and
// 150 running, 150. The result is 64 bits wide, so that adding up 32-bit prices does not overflow.
// Without player data it starts from 0.
std::int64_t UIController::UncommittedCash() const {
  const PlayerDataManager* data = PlayerDataManager::instance.get();
  std::int64_t cash = data ? data->playerData.playerCash : 0;
  for (const PendingRepair& repair : pendingRepairs_) cash -= repair.price;
  return cash;
}

void UIController::OnPressRepair(engine::Ref<TankPart> part,
                                 engine::Ref<engine::GameObject> entry) {
  PlayClick();
  if (!part || !entry) {
    engine().log().Warning("Repair: the part of this storage entry is gone; nothing repaired");
    return;
  }
  if (!PlayerDataManager::instance) {
    engine().log().Error("Repair: no player data to pay from");
    return;
  }
  // Checked besides the entry, since one part may be listed in more than one entry.
  const bool partUnderRepair =
      std::any_of(pendingRepairs_.begin(), pendingRepairs_.end(),
                  [&part](const PendingRepair& r) { return r.part == part; });
  // A second press would start a second fill and charge the price twice for one repair.
  if (IsUnderRepair(*entry) || partUnderRepair) {
    engine().log().Info("Repair of " + part->partProperties.partName + " is already running");
    return;
  }
  // Fixed at the press and kept in the pending record, so the reserve stays the same while the
  // repair runs.
  const std::int32_t price = part->partProperties.partAmount;
  // Cash promised to repairs still running is not there to spend again.
  if (UncommittedCash() < price) {
    DisplayInstructions("Not Enough Cash");
    return;
  }
  engine::GameObject* buttonObject = ChildAt(entry.get(), PartEntryTemplate::kRepairButton);
  if (auto* label =
          ComponentAt<engine::TextLabel>(ChildAt(buttonObject, PartEntryTemplate::kPrice)))
    localized_label::Show(label, "Reparing");
  if (auto* face = ComponentAt<engine::Image>(buttonObject)) face->setEnabled(false);
  if (auto* button = ComponentAt<engine::Button>(buttonObject)) button->interactable = false;
  // Entered before the fill starts, since the fill's end removes the record by this token. Until
  // then it reserves the price and blocks a second press.
  pendingRepairs_.push_back({entry->token(), part, price});
  engine::Ref<engine::Image> fill =
      ComponentAt<engine::Image>(ChildAt(buttonObject, PartEntryTemplate::kFill));
  StartCoroutine(FillImageOverTime(kRepairSeconds, fill, part, entry));
  if (auto* sound = GamePlaySound::instance.get()) sound->OnRepairStarted();
}

// Runs the progress bar and then completes the repair. The fill, part and entry may vanish during
// the waits, so each is tested again before use; the part is still repaired if its entry is gone.
engine::Routine UIController::FillImageOverTime(float duration,
                                                engine::Ref<engine::Image> fillImage,
                                                engine::Ref<TankPart> _part,
                                                engine::Ref<engine::GameObject> newTankPartUI) {
  // Taken before the first wait, while the entry is surely alive.
  const std::shared_ptr<engine::ObjectToken> entryToken =
      newTankPartUI ? newTankPartUI->token() : nullptr;
  float elapsed = 0;
  // Time is added before the wait, so the first frame already shows progress: for 2 s at 0.5 s a
  // frame the bar shows 0.25, 0.5, 0.75 and 1. A duration of 0 or less skips the loop and with it
  // the division.
  while (elapsed < duration) {
    elapsed += engine().time().deltaTime;
    if (fillImage) fillImage->setFillAmount(std::clamp(elapsed / duration, 0.0f, 1.0f));
    co_await engine::NextFrame{};
  }
  if (fillImage) fillImage->setFillAmount(1);
  if (newTankPartUI) engine().Destroy(newTankPartUI.get());
  // Lifted before the part is completed, so that cash read from there on no longer has this price
  // held back. It is lifted even when the part is gone.
  std::erase_if(pendingRepairs_,
                [&entryToken](const PendingRepair& r) { return r.entry == entryToken; });
  if (_part) {
    _part->gameObject().SetActive(true);
    _part->ApplyMaterial(kRepairedLook);
    _part->RepairFromStorage();
  }
  UpdateCashText();
  AdjustContentHeight();
}

// Sets the content's height from the number of entries, so it has to run again whenever one is
// added or removed. The grid is taken to be the content's first child.
void UIController::AdjustContentHeight() {
  if (!content || content->transform().childCount() == 0) return;
  const engine::Transform& grid = *content->transform().GetChild(0);
  // An entry destroyed during this frame is still a child until the frame ends.
  const auto entries = static_cast<int>(std::count_if(
      grid.children().begin(), grid.children().end(),
      [](const engine::Transform* t) { return !t->gameObject().destroyRequested(); }));
  float cellHeight = 0;
  float spacing = 0;
  float padding = 0;
  int columns = 1;
  if (gridLayoutGroup) {
    cellHeight = gridLayoutGroup->cellSize.y;
    spacing = gridLayoutGroup->spacing.y;
    padding = static_cast<float>(gridLayoutGroup->padding.top + gridLayoutGroup->padding.bottom);
    // At least 1, as the rows are found by dividing by it.
    columns = std::max(1, gridLayoutGroup->constraintCount);
  }
  // Rounded up: 7 entries in 3 columns give 2 full rows and 1 begun, so 3.
  const int rows = entries / columns + (entries % columns != 0 ? 1 : 0);
  // Spacing is counted once per row, the last included: 3 rows of 200 with spacing 10 and padding
  // 20 make 210 * 3 + 20 = 650.
  content->sizeDelta.y = (cellHeight + spacing) * static_cast<float>(rows) + padding;
}

void UIController::OnPressStoragePanel() {
  PlayClick();
  SetActive(storagePanel, true);
}

void UIController::OnPressCloseStroagePanel() {
  PlayClick();
  SetActive(storagePanel, false);
}

void UIController::OnPressTankPartsPanel() {
  PlayClick();
  SetActive(storagePanel, true);
  // OnPressStoragePanel opens the same panel without this report, so the tutorial step depends on
  // this button.
  CompleteTutorialStep(kTutorialStepTankParts);
}

void UIController::OnPressCloseTankPartsPanel() {
  PlayClick();
  SetActive(tankPartPanel, false);
}

void UIController::PlayClick() const {
  // The sound switch is checked by the controller, not here; without a controller the press is
  // silent.
  if (auto* sound = SoundController::instance.get()) sound->OnPlayInteractionSound(uiButtonSound);
}

}  // namespace game
