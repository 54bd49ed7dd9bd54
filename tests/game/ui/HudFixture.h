/*
 * Builds a complete workshop display in the constructor, then lets tests drive it by touch and
 * read back what it shows. A test usually makes tanks and parts first and calls StartWorkshop,
 * which creates the tank manager if there is none, loads the saved progress and runs the
 * initialisation. Taps, presses and frame steps go through the engine to the UI controller, and
 * the reading helpers find mail and storage entries by child index. The tanks list links these
 * stages: MakeTank fills it, MakeManager copies it into the manager and StartWorkshop loads each
 * tank in it.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineFixture.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIEvents.h"
#include "game/TaskLists.h"
#include "game/ads/AdsMediationManager.h"
#include "game/persistence/PlayerDataManager.h"
#include "game/persistence/SerializationManager.h"
#include "game/player/PlayerController.h"
#include "game/player/Tool.h"
#include "game/restoration/SaveableTankProperties.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankManager.h"
#include "game/restoration/TankPart.h"
#include "game/restoration/TestTanks.h"
#include "game/shell/GameController.h"
#include "game/shell/GamePlaySound.h"
#include "game/shell/SoundController.h"
#include "game/ui/MailEntryTemplate.h"
#include "game/ui/PartEntryTemplate.h"
#include "game/ui/TutorialManager.h"
#include "game/ui/UIController.h"
#include "platform/outline/Outline.h"
#include "platform/painting/ParticleToggleComponent.h"

using game::PlayerDataManager;

namespace hudtest {

using game::GameController;
using game::GamePlaySound;
using game::MailEntryTemplate;
using game::PartEntryTemplate;
using game::PlayerController;
using game::SoundController;
using game::Tank;
using game::TankManager;
using game::TankPart;
using game::TaskState;
using game::Tool;
using game::ToolType;
using game::TutorialManager;
using game::UIController;

using gametest::kRemovable;
using gametest::kSurface;

// The workshop's heads-up display on a 1280 x 720 canvas, laid out so that taps reach every
// button: the panels, the mailbox with its mail list (left half), the storage list (right half,
// entries from the part entry template), the press-and-hold buttons wired like a scene builder
// wires them, and the components the controller calls (sound controller and in-workshop sound
// player, player record, session controller, player controller, tutorial with six steps, ads
// front door). Tanks, parts and the tank manager are added per test. The session controller is
// disabled so its own start sequence stays out of the way; tests run the tank start-up they need.
class Hud : public enginetest::EngineTest {
 protected:
  // The frame helpers all step by this length, so Frames(30) is half a second.
  static constexpr double kFrame = 1.0 / 60.0;
  static constexpr int kSteps = 6;

  Hud() {
    engine_.SetScreenSize(1280, 720);
    // The scope lasts until the constructor returns, so the components wake only after their
    // fields have been wired.
    engine::Engine::DeferAwakeScope scope(engine_);
    BuildCanvas();
    BuildSound();
    data = engine_.CreateGameObject("PlayerDataManager")->AddComponent<PlayerDataManager>();
    camera = engine_.CreateGameObject("MainCamera");
    game = engine_.CreateGameObject("GameController")->AddComponent<GameController>();
    game->setEnabled(false);
    game->MainCamera = camera;
    playerObject = engine_.CreateGameObject("Player");
    playerObject->setTag("Player");
    player = playerObject->AddComponent<PlayerController>();
    game->player = playerObject;
    BuildTutorial();
    auto* adsObject = engine_.CreateGameObject("Ads");
    ads = adsObject->AddComponent<AdsMediation::AdsMediationManager>();
  }

  // --- scene pieces ---

  engine::GameObject* Element(engine::GameObject* parent, const std::string& name,
                              engine::Vector2 position = {}, engine::Vector2 size = {100, 100}) {
    // Anchors and pivot sit in the middle, so position is the distance from the parent's centre to
    // the element's centre, not to a corner.
    auto* object = engine_.CreateGameObject(name, &parent->transform());
    object->AddComponent<engine::RectTransform>()->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                                                       position, size);
    return object;
  }
  engine::Text* Label(engine::GameObject* parent, const std::string& name) {
    return Element(parent, name)->AddComponent<engine::Text>();
  }
  engine::Button* HoldButton(engine::GameObject* parent, const std::string& name,
                             engine::Vector2 position) {
    auto* object = Element(parent, name, position, {120, 120});
    object->AddComponent<engine::Image>();
    return object->AddComponent<engine::Button>();
  }

  void BuildCanvas() {
    canvasObject = engine_.CreateGameObject("HUD");
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    // One canvas unit stays one pixel, so the positions below can be checked directly against the
    // 1280 x 720 screen.
    canvas->scaleMode = engine::Canvas::ScaleMode::ConstantPixelSize;
    ui = canvasObject->AddComponent<UIController>();

    auto* namePlate = Element(canvasObject, "NamePlate");
    hoverName = Label(namePlate, "HoverName");
    // The label sits inside a plate of its own because the plate is what gets shown and hidden;
    // PlateShown reads the active flag of the label's parent.
    auto* instructionPlate = Element(canvasObject, "InstructionPlate");
    instruction = Label(instructionPlate, "Instruction");
    // Hidden until a message comes, as the session's start leaves it.
    instructionPlate->SetActive(false);
    cash = Label(canvasObject, "Cash");
    adTimer = Label(canvasObject, "AdTimer");
    tutorialText = Label(canvasObject, "TutorialText");
    pickButton = Element(canvasObject, "PickButton");
    pickIcon = Element(pickButton, "Icon")->AddComponent<engine::Image>();

    // Both buttons are 120 wide and must not overlap, or a press could reach the wrong one. Paint
    // covers x from -560 to -440 and rust from -400 to -280, and their lower edge at y = -340 is
    // still inside the canvas, which ends at -360.
    paintButton = HoldButton(canvasObject, "PaintButton", {-500, -280});
    rustButton = HoldButton(canvasObject, "RustButton", {-340, -280});
    // Down and up are wired separately, since these buttons act for as long as they are held.
    // Press and Release trigger the two halves.
    paintButton->onPointerDown.AddListener([this] { ui->OnPointerDownPaint(); });
    paintButton->onPointerUp.AddListener([this] { ui->OnPointerUpPaint(); });
    rustButton->onPointerDown.AddListener([this] { ui->OnPointerDownRust(); });
    rustButton->onPointerUp.AddListener([this] { ui->OnPointerUpRust(); });

    pausePanel = Element(canvasObject, "PausePanel");
    pcPanel = Element(canvasObject, "PcPanel");
    // The mailbox is nested in the PC panel, so it can be visible only while that panel is active
    // too.
    mailBoxPanel = Element(pcPanel, "MailBoxPanel");
    // The left half: mail entries stretch across it from its top.
    mailList = Element(mailBoxPanel, "MailList", {-320, 100}, {560, 400});
    openMailPanel = Element(canvasObject, "OpenMailPanel");
    storagePanel = Element(canvasObject, "StoragePanel");
    // The right half: the grid fills the content, whose height the controller sets.
    auto* contentObject = Element(storagePanel, "Content", {320, 300}, {440, 0});
    content = contentObject->GetComponent<engine::RectTransform>();
    // With the pivot on the top edge, the content grows downwards from y = 300 when its height is
    // set, and the first row keeps its place.
    content->pivot = {0.5f, 1};
    grid = Element(contentObject, "Grid");
    grid->GetComponent<engine::RectTransform>()->Stretch();
    gridLayout = grid->AddComponent<engine::GridLayoutGroup>();
    // Two columns take 200 + 10 + 200 = 410 units, which fits the content width of 440. Four
    // entries make two rows and need 7 + 120 + 20 + 120 + 5 = 272 units of height.
    gridLayout->cellSize = {200, 120};
    gridLayout->spacing = {10, 20};
    gridLayout->padding.top = 7;
    gridLayout->padding.bottom = 5;
    gridLayout->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    gridLayout->constraintCount = 2;
    tankPartPanel = Element(canvasObject, "TankPartPanel");
    instructioPanel = Element(canvasObject, "InstructioPanel");
    popup = Element(canvasObject, "InstructionPopup");

    ui->hoverItemNameText = hoverName;
    ui->instructionsText = instruction;
    ui->cashText = cash;
    ui->adTimerText = adTimer;
    ui->tutorialPanelText = tutorialText;
    ui->pickButton = pickButton;
    // The sprites have no texture and differ by name and by position in the list; the order is
    // interact, then carry.
    ui->interactButtons = {engine::Sprite::Create(nullptr, "interact"),
                           engine::Sprite::Create(nullptr, "carry")};
    // The list is positional: paint is entry 0 and rust entry 1.
    ui->actionButtons = {paintButton, rustButton};
    ui->pausePanel = pausePanel;
    ui->pcOpenPanel = pcPanel;
    ui->mailBoxPanel = mailBoxPanel;
    ui->openMailPanel = openMailPanel;
    ui->storagePanel = storagePanel;
    ui->tankPartPanel = tankPartPanel;
    ui->instructioPanel = instructioPanel;
    ui->InstrutionPopup = popup;
    ui->content = content;
    ui->gridLayoutGroup = gridLayout;
    ui->partUI = PartEntryTemplate{};
    ui->mailPrefabParent = mailList;
    // The clips are silent but named, and the names are what PlayCount and Clicks look up.
    ui->uiButtonSound = engine::AudioClip::Silence("click", 0.05f);
    ui->sprayPaintSound = engine::AudioClip::Silence("spray", 1.0f);
    ui->rustingMachine = engine::AudioClip::Silence("machine", 1.0f);
  }

  void BuildSound() {
    auto* soundObject = engine_.CreateGameObject("SoundController");
    auto* interaction = soundObject->AddComponent<engine::AudioSource>();
    interaction->playOnAwake = false;
    sound = soundObject->AddComponent<SoundController>();
    sound->interactionSoundPlayer = interaction;

    auto* gameplayObject = engine_.CreateGameObject("GamePlaySound");
    // Each source goes on a child object of its own, so the sounds can be started and stopped
    // independently.
    auto source = [&](const char* name) {
      auto* s = engine_.CreateGameObject(name, &gameplayObject->transform())
                    ->AddComponent<engine::AudioSource>();
      s->playOnAwake = false;
      return s;
    };
    gameplay = gameplayObject->AddComponent<GamePlaySound>();
    gameplay->gameSound = source("GameSound");
    // The two tool sources are also kept as fixture members, so tests can query them without going
    // through the player.
    sprayGunSource = source("SprayGun");
    rustingSource = source("RustingMachine");
    gameplay->sprayGun = sprayGunSource;
    gameplay->rustingMachine = rustingSource;
  }

  // Six steps; the odd ones carry an animator, so completing the step before them writes their
  // text into the tutorial panel.
  void BuildTutorial() {
    auto* object = engine_.CreateGameObject("TutorialManager");
    tutorial = object->AddComponent<TutorialManager>();
    footprints = engine_.CreateGameObject("Footprints");
    tutorial->footStepsTools = footprints;
    for (int i = 0; i < kSteps; ++i) {
      auto* step = engine_.CreateGameObject("Step" + std::to_string(i));
      // Steps 1, 3 and 5 get an animator, which starts disabled. Completing step 0 thus puts "step
      // 1" into the panel.
      if (i % 2 == 1) step->AddComponent<engine::Animator>()->setEnabled(false);
      // No step is visible at first, so an active step in a test was switched on by the tutorial
      // or by the test.
      step->SetActive(false);
      steps.push_back(step);
      tutorial->tutorial.push_back({step, "step " + std::to_string(i)});
    }
  }

  // A tank whose mail comes from the mail entry template.
  Tank* MakeTank(const std::string& name, int id = 0, int reward = 500) {
    auto* tank = testtanks::MakeTank(engine_, name, id, reward);
    tank->taskDetails = "Restore the " + name;
    tank->mailPrefab = MailEntryTemplate{"Colonel", name + " order", engine::Color::white()};
    // The manager takes its tanks from this list when it is made, so a tank has to be created
    // before MakeManager or StartWorkshop.
    tanks.push_back(tank);
    return tank;
  }

  TankPart* AddPart(Tank* tank, const std::string& name, int id,
                    const std::vector<TaskState>& tasks, int price = 300) {
    return testtanks::AddPart(engine_, tank, name, id, tasks, price);
  }

  // Made after the stored settings a test prepared: it reads "randomNumber" when created.
  TankManager* MakeManager() {
    engine::Engine::DeferAwakeScope scope(engine_);
    manager = engine_.CreateGameObject("TankManager")->AddComponent<TankManager>();
    // The pointers are copied once. A tank made later would still be loaded by StartWorkshop but
    // would be missing from TotalTanks.
    for (Tank* tank : tanks) manager->TotalTanks.push_back(tank);
    manager->taskCompleteSound = engine::AudioClip::Silence("taskComplete", 0.2f);
    return manager;
  }

  // The workshop start: saved progress into the parts, then the tank manager's initialisation
  // run to its end (it ends by filling the storage list).
  void StartWorkshop() {
    // A manager that the test already made is kept, so its fields can be adjusted before the
    // start.
    if (!manager) MakeManager();
    engine_.Step(kFrame);
    // Each tank must have its saved state before the coroutine starts, because the initialisation
    // works from the progress held in the parts.
    for (Tank* tank : tanks) tank->LoadTankPartProperties();
    manager->StartCoroutine(manager->InitilizeTank());
    engine_.Run(4, kFrame);
  }

  // A sanding tool lying in the workshop: an animator with "Forward" and "Backward", children
  // 0 and 1, and child 2 the sanding effect, which carries the sander's spray and its toggle.
  Tool* MakeSander() {
    // Waking is held back until the function returns, so the tool wakes with its type, its
    // controller and all three children in place.
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* object = engine_.CreateGameObject("Sanding Tool");
    object->AddComponent<engine::Rigidbody>();
    object->AddComponent<engine::BoxCollider>();
    auto* tool = object->AddComponent<Tool>();
    tool->toolType = ToolType::SandingTool;
    auto controller = engine::AnimatorController::Create("Sander");
    controller->AddState("Backward", engine::AnimationClip::Create("Backward"))
        .AddState("Forward", engine::AnimationClip::Create("Forward"));
    auto* animator = object->AddComponent<engine::Animator>();
    animator->setController(controller);
    animator->setEnabled(false);
    // Grip and Pad do nothing themselves; they fill child positions 0 and 1 so that the effect
    // becomes child 2. The order of creation matters.
    engine_.CreateGameObject("Grip", &object->transform());
    engine_.CreateGameObject("Pad", &object->transform());
    auto* effect = engine_.CreateGameObject("Sanding Dust", &object->transform());
    sanderSpray = effect->AddComponent<engine::ParticleSystem>();
    // The spray does not start by itself, so particles seen in a test come from an explicit start.
    sanderSpray->main.playOnAwake = false;
    effect->AddComponent<platform::painting::ParticleToggleComponent>()->targetParticleSystem =
        sanderSpray;
    return tool;
  }

  // A painting gun whose child 0, its spray, is off until the gun is carried.
  Tool* MakePaintGun() {
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* object = engine_.CreateGameObject("Painting Gun");
    object->AddComponent<engine::Rigidbody>();
    object->AddComponent<engine::BoxCollider>();
    auto* tool = object->AddComponent<Tool>();
    tool->toolType = ToolType::PaintingGun;
    // It must be the first child created, as it has to end up at index 0.
    auto* spray = engine_.CreateGameObject("Paint Spray", &object->transform());
    paintSpray = spray->AddComponent<engine::ParticleSystem>();
    paintSpray->main.playOnAwake = false;
    auto* toggle = spray->AddComponent<platform::painting::ParticleToggleComponent>();
    toggle->targetParticleSystem = paintSpray;
    // The UI controller refers to a single painting toggle, so making a second gun replaces the
    // first one here and in paintSpray.
    ui->paintingToggleParticle = toggle;
    // Switched off last, once the particle system and its toggle are connected.
    spray->SetActive(false);
    return tool;
  }

  // --- driving ---

  void Frames(int n) { engine_.Run(n, kFrame); }
  void Seconds(double s) { engine_.RunFor(s, kFrame); }
  // A finger's tap on an element: pressed in the next frame, clicked in the one after.
  void Tap(const engine::GameObject& element) {
    // A failed assertion leaves only this helper, not the calling test, so the test carries on
    // after a tap that missed.
    ASSERT_TRUE(engine_.Get<engine::UIEvents>().Tap(element)) << element.name();
    Frames(2);
  }
  // The finger stays down after this call. A test holds the button by stepping frames and ends the
  // hold with Release.
  void Press(const engine::GameObject& element) {
    engine_.Get<engine::UIEvents>().Press(
        engine::UIEvents::CentreOf(*element.GetComponent<engine::RectTransform>()));
    Frames(1);
  }
  // The finger is lifted at the centre of the given element, so pass the one that was pressed to
  // complete a hold on it.
  void Release(const engine::GameObject& element) {
    engine_.Get<engine::UIEvents>().Release(
        engine::UIEvents::CentreOf(*element.GetComponent<engine::RectTransform>()));
    Frames(1);
  }

  // The next interstitial request resets the front door's spacing timer; a request is seen as
  // that reset.
  void ArmInterstitial() { ads->interAdDelayTimer = -1000; }
  // This is meaningful only after ArmInterstitial: from -1000 a positive timer shows the reset,
  // whereas without arming it may already be positive.
  bool InterstitialRequested() const { return ads->interAdDelayTimer > 0; }

  // --- reading ---

  bool Logged(const std::string& line) { return engine_.log().Contains(line); }
  int LogCount(const std::string& line) { return engine_.log().Count(line); }
  // Both the level and the whole text must match; part of a line is not enough.
  bool LoggedAt(engine::LogLevel level, const std::string& line) {
    for (const engine::LogEntry& entry : engine_.log().Captured())
      if (entry.level == level && entry.text == line) return true;
    return false;
  }
  int PlayCount(const std::string& clip) {
    return engine_.Get<engine::AudioSystem>().PlayCount(clip);
  }
  int Clicks() { return PlayCount("click"); }
  // Reads the plate's own flag only, so it can be true even while an ancestor is hidden.
  bool PlateShown() const { return instruction->transform().parent()->gameObject().activeSelf(); }
  // Gives the name of the shared material, or an empty string if the part has none.
  std::string Look(const TankPart* part) const {
    const auto& m = part->MeshRenderer()->sharedMaterial();
    return m ? m->name() : "";
  }

  // A null parent or an index past the end gives null, so lookups can be nested without a check at
  // each level. The index must not be negative.
  static engine::GameObject* ChildOf(const engine::GameObject* parent, int index) {
    if (!parent || index >= parent->transform().childCount()) return nullptr;
    return &parent->transform().GetChild(index)->gameObject();
  }
  // The marker tells a missing object or label apart from a label whose text is empty.
  static std::string LabelText(const engine::GameObject* object) {
    const auto* label = object ? object->GetComponent<engine::TextLabel>() : nullptr;
    return label ? label->text : "<no label>";
  }

  // An entry marked for destruction can still be among the children, so it is skipped; the count
  // drops as soon as removal is requested.
  int MailCount() const {
    int n = 0;
    for (const engine::Transform* t : mailList->transform().children())
      if (!t->gameObject().destroyRequested()) ++n;
    return n;
  }
  engine::GameObject* Mail() const { return ui->currentMail(); }
  // Without a current mail this is null, because ChildOf passes the null on.
  engine::GameObject* AcceptButton() const { return ChildOf(Mail(), MailEntryTemplate::kAccept); }
  engine::GameObject* DeliverButton() const { return ChildOf(Mail(), MailEntryTemplate::kDeliver); }
  // Goes from the mail to its title box and then to the label that is the box's first child.
  std::string MailTankName() const {
    return LabelText(ChildOf(ChildOf(Mail(), MailEntryTemplate::kTitle), 0));
  }

  int StorageEntries() const {
    int n = 0;
    for (const engine::Transform* t : grid->transform().children())
      if (!t->gameObject().destroyRequested()) ++n;
    return n;
  }
  // The index counts raw children, including entries that StorageEntries skips. After the list is
  // rebuilt, step a frame before relying on positions.
  engine::GameObject* StorageEntry(int index) const { return ChildOf(grid, index); }
  engine::GameObject* RepairButton(int entry) const {
    return ChildOf(StorageEntry(entry), PartEntryTemplate::kRepairButton);
  }
  std::string EntryName(int entry) const {
    return LabelText(ChildOf(ChildOf(StorageEntry(entry), PartEntryTemplate::kNameBox), 0));
  }
  // The price is a child of the repair button, not of the entry, so the lookup goes through
  // RepairButton.
  std::string PriceText(int entry) const {
    return LabelText(ChildOf(RepairButton(entry), PartEntryTemplate::kPrice));
  }
  // Unlike the text readers this dereferences the result, so the entry and its fill must exist.
  engine::Image* FillImage(int entry) const {
    return ChildOf(RepairButton(entry), PartEntryTemplate::kFill)->GetComponent<engine::Image>();
  }

  // These pointers do not own anything: the engine creates the objects, and the fixture never
  // deletes them.
  engine::GameObject* canvasObject = nullptr;
  UIController* ui = nullptr;
  engine::Text* hoverName = nullptr;
  engine::Text* instruction = nullptr;
  engine::Text* cash = nullptr;
  engine::Text* adTimer = nullptr;
  engine::Text* tutorialText = nullptr;
  engine::GameObject* pickButton = nullptr;
  engine::Image* pickIcon = nullptr;
  engine::Button* paintButton = nullptr;
  engine::Button* rustButton = nullptr;
  engine::GameObject* pausePanel = nullptr;
  engine::GameObject* pcPanel = nullptr;
  engine::GameObject* mailBoxPanel = nullptr;
  engine::GameObject* mailList = nullptr;
  engine::GameObject* openMailPanel = nullptr;
  engine::GameObject* storagePanel = nullptr;
  engine::RectTransform* content = nullptr;
  engine::GameObject* grid = nullptr;
  engine::GridLayoutGroup* gridLayout = nullptr;
  engine::GameObject* tankPartPanel = nullptr;
  engine::GameObject* instructioPanel = nullptr;
  engine::GameObject* popup = nullptr;
  SoundController* sound = nullptr;
  GamePlaySound* gameplay = nullptr;
  engine::AudioSource* sprayGunSource = nullptr;
  engine::AudioSource* rustingSource = nullptr;
  PlayerDataManager* data = nullptr;
  engine::GameObject* camera = nullptr;
  GameController* game = nullptr;
  engine::GameObject* playerObject = nullptr;
  PlayerController* player = nullptr;
  TutorialManager* tutorial = nullptr;
  engine::GameObject* footprints = nullptr;
  // The position in this list equals the step's position in the tutorial, so steps[2] is the
  // object with the text "step 2".
  std::vector<engine::GameObject*> steps;
  AdsMediation::AdsMediationManager* ads = nullptr;
  // Null until MakeManager runs, which is how StartWorkshop knows whether it still has to make
  // one.
  TankManager* manager = nullptr;
  // Kept in order of creation, which becomes the order of the manager's TotalTanks.
  std::vector<Tank*> tanks;
  // Null until MakeSander is called, as paintSpray is until MakePaintGun; each then points at the
  // most recent tool's spray.
  engine::ParticleSystem* sanderSpray = nullptr;
  engine::ParticleSystem* paintSpray = nullptr;
};

}  // namespace hudtest
