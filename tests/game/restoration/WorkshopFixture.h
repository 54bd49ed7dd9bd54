/*
 * Builds a workshop in memory, with display, sound, player and session objects, and gives tests
 * short calls to add tanks, step time and read the result. The constructor makes the fixed scene;
 * a test then adds tanks and parts, saves progress if it needs any, and creates the manager last,
 * since the manager receives the tanks known at that moment. From there either RunFirstFrame runs
 * the parts' first frame alone, or StartWorkshop loads the saved progress and runs the complete
 * initialisation. The pointers to scene objects are shared by these helpers and the tests.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/TaskLists.h"
#include "game/persistence/PlayerDataManager.h"
#include "game/persistence/SerializationManager.h"
#include "game/player/PlayerController.h"
#include "game/restoration/SaveableTankProperties.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankManager.h"
#include "game/restoration/TankPart.h"
#include "game/restoration/TestTanks.h"
#include "game/shell/GameController.h"
#include "game/shell/SoundController.h"
#include "game/ui/TutorialManager.h"
#include "game/ui/UIController.h"
#include "platform/outline/Outline.h"

using game::PlayerDataManager;
using game::SerializationManager;

namespace workshoptest {

using game::GameController;
using game::PlayerController;
using game::SaveableTankProperties;
using game::SoundController;
using game::Tank;
using game::TankManager;
using game::TankPart;
using game::TaskState;
using game::UIController;

using gametest::kRemovable;
using gametest::kSurface;

// A small workshop scene: the heads-up display with its labels and storage list, the sound
// controller, the player record, the session controller with a camera, the player, tanks with
// parts and the tank manager. Frames run through engine_.Step like the game's.
class Workshop : public enginetest::EngineTest {
 protected:
  // Sixty frames a second, about 0.0167 s each; this is the resolution of the timing checks.
  static constexpr double kFrame = 1.0 / 60.0;

  Workshop() {
    // Holds back the waking of new components until the constructor ends, so that none of them
    // wakes before its references are filled in.
    engine::Engine::DeferAwakeScope scope(engine_);
    BuildHud();
    auto* soundObject = engine_.CreateGameObject("SoundController");
    interactionSource = soundObject->AddComponent<engine::AudioSource>();
    // Set before the source wakes, so that building the scene plays nothing.
    interactionSource->playOnAwake = false;
    sound = soundObject->AddComponent<SoundController>();
    sound->interactionSoundPlayer = interactionSource;
    data = engine_.CreateGameObject("PlayerDataManager")->AddComponent<PlayerDataManager>();
    camera = engine_.CreateGameObject("MainCamera");
    game = engine_.CreateGameObject("GameController")->AddComponent<GameController>();
    game->MainCamera = camera;
    // StartWorkshop runs the workshop start itself; the session controller's own start
    // sequence and countdown stay off here.
    game->setEnabled(false);
    playerObject = engine_.CreateGameObject("Player");
    player = playerObject->AddComponent<PlayerController>();
    game->player = playerObject;
    // A silent clip of 0.2 s. Its name matters, because PlayCount finds plays by clip name.
    taskCompleteSound = engine::AudioClip::Silence("taskComplete", 0.2f);
  }

  // --- scene pieces ---

  engine::GameObject* Child(engine::GameObject* parent, const std::string& name) {
    return engine_.CreateGameObject(name, &parent->transform());
  }

  // Builds the display from labels and buttons and then hands them to the controller. The hover
  // name and the instruction each sit on a plate of their own, and visibility is read from that
  // parent object, not from the text.
  void BuildHud() {
    auto* hud = engine_.CreateGameObject("HUD");
    ui = hud->AddComponent<UIController>();
    auto* namePlate = Child(hud, "NamePlate");
    hoverName = Child(namePlate, "HoverName")->AddComponent<engine::Text>();
    auto* instructionPlate = Child(hud, "InstructionPlate");
    instruction = Child(instructionPlate, "Instruction")->AddComponent<engine::Text>();
    cash = Child(hud, "Cash")->AddComponent<engine::Text>();
    pickButton = Child(hud, "PickButton");
    pickIcon = Child(pickButton, "Icon")->AddComponent<engine::Image>();
    paintButton = Child(hud, "PaintButton")->AddComponent<engine::Button>();
    rustButton = Child(hud, "RustButton")->AddComponent<engine::Button>();
    auto* contentObject = Child(hud, "Content");
    content = contentObject->AddComponent<engine::RectTransform>();
    grid = Child(contentObject, "Grid");
    gridLayout = grid->AddComponent<engine::GridLayoutGroup>();
    // With two fixed columns, three entries take two rows, which adds up to a height of 7 + 120 +
    // 20 + 120 + 5 = 272: top padding, two cells with one vertical gap, bottom padding.
    gridLayout->cellSize = {200, 120};
    gridLayout->spacing = {10, 20};
    gridLayout->padding.top = 7;
    gridLayout->padding.bottom = 5;
    gridLayout->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    gridLayout->constraintCount = 2;

    ui->hoverItemNameText = hoverName;
    ui->instructionsText = instruction;
    ui->cashText = cash;
    ui->pickButton = pickButton;
    // The order counts: the hover test expects index 0, the interact picture, on the pick button.
    ui->interactButtons = {engine::Sprite::Create(nullptr, "interact"),
                           engine::Sprite::Create(nullptr, "carry")};
    // Paint comes first and rust second; code that uses the list by index depends on this order.
    ui->actionButtons = {paintButton, rustButton};
    ui->content = content;
    ui->gridLayoutGroup = gridLayout;
    ui->uiButtonSound = engine::AudioClip::Silence("click", 0.05f);
    // Makes a new storage entry on every call. It captures nothing from the fixture and takes the
    // engine as its argument. The entry is returned without a parent, so the caller has to place
    // it under the grid before StorageEntries can count it.
    ui->partUI = [](engine::Engine& e) {
      engine::Engine::DeferAwakeScope entryScope(e);
      auto* entry = e.CreateGameObject("PartEntry");
      auto* nameBox = e.CreateGameObject("NameBox", &entry->transform());
      e.CreateGameObject("Name", &nameBox->transform())->AddComponent<engine::Text>();
      e.CreateGameObject("Picture", &entry->transform())->AddComponent<engine::Image>();
      // The button carries its own image, with the fill and the price as children; the fill starts
      // at zero.
      auto* button = e.CreateGameObject("Repair", &entry->transform());
      button->AddComponent<engine::Image>();
      button->AddComponent<engine::Button>();
      e.CreateGameObject("Fill", &button->transform())
          ->AddComponent<engine::Image>()
          ->setFillAmount(0);
      e.CreateGameObject("Price", &button->transform())->AddComponent<engine::Text>();
      return entry;
    };
  }

  // Remembers the tank in tanks, the list from which MakeManager and StartWorkshop work.
  Tank* MakeTank(const std::string& name, int id = 0, int reward = 500) {
    Tank* tank = testtanks::MakeTank(engine_, name, id, reward);
    tanks.push_back(tank);
    return tank;
  }

  TankPart* AddPart(Tank* tank, const std::string& name, int id,
                    const std::vector<TaskState>& tasks) {
    return testtanks::AddPart(engine_, tank, name, id, tasks, 300);
  }

  // The tank manager over the tanks made so far (created after the stored settings a test
  // prepared, since it reads "randomNumber" when created).
  TankManager* MakeManager() {
    // The manager must not wake until its tanks and its sound are set, which the scope ensures.
    engine::Engine::DeferAwakeScope scope(engine_);
    manager = engine_.CreateGameObject("TankManager")->AddComponent<TankManager>();
    // The pointers are copied once, so a tank made after this call is unknown to the manager.
    for (Tank* tank : tanks) manager->TotalTanks.push_back(tank);
    manager->taskCompleteSound = taskCompleteSound;
    return manager;
  }

  // The workshop start: saved progress copied into the parts, then the tank manager's
  // multi-frame initialisation, run to its end.
  void StartWorkshop() {
    // A manager the test has already made is kept, with the tanks it was given then.
    if (!manager) MakeManager();
    // The order matters: the parts go through their first run, then receive their saved positions,
    // and the initialisation afterwards derives the scene from those positions.
    engine_.Step(kFrame);
    for (Tank* tank : tanks) tank->LoadTankPartProperties();
    manager->StartCoroutine(manager->InitilizeTank());
    // Four frames cover a second batch of parts as well as the deactivation of the tanks one frame
    // after the start.
    engine_.Run(4, kFrame);
  }

  // Every part's first run, without the tank manager's initialisation.
  void RunFirstFrame() { engine_.Step(kFrame); }

  void Frames(int n) { engine_.Run(n, kFrame); }
  // Takes game time, not a number of frames, and advances it in steps of kFrame.
  void Seconds(double s) { engine_.RunFor(s, kFrame); }

  bool Logged(const std::string& line) { return engine_.log().Contains(line); }
  int LogCount(const std::string& line) { return engine_.log().Count(line); }

  bool PlateShown() const { return instruction->transform().parent()->gameObject().activeSelf(); }
  // Names the material in the first slot, which holds the look; the second slot of a test part is
  // its overlay. Without a material the result is an empty string.
  std::string Look(const TankPart* part) const {
    const auto& m = part->MeshRenderer()->sharedMaterial();
    return m ? m->name() : "";
  }
  // Needs a part that has a box collider, as those from AddPart do; the result of the lookup is
  // used without a null check.
  bool ColliderOn(const TankPart* part) const {
    return part->gameObject().GetComponent<engine::BoxCollider>()->enabled();
  }
  // Must not be called once the part's own outline has been destroyed, because OwnOutline then
  // returns null.
  bool OutlineOn(const TankPart* part) const { return part->OwnOutline()->enabled(); }
  // An entry whose destruction was requested stays a child of the grid until the engine removes
  // it, so such entries are left out of the count.
  int StorageEntries() const {
    int n = 0;
    for (const engine::Transform* t : grid->transform().children())
      if (!t->gameObject().destroyRequested()) ++n;
    return n;
  }
  // The index runs over the grid's children as they stand, including entries that StorageEntries
  // leaves out, and has to be in range.
  engine::GameObject* StorageEntry(int index) const {
    return &grid->transform().GetChild(index)->gameObject();
  }
  int PlayCount(const std::string& clip) {
    return engine_.Get<engine::AudioSystem>().PlayCount(clip);
  }

  void SaveProgress(const Tank* tank, const std::vector<SaveableTankProperties>& records) {
    // A failed assertion leaves this helper but not the test that called it. The helper returns
    // void because the ASSERT macros require that.
    ASSERT_TRUE(SerializationManager::Save(engine_, records, tank->SaveFileName()));
  }

  // These are plain pointers to objects created through the engine; the fixture does not delete
  // them itself.
  UIController* ui = nullptr;
  engine::Text* hoverName = nullptr;
  engine::Text* instruction = nullptr;
  engine::Text* cash = nullptr;
  engine::GameObject* pickButton = nullptr;
  engine::Image* pickIcon = nullptr;
  engine::Button* paintButton = nullptr;
  engine::Button* rustButton = nullptr;
  engine::RectTransform* content = nullptr;
  engine::GameObject* grid = nullptr;
  engine::GridLayoutGroup* gridLayout = nullptr;
  SoundController* sound = nullptr;
  engine::AudioSource* interactionSource = nullptr;
  PlayerDataManager* data = nullptr;
  engine::GameObject* camera = nullptr;
  GameController* game = nullptr;
  engine::GameObject* playerObject = nullptr;
  PlayerController* player = nullptr;
  // Null until MakeManager runs, which StartWorkshop uses to decide whether it still has to create
  // one. A later MakeManager call replaces the pointer but does not destroy the earlier manager.
  TankManager* manager = nullptr;
  // Holds the tanks in creation order. A test that destroys a tank has to remove it here as well,
  // or the pointer is left dangling.
  std::vector<Tank*> tanks;
  engine::AudioClipPtr taskCompleteSound;
};

}  // namespace workshoptest
