#include "game/ui/UIController.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "game/localization/LocalizeText.h"
#include "game/persistence/PlayerDataManager.h"
#include "game/restoration/TankManager.h"
#include "game/restoration/TankPart.h"
#include "game/shell/GameManager.h"
#include "game/shell/SoundController.h"

engine::Ref<UIController> UIController::instance;

namespace {

constexpr double kInstructionSeconds = 2.0;
constexpr float kRepairSeconds = 2.0f;
// The finished look a repaired part returns with.
constexpr int kRepairedLook = 3;

engine::GameObject* ChildAt(engine::GameObject* parent, int index) {
  if (!parent || index < 0 || index >= parent->transform().childCount()) return nullptr;
  return &parent->transform().GetChild(index)->gameObject();
}

template <class T>
T* ComponentAt(engine::GameObject* object) {
  return object ? object->GetComponent<T>() : nullptr;
}

}  // namespace

void UIController::Awake() {
  if (instance && instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
}

const engine::InvokeTable& UIController::invokeTable() const {
  static const auto table = engine::InvokeTable::Of<UIController>(
      {{"TurnOffInstruction", &UIController::TurnOffInstruction}});
  return table;
}

void UIController::DisplayHoverObjectName(const std::string& _name, bool _enableParent) {
  if (!hoverItemNameText) return;
  if (engine::Transform* plate = hoverItemNameText->transform().parent())
    plate->gameObject().SetActive(_enableParent);
  hoverItemNameText->text = _name;
}

void UIController::OnChangeInteraction(int _index, bool _enable) {
  if (!pickButton) return;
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
    if (engine::Transform* plate = instructionsText->transform().parent())
      plate->gameObject().SetActive(true);
    // The message is a key of the language table; a label without a localizer shows it as is.
    if (auto* localize = instructionsText->GetComponent<LocalizeText>()) {
      localize->UpdateText(_instruction);
    } else {
      instructionsText->text = _instruction;
    }
  }
  Invoke("TurnOffInstruction", kInstructionSeconds);
}

void UIController::TurnOffInstruction() {
  if (!instructionsText) return;
  if (engine::Transform* plate = instructionsText->transform().parent())
    plate->gameObject().SetActive(false);
  instructionsText->text.clear();
}

void UIController::UpdateCashText() {
  PlayerDataManager* data = PlayerDataManager::instance.get();
  if (!cashText || !data) return;
  cashText->text = std::to_string(data->playerData.playerCash);
}

void UIController::UpdateAdsTimer(int _val) {
  val = _val;
  if (!adTimerText) return;
  adTimerText->text = _val > 0 ? "Ad In: " + std::to_string(_val) : std::string();
}

void UIController::DisableAllPanelsInStart() {
  for (const auto& panel : {pausePanel, pcOpenPanel, mailBoxPanel, openMailPanel, storagePanel})
    if (panel) panel->SetActive(false);
  DisplayHoverObjectName("", false);
  if (instructioPanel) instructioPanel->SetActive(false);
  if (instructionsText) {
    if (engine::Transform* plate = instructionsText->transform().parent())
      plate->gameObject().SetActive(false);
  }
}

void UIController::TurnOffActionButtons() {
  for (const auto& button : actionButtons)
    if (button) button->gameObject().SetActive(false);
}

void UIController::OnPressPC() {
  if (pcOpenPanel) pcOpenPanel->SetActive(true);
  GameManager::CallFireBase("Intrct_PC_Env", "Env_pc", 0);
}

void UIController::AddTankPartUI() {
  TankManager* manager = TankManager::instance.get();
  if (!manager) return;
  // Copied: adding entries must not disturb the walk over the registry.
  const auto registered = manager->tankPartsById;
  for (const auto& [id, part] : registered) {
    if (part) DisplayTankPart(*part);
  }
}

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
  engine::GameObject* buttonObject = ChildAt(entry, 2);
  if (auto* name = ComponentAt<engine::TextLabel>(ChildAt(ChildAt(entry, 0), 0)))
    name->text = properties.partName;
  if (auto* picture = ComponentAt<engine::Image>(ChildAt(entry, 1)))
    picture->sprite = properties.partImage.empty() ? nullptr : properties.partImage.front();
  if (auto* price = ComponentAt<engine::TextLabel>(ChildAt(buttonObject, 1)))
    price->text = std::to_string(properties.partAmount);
  if (auto* button = ComponentAt<engine::Button>(buttonObject)) {
    button->onClick.RemoveAllListeners();
    engine::Ref<TankPart> part = &_part;
    engine::Ref<engine::GameObject> entryRef = entry;
    button->onClick.AddListener([this, part, entryRef] { OnPressRepair(part, entryRef); });
  } else {
    engine().log().Error("DisplayTankPart: the part entry has no repair button at child 2");
  }
  if (gridLayoutGroup) entry->transform().SetParent(&gridLayoutGroup->transform(), false);
  AdjustContentHeight();
}

void UIController::OnPressRepair(engine::Ref<TankPart> part,
                                 engine::Ref<engine::GameObject> entry) {
  PlayClick();
  PlayerDataManager* data = PlayerDataManager::instance.get();
  if (!part || !entry || !data) return;
  if (data->playerData.playerCash < part->partProperties.partAmount) {
    DisplayInstructions("Not Enough Cash");
    return;
  }
  engine::GameObject* buttonObject = ChildAt(entry.get(), 2);
  if (auto* price = ComponentAt<engine::TextLabel>(ChildAt(buttonObject, 1)))
    price->text = "Reparing";
  if (auto* face = ComponentAt<engine::Image>(buttonObject)) face->setEnabled(false);
  engine::Ref<engine::Image> fill = ComponentAt<engine::Image>(ChildAt(buttonObject, 0));
  StartCoroutine(FillImageOverTime(kRepairSeconds, fill, part, entry));
}

engine::Routine UIController::FillImageOverTime(float duration,
                                                engine::Ref<engine::Image> fillImage,
                                                engine::Ref<TankPart> _part,
                                                engine::Ref<engine::GameObject> newTankPartUI) {
  float elapsed = 0;
  while (elapsed < duration) {
    elapsed += engine().time().deltaTime;
    if (fillImage) fillImage->setFillAmount(std::clamp(elapsed / duration, 0.0f, 1.0f));
    co_await engine::NextFrame{};
  }
  if (fillImage) fillImage->setFillAmount(1);
  if (newTankPartUI) engine().Destroy(newTankPartUI.get());
  if (_part) {
    _part->gameObject().SetActive(true);
    _part->ApplyMaterial(kRepairedLook);
    if (auto* data = PlayerDataManager::instance.get())
      data->playerData.playerCash -= _part->partProperties.partAmount;
    _part->isReapiredFlag = true;
  }
  UpdateCashText();
  AdjustContentHeight();
}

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
    columns = std::max(1, gridLayoutGroup->constraintCount);
  }
  const int rows = entries / columns + (entries % columns != 0 ? 1 : 0);
  content->sizeDelta.y = (cellHeight + spacing) * static_cast<float>(rows) + padding;
}

void UIController::PlayClick() const {
  if (auto* sound = SoundController::instance.get()) sound->OnPlayInteractionSound(uiButtonSound);
}
