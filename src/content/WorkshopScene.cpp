#include "content/WorkshopScene.h"

#include <cmath>

#include "content/HandlerBinding.h"
#include "content/SceneKit.h"
#include "content/Sounds.h"
#include "content/UiKit.h"
#include "content/Workshop3D.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/localization/LocalizedLabel.h"
#include "game/player/Computer.h"
#include "game/player/EnvTesting.h"
#include "game/player/FirstPersonController.h"
#include "game/player/PlayerInteraction.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankManager.h"
#include "game/shell/GameController.h"
#include "game/shell/GamePlaySound.h"
#include "game/ui/ControlsHint.h"
#include "game/ui/MailEntryTemplate.h"
#include "game/ui/PartEntryTemplate.h"
#include "game/ui/TutorialManager.h"
#include "game/ui/TutorialTriggerDetecter.h"
#include "game/ui/UIController.h"
#include "platform/controls/ButtonHandler.h"
#include "platform/controls/OnScreenJoystick.h"
#include "platform/controls/TouchPad.h"
#include "platform/painting/ParticleToggleComponent.h"

using game::Computer;
using game::ControlsHint;
using game::EnvTesting;
using game::FirstPersonController;
using game::GameController;
using game::GamePlaySound;
namespace localized_label = game::localized_label;
using game::MailEntryTemplate;
using game::PartEntryTemplate;
using game::PlayerInteraction;
using game::Tank;
using game::TankManager;
using game::TutorialManager;
using game::TutorialTriggerDetecter;
using game::UIController;

namespace content {

namespace {

using engine::Vector2;
using engine::Vector3;

// Where the tutorial's HUD targets sit (their centres, in canvas units from their anchor), so
// the arrows that point at them follow the layout.
constexpr Vector2 kToolBarTopRight{-420, -30};
constexpr float kToolBarHeight = 100;
constexpr Vector2 kDisassemblyButton{kToolBarTopRight.x - 1200 + 130,
                                     kToolBarTopRight.y - kToolBarHeight / 2};
constexpr Vector2 kTankPartsButton{kToolBarTopRight.x - 1200 + 880 + 150,
                                   kToolBarTopRight.y - kToolBarHeight / 2};
constexpr Vector2 kPcPanelSize{1600, 900};
constexpr Vector2 kPcCloseButton{kPcPanelSize.x / 2 - 20 - 45, kPcPanelSize.y / 2 - 20 - 45};

// Every handler goes through the live controller, so a button outliving it does nothing.
template <class F>
std::function<void()> OnUi(F f) {
  return [f] {
    if (auto* ui = UIController::instance.get()) f(*ui);
  };
}

std::shared_ptr<engine::Sprite> Icon(const std::string& name, engine::Color32 c, bool ring) {
  constexpr int n = 32;
  auto t = engine::Texture2D::Create(n, n, name, {0, 0, 0, 0});
  auto px = t->EditPixels();
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float dx = static_cast<float>(x) - n / 2.0f + 0.5f,
            dy = static_cast<float>(y) - n / 2.0f + 0.5f;
      float d = std::sqrt(dx * dx + dy * dy) / (n / 2.0f);
      bool on = ring ? (d < 0.95f && d > 0.6f) || d < 0.25f : d < 0.95f;
      if (on) px[static_cast<std::size_t>(y * n + x)] = c;
    }
  t->Apply();
  return engine::Sprite::Create(t, name);
}

// A press-and-hold button: down and up handlers instead of a click.
engine::Button* HoldButton(engine::Engine& e, const std::string& name, engine::GameObject* parent,
                           Vector2 anchor, Vector2 pos, Vector2 size, const std::string& caption,
                           const std::string& down, const std::string& up,
                           std::function<void()> onDown, std::function<void()> onUp) {
  // A dark face: the tools held in front of the view are bright (an orange sander), and the
  // caption must read over whatever is behind the button.
  engine::Button* b =
      ui::Button(e, name, parent, anchor, pos, size, caption, "", nullptr, ui::kButtonDark);
  b->onPointerDown.AddListener(std::move(onDown));
  b->onPointerUp.AddListener(std::move(onUp));
  auto* binding = b->GetComponent<HandlerBinding>();
  binding->handler.clear();
  binding->downHandler = down;
  binding->upHandler = up;
  return b;
}

// A bobbing arrow that marks what a tutorial step is about; its animator lets the tutorial
// write the step's text when the step begins.
engine::GameObject* StepMarker3D(engine::Engine& e, const std::string& name, Vector3 at) {
  auto* o = e.CreateGameObject(name);
  o->transform().setPosition(at);
  Prop(e, "Arrow", engine::PrimitiveType::Cylinder, {0.35f, 0.7f, 0.35f}, {}, {1, 0.8f, 0.1f},
       &o->transform(), false);
  auto clip = engine::AnimationClip::Create("Bob");
  clip->loop = true;
  clip->AddPositionKeys("Arrow", {{0, {0, 0, 0}}, {0.5f, {0, 0.3f, 0}}, {1.0f, {0, 0, 0}}});
  auto controller = engine::AnimatorController::Create("Marker");
  controller->AddState("Bob", clip);
  o->AddComponent<engine::Animator>()->setController(controller);
  o->SetActive(false);
  return o;
}

// Which way a tutorial arrow points.
enum class Points { Up, Down, Left, Right };

// A yellow arrow with a dark rim, drawn pointing `way`.
std::shared_ptr<engine::Sprite> ArrowSprite(Points way) {
  constexpr int n = 64;
  auto t = engine::Texture2D::Create(n, n, "Tutorial Arrow", {0, 0, 0, 0});
  auto px = t->EditPixels();
  // Along the arrow u runs from its tail (0) to its tip (1); v across it from -1 to 1.
  const auto inside = [](float u, float v, float grow) {
    const float head = 0.55f;
    if (u < -grow || u > 1 + grow) return false;
    if (u < head) return std::abs(v) <= 0.28f + grow;
    return std::abs(v) <= (1 - u) / (1 - head) * (0.95f + grow) + grow;
  };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float fx = (static_cast<float>(x) + 0.5f) / n, fy = (static_cast<float>(y) + 0.5f) / n;
      float u = 0, v = 0;
      switch (way) {
        case Points::Right:
          u = fx, v = fy * 2 - 1;
          break;
        case Points::Left:
          u = 1 - fx, v = fy * 2 - 1;
          break;
        case Points::Up:
          u = fy, v = fx * 2 - 1;
          break;
        case Points::Down:
          u = 1 - fy, v = fx * 2 - 1;
          break;
      }
      engine::Color32& p = px[static_cast<std::size_t>(y * n + x)];
      if (inside(u, v, -0.06f))
        p = {255, 204, 26, 255};
      else if (inside(u, v, 0))
        p = {40, 30, 0, 255};
    }
  t->Apply();
  return engine::Sprite::Create(t, "Tutorial Arrow");
}

// A tutorial step's pointer on the HUD: an arrow beside the target at `target` (the anchor's
// point of the canvas plus that offset), pointing at it from the given side, so it hides
// neither the target nor its caption.
engine::GameObject* StepMarkerUi(engine::Engine& e, const std::string& name,
                                 engine::GameObject* canvas, Vector2 anchor, Vector2 target,
                                 Points way, float gap) {
  constexpr float kSize = 90;
  const float away = gap + kSize / 2;
  Vector2 pos = target;
  switch (way) {
    case Points::Up:
      pos.y -= away;
      break;
    case Points::Down:
      pos.y += away;
      break;
    case Points::Left:
      pos.x += away;
      break;
    case Points::Right:
      pos.x -= away;
      break;
  }
  auto* o = ui::Rect(e, name, canvas, anchor, pos, {kSize, kSize});
  o->GetComponent<engine::RectTransform>()->pivot = {0.5f, 0.5f};
  auto* arrow =
      ui::Panel(e, "Arrow", o, {0.5f, 0.5f}, {0, 0}, {kSize, kSize}, engine::Color::white());
  arrow->sprite = ArrowSprite(way);
  arrow->raycastTarget = false;
  auto clip = engine::AnimationClip::Create("Pulse");
  clip->loop = true;
  clip->AddScaleKeys("Arrow", {{0, {1, 1, 1}}, {0.4f, {1.15f, 1.15f, 1}}, {0.8f, {1, 1, 1}}});
  auto controller = engine::AnimatorController::Create("Marker");
  controller->AddState("Pulse", clip);
  o->AddComponent<engine::Animator>()->setController(controller);
  o->SetActive(false);
  return o;
}

// The toggle sits on `holder` and plays the tool's spray. The controller looks for the first
// toggle on an active object when it starts, so the sander's lives on the (active) tool itself
// and the painting gun's on its spray, which is off until the gun is carried.
platform::painting::ParticleToggleComponent* AddSprayToggle(engine::GameObject* tool, bool onTool) {
  if (!tool) return nullptr;
  auto* ps = tool->GetComponentInChildren<engine::ParticleSystem>(true);
  if (!ps) return nullptr;
  engine::GameObject& holder = onTool ? *tool : ps->gameObject();
  auto* toggle = holder.AddComponent<platform::painting::ParticleToggleComponent>();
  toggle->targetParticleSystem = ps;
  return toggle;
}

// The per-scene managers: session controller, tank manager, sound player, view ray, computer.
void AddManagers(engine::Engine& e, const Workshop3D& w, const Sounds& sounds) {
  auto* managers = e.CreateGameObject("Managers");
  auto* game = managers->AddComponent<GameController>();
  game->MainCamera = w.camera;
  game->player = w.player;

  auto* tankManager = e.CreateGameObject("TankManager")->AddComponent<TankManager>();
  for (Tank* t : w.tanks) tankManager->TotalTanks.push_back(t);
  tankManager->PaintableTank = w.paintableTank;
  tankManager->taskCompleteSound = sounds.taskComplete;

  auto* soundObject = e.CreateGameObject("GamePlaySound");
  auto* playSound = soundObject->AddComponent<GamePlaySound>();
  playSound->gameSound = soundObject->AddComponent<engine::AudioSource>();
  auto* spray = soundObject->AddComponent<engine::AudioSource>();
  spray->loop = true;
  playSound->sprayGun = spray;
  auto* sander = soundObject->AddComponent<engine::AudioSource>();
  sander->loop = true;
  playSound->rustingMachine = sander;
  AddWorkshopAudio(e, *playSound, w.sandingTool);

  w.camera->AddComponent<PlayerInteraction>()->envInteractionDistance = 3.5f;
  w.computer->AddComponent<Computer>();
  if (auto* fpc = w.player->GetComponent<FirstPersonController>()) {
    // A person's brisk pace indoors, not a sprint: 2 m/s (7 km/h), 3.5 m/s hurrying.
    fpc->m_WalkSpeed = 2.0f;
    fpc->m_RunSpeed = 3.5f;
    // A person's hop, about 0.45 m high under the controller's doubled gravity, not the stock
    // controller's 2.5 m leap onto the tank's deck.
    fpc->m_JumpSpeed = 4.2f;
    fpc->m_FootstepSounds = sounds.footsteps;
    fpc->m_JumpSound = sounds.jump;
    fpc->m_LandSound = sounds.land;
  }
}

// The joystick bottom left and the look pad under everything on the right.
void AddMovementControls(engine::Engine& e, engine::GameObject* hud, const Workshop3D& w) {
  auto* pad = ui::Panel(e, "Look Pad", hud, {1, 0.5f}, {0, 0}, {1100, 1080}, {0, 0, 0, 0});
  // The right 57 % of the screen at every aspect ratio, the centre included, however wide the
  // canvas is: the crosshair and a drag or click at the centre are on the view.
  pad->rectTransform()->Set({1 - 1100.0f / 1920.0f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto* touchPad = pad->gameObject().AddComponent<platform::controls::TouchPad>();
  touchPad->horizontalAxisName = "Mouse X";
  touchPad->verticalAxisName = "Mouse Y";
  auto* stickBack = ui::Panel(e, "Joystick", hud, {0, 0}, {80, 80}, {320, 320}, {1, 1, 1, 0.18f});
  auto* handle = ui::Panel(e, "Handle", &stickBack->gameObject(), {0.5f, 0.5f}, {0, 0}, {130, 130},
                           {1, 1, 1, 0.45f});
  handle->raycastTarget = false;
  auto* joystick = stickBack->gameObject().AddComponent<platform::controls::OnScreenJoystick>();
  joystick->background = stickBack->rectTransform();
  joystick->handle = handle->rectTransform();
  if (auto* fpc = w.player->GetComponent<FirstPersonController>()) fpc->joystick = joystick;

  // Above the stick, within the same thumb's reach: held, it drives the virtual "Jump" button
  // that the movement controller reads.
  // The button's own press and release events are wired to the handler's down and up states.
  auto* jumpObject = e.CreateGameObject("Jump Handler", &hud->transform());
  auto* jump = jumpObject->AddComponent<platform::controls::ButtonHandler>();
  jump->Name = "Jump";
  engine::Ref<platform::controls::ButtonHandler> handler = jump;
  engine::Button* face = HoldButton(
      e, "Jump Button", hud, {0, 0}, {120, 440}, {240, 110}, "Jump", "Jump", "Jump",
      [handler] {
        if (handler) handler->SetDownState();
      },
      [handler] {
        if (handler) handler->SetUpState();
      });
  jumpObject->transform().SetParent(&face->transform(), false);
}

// The line under a hint that names the controls, in smaller type: the desktop's or the touch
// screen's, as the front end expects, then as the player's input shows.
void AddControlsLine(engine::Engine& e, engine::GameObject* panel, bool desktopControls) {
  const char* key = desktopControls ? kDesktopControlsHint : kTouchControlsHint;
  auto* line = ui::Label(e, "Controls Hint", panel, {0.5f, 0}, {0, 10}, {1030, 70}, key, 25);
  line->color = {0.82f, 0.84f, 0.86f, 1};
  auto* hint = line->gameObject().AddComponent<ControlsHint>();
  hint->desktopHint = kDesktopControlsHint;
  hint->touchHint = kTouchControlsHint;
  hint->touchScreen = !desktopControls;
}

// Cash, ad countdown, the name of what is looked at, the instruction line, the tutorial text
// with the controls under it.
void AddStatusDisplays(engine::Engine& e, engine::GameObject* hud, UIController* ui,
                       bool desktopControls) {
  ui->cashText = ui::CashPlate(e, hud, {1, 1}, {-30, -30}, {360, 90}, 46);
  // The figure follows the language's digits, like every other number on screen.
  localized_label::Localize(*ui->cashText);
  ui->adTimerText = ui::Label(e, "Ad Timer", hud, {1, 1}, {-30, -130}, {360, 60}, "", 34);
  // Below the crosshair: the spot being worked on above it stays in sight.
  auto* namePlate = ui::Panel(e, "Name Plate", hud, {0.5f, 0.5f}, {0, -60}, {600, 70});
  ui->hoverItemNameText =
      ui::Label(e, "Hover Name", &namePlate->gameObject(), {0.5f, 0.5f}, {0, 0}, {580, 60}, "", 38);
  // The plate's text is built in the current language each frame (name and figure).
  localized_label::AddFixer(*ui->hoverItemNameText);
  auto* instructionPlate = ui::Panel(e, "Instruction Plate", hud, {0.5f, 1}, {0, -150}, {1100, 90},
                                     {0.1f, 0.11f, 0.13f, 0.94f});
  instructionPlate->raycastTarget = false;
  ui->instructionsText = ui::Label(e, "Instruction", &instructionPlate->gameObject(), {0.5f, 0.5f},
                                   {0, 0}, {1080, 80}, "", 40);
  localized_label::Localize(*ui->instructionsText);
  ui->instructioPanel = &instructionPlate->gameObject();

  // The tutorial's text at the bottom centre: clear of the joystick and the tool buttons, below
  // the computer's mail and the tank, and above every panel so it is read while they are open.
  auto* tutorialPanel = ui::Panel(e, "Tutorial Panel", hud, {0.5f, 0}, {0, 24}, {1060, 180},
                                  {0.1f, 0.11f, 0.13f, 0.94f});
  tutorialPanel->raycastTarget = false;
  ui->tutorialPanelText =
      ui::Label(e, "Tutorial Text", &tutorialPanel->gameObject(), {0.5f, 1}, {0, -12}, {1030, 80},
                "Walk to the marked area in the workshop.", 34);
  AddControlsLine(e, &tutorialPanel->gameObject(), desktopControls);
  auto* popup = ui::Panel(e, "Instruction Popup", hud, {0.5f, 0}, {0, 24}, {1060, 180});
  popup->raycastTarget = false;
  ui::Label(e, "Popup Text", &popup->gameObject(), {0.5f, 1}, {0, -12}, {1030, 80},
            "Use the See What's Left button to highlight the parts that still need work.", 30);
  AddControlsLine(e, &popup->gameObject(), desktopControls);
  ui->InstrutionPopup = &popup->gameObject();
}

// The interact button and the press-and-hold paint and rust buttons.
void AddActionButtons(engine::Engine& e, engine::GameObject* hud, UIController* ui) {
  // Interact button: its first child is the icon.
  auto* pick = ui::Button(e, "Interact Button", hud, {1, 0}, {-60, 330}, {200, 200}, "",
                          "OnInteractBtnPressed",
                          OnUi([](UIController& c) { c.OnInteractBtnPressed(); }), {1, 1, 1, 0.3f});
  auto* pickIcon = ui::Panel(e, "Icon", &pick->gameObject(), {0.5f, 0.5f}, {0, 0}, {130, 130},
                             engine::Color::white());
  pickIcon->raycastTarget = false;
  pickIcon->gameObject().transform().SetSiblingIndex(0);
  ui->pickButton = &pick->gameObject();

  engine::Button* paint = HoldButton(e, "Paint Button", hud, {1, 0}, {-300, 80}, {220, 150},
                                     "Paint", "OnPointerDownPaint", "OnPointerUpPaint",
                                     OnUi([](UIController& c) { c.OnPointerDownPaint(); }),
                                     OnUi([](UIController& c) { c.OnPointerUpPaint(); }));
  engine::Button* rust = HoldButton(e, "Rust Button", hud, {1, 0}, {-300, 80}, {220, 150},
                                    "Remove Rust", "OnPointerDownRust", "OnPointerUpRust",
                                    OnUi([](UIController& c) { c.OnPointerDownRust(); }),
                                    OnUi([](UIController& c) { c.OnPointerUpRust(); }));
  ui->actionButtons = {paint, rust};
}

// The modes and tool bar along the top right, the storage and pause buttons.
void AddToolBar(engine::Engine& e, engine::GameObject* hud) {
  auto* bar = ui::Rect(e, "Tool Bar", hud, {1, 1}, kToolBarTopRight, {1200, kToolBarHeight});
  ui::Button(e, "Disassembly Button", bar, {0, 0.5f}, {0, 0}, {260, 90}, "Disassembly",
             "OnPressDisasmbling", OnUi([](UIController& c) { c.OnPressDisasmbling(); }),
             ui::kButtonDark);
  ui::Button(e, "Assembly Button", bar, {0, 0.5f}, {280, 0}, {260, 90}, "Assembly",
             "OnOressAssembly", OnUi([](UIController& c) { c.OnOressAssembly(); }),
             ui::kButtonDark);
  ui::Button(e, "See What Left Button", bar, {0, 0.5f}, {560, 0}, {300, 90}, "See What's Left",
             "OnPressSeeWhatLeft", OnUi([](UIController& c) { c.OnPressSeeWhatLeft(); }),
             ui::kButtonDark);
  ui::Button(e, "Tank Parts Button", bar, {0, 0.5f}, {880, 0}, {300, 90}, "Tank Parts",
             "OnPressTankPartsPanel", OnUi([](UIController& c) { c.OnPressTankPartsPanel(); }),
             ui::kButtonDark);
  ui::Button(e, "Storage Button", hud, {0, 1}, {30, -150}, {240, 80}, "Storage",
             "OnPressStoragePanel", OnUi([](UIController& c) { c.OnPressStoragePanel(); }),
             ui::kButtonDark);
  ui::Button(e, "Pause Button", hud, {1, 1}, {-30, -200}, {120, 90}, "II", "OnPressPause",
             OnUi([](UIController& c) { c.OnPressPause(); }), ui::kButtonDark);
}

void AddPausePanel(engine::Engine& e, engine::GameObject* hud, UIController* ui) {
  auto* pausePanel = ui::ModalPanel(e, "Pause Panel", hud, {0, 0}, {700, 640});
  ui::Label(e, "Paused", &pausePanel->gameObject(), {0.5f, 1}, {0, -30}, {600, 90}, "Paused", 60);
  ui::Button(e, "Resume Button", &pausePanel->gameObject(), {0.5f, 1}, {0, -160}, {460, 100},
             "Resume", "OnPressResume", OnUi([](UIController& c) { c.OnPressResume(); }));
  ui::Button(e, "Save Button", &pausePanel->gameObject(), {0.5f, 1}, {0, -280}, {460, 100}, "Save",
             "OnPressSaveBtn", OnUi([](UIController& c) { c.OnPressSaveBtn(); }), ui::kButtonDark);
  ui::Button(e, "Settings Button", &pausePanel->gameObject(), {0.5f, 1}, {0, -400}, {460, 100},
             "Settings", "OnPressSetting", OnUi([](UIController& c) { c.OnPressSetting(); }),
             ui::kButtonDark);
  ui::Button(e, "Home Button", &pausePanel->gameObject(), {0.5f, 1}, {0, -520}, {460, 100}, "Home",
             "OnPressHome", OnUi([](UIController& c) { c.OnPressHome(); }), ui::kButtonDark);
  ui->pausePanel = &ui::ModalRoot(*pausePanel);
}

// The storage list: a scroll view whose content's first child is the grid of entries.
void AddStoragePanel(engine::Engine& e, engine::GameObject* hud, UIController* ui) {
  auto* storage = ui::ModalPanel(e, "Storage Panel", hud, {0, 0}, {1500, 860});
  // Both the storage and the tank parts buttons open this list: its title says what it holds.
  ui::Label(e, "Storage Title", &storage->gameObject(), {0.5f, 1}, {0, -20}, {1100, 80},
            "Parts waiting for repair", 54);
  auto* view = ui::Panel(e, "Viewport", &storage->gameObject(), {0.5f, 0}, {0, 40}, {1420, 680},
                         {0, 0, 0, 0.25f});
  auto* scroll = view->gameObject().AddComponent<engine::ScrollRect>();
  scroll->horizontal = false;
  auto* contentObject = ui::Rect(e, "Content", &view->gameObject(), {0.5f, 1}, {0, 0}, {1420, 680});
  contentObject->GetComponent<engine::RectTransform>()->pivot = {0.5f, 1};
  auto* gridObject = ui::Fill(e, "Grid", contentObject);
  auto* grid = gridObject->AddComponent<engine::GridLayoutGroup>();
  grid->cellSize = {320, 300};
  grid->spacing = {20, 20};
  grid->constraintCount = 4;
  scroll->content = contentObject->GetComponent<engine::RectTransform>();
  ui->content = contentObject->GetComponent<engine::RectTransform>();
  ui->gridLayoutGroup = grid;
  ui->partUI = PartEntryTemplate{};
  ui::Button(e, "Close Storage Button", &storage->gameObject(), {1, 1}, {-20, -20}, {90, 90}, "X",
             "OnPressCloseStroagePanel",
             OnUi([](UIController& c) { c.OnPressCloseStroagePanel(); }), ui::kButtonDark);
  ui->storagePanel = &ui::ModalRoot(*storage);
  ui->tankPartPanel = &ui::ModalRoot(*storage);
}

// The computer: its screen, the mailbox with the order mails, and the opened mail.
void AddComputerPanels(engine::Engine& e, engine::GameObject* hud, UIController* ui) {
  auto* pc = ui::ModalPanel(e, "PC Panel", hud, {0, 0}, kPcPanelSize, {0.05f, 0.12f, 0.2f, 1});
  ui::Label(e, "PC Title", &pc->gameObject(), {0.5f, 1}, {0, -20}, {900, 80}, "Computer", 54);
  // The mailbox's desktop icon: an envelope over its name, both inside the tile.
  auto* mailIcon = ui::Button(
      e, "Mailbox Icon", &pc->gameObject(), {0, 1}, {60, -140}, {240, 200}, "",
      "OnPressMailBoxIcon", OnUi([](UIController& c) { c.OnPressMailBoxIcon(); }), ui::kButtonDark);
  auto* envelope = ui::Panel(e, "Envelope", &mailIcon->gameObject(), {0.5f, 1}, {0, -25}, {130, 90},
                             {0.93f, 0.9f, 0.8f, 1});
  envelope->raycastTarget = false;
  auto* flap = ui::Panel(e, "Flap", &envelope->gameObject(), {0.5f, 1}, {0, 0}, {130, 30},
                         {0.75f, 0.7f, 0.6f, 1});
  flap->raycastTarget = false;
  ui::Label(e, "Mailbox Caption", &mailIcon->gameObject(), {0.5f, 0}, {0, 12}, {220, 60}, "Mailbox",
            40);
  ui::Button(e, "Close PC Button", &pc->gameObject(), {1, 1}, {-20, -20}, {90, 90}, "X",
             "OnPressClosePcPanel", OnUi([](UIController& c) { c.OnPressClosePcPanel(); }),
             ui::kButtonDark);
  auto* mailbox = ui::Panel(e, "Mailbox Panel", &pc->gameObject(), {0.5f, 0.5f}, {100, -40},
                            {1200, 700}, {0.9f, 0.9f, 0.88f, 1});
  ui::Label(e, "Mailbox Title", &mailbox->gameObject(), {0.5f, 1}, {0, -10}, {800, 70}, "Mailbox",
            46)
      ->color = {0.1f, 0.1f, 0.1f, 1};
  auto* mailParent =
      ui::Rect(e, "Mail Entries", &mailbox->gameObject(), {0.5f, 0.5f}, {0, -30}, {1100, 560});
  ui->mailPrefabParent = mailParent;
  ui::Button(e, "Close Mailbox Button", &mailbox->gameObject(), {1, 1}, {-10, -10}, {80, 80}, "X",
             "OnPressCloseMailBoxPanel",
             OnUi([](UIController& c) { c.OnPressCloseMailBoxPanel(); }), ui::kButtonDark);
  ui::Button(e, "Open Mail Button", &mailbox->gameObject(), {0, 1}, {10, -10}, {160, 80}, "Open",
             "OnPressOpenInMailBoxPanel",
             OnUi([](UIController& c) { c.OnPressOpenInMailBoxPanel(); }), ui::kButtonDark);
  auto* openMail = ui::Panel(e, "Open Mail Panel", &pc->gameObject(), {0.5f, 0.5f}, {0, 0},
                             {1000, 600}, {0.95f, 0.95f, 0.92f, 1});
  int k = 0;
  for (const char* which : {"CloseButton", "DeclineButton", "AcceptButton"}) {
    std::string arg = which;
    auto* b =
        ui::Button(e, which, &openMail->gameObject(), {0.5f, 0},
                   {-300.0f + 300.0f * static_cast<float>(k++), 30}, {260, 90},
                   arg == "CloseButton"     ? "Close"
                   : arg == "DeclineButton" ? "Decline"
                                            : "Accept",
                   "OpenMailBoxButtonRef",
                   OnUi([arg](UIController& c) { c.OpenMailBoxButtonRef(arg); }), ui::kButtonDark);
    b->GetComponent<HandlerBinding>()->argument = arg;
  }
  ui->openMailPanel = &openMail->gameObject();
  ui->mailBoxPanel = &mailbox->gameObject();
  ui->pcOpenPanel = &ui::ModalRoot(*pc);
}

// One stacking order for the HUD, back to front: the controls and displays, the modal panels,
// the tutorial's text and arrows (they point into the panels), the pause button (always within
// reach), the pause panel, and last the messages, which no panel hides.
void StackHud(engine::GameObject& hud) {
  for (const char* name :
       {"Storage Panel", "PC Panel", "Tutorial Panel", "Instruction Popup", "Tutorial Step 2",
        "Tutorial Step 3", "Tutorial Step 5", "Pause Button", "Pause Panel", "Instruction Plate"}) {
    if (engine::Transform* t = hud.transform().Find(name)) t->SetAsLastSibling();
  }
}

// Each tank's order mail.
void AddOrderMails(const Workshop3D& w, const TanksData& data) {
  for (std::size_t i = 0; i < w.tanks.size(); ++i) {
    const auto& mail = data.tanks[i].mail;
    w.tanks[i]->mailPrefab =
        MailEntryTemplate{mail.from, mail.subject, mail.icon, data.tanks[i].reward};
  }
  const auto& paintMail = data.paintableTank.mail;
  w.paintableTank->mailPrefab = MailEntryTemplate{paintMail.from, paintMail.subject, paintMail.icon,
                                                  data.paintableTank.reward};
}

// The tutorial's steps: a marker each (in the room or on the HUD) with the step's text.
void AddTutorial(engine::Engine& e, engine::GameObject* hud, const Workshop3D& w) {
  auto* tutorialObject = e.CreateGameObject("TutorialManager");
  auto* tutorial = tutorialObject->AddComponent<TutorialManager>();
  tutorial->footStepsTools = w.footSteps;
  std::vector<engine::GameObject*> steps = {
      StepMarker3D(e, "Tutorial Step 0", {0, 2.2f, 0}),
      StepMarker3D(e, "Tutorial Step 1", {7, 2.2f, -2}),
      // The computer's close button, from its left.
      StepMarkerUi(e, "Tutorial Step 2", hud, {0.5f, 0.5f}, kPcCloseButton, Points::Right, 60),
      // The disassembly button and the tank parts button, from below.
      StepMarkerUi(e, "Tutorial Step 3", hud, {1, 1}, kDisassemblyButton, Points::Up, 55),
      StepMarker3D(e, "Tutorial Step 4", {0, 3.4f, 6}),
      StepMarkerUi(e, "Tutorial Step 5", hud, {1, 1}, kTankPartsButton, Points::Up, 55),
  };
  // The trigger zone lives inside step 0's objects, so it reports only while step 0 is shown.
  w.tutorialZone->transform().SetParent(&steps[0]->transform(), true);
  w.tutorialZone->AddComponent<TutorialTriggerDetecter>();
  const char* texts[] = {"Walk to the marked area in the workshop.",
                         "Open the computer and accept the order in your mail.",
                         "Close the computer and go to the tank.",
                         "Press the disassembly button.",
                         "Look at a part of the tank and take it off.",
                         "Open the tank parts panel to see the removed parts."};
  for (std::size_t i = 0; i < steps.size(); ++i) tutorial->tutorial.push_back({steps[i], texts[i]});
}

// The day and night lighting test aid: the day set is the workshop's own look, the night set a
// dark sky and fog. The workshop bakes no light maps, so both sets carry none. It is carried
// switched off: its keys (A, S, D) are the desktop's walking keys, and a player walking left or
// back must not switch the lighting; a tester switches it on.
void AddLightingTest(engine::Engine& e, engine::GameObject* hud) {
  const auto& look = e.Get<engine::RenderSettings>();
  auto* env = e.CreateGameObject("Environment Test")->AddComponent<EnvTesting>();
  env->daySkybox =
      engine::Material::Create("Day Sky", look.skybox ? look.skybox->color() : look.skyColor);
  env->dayFogColor = look.fogColor;
  env->nightSkybox = engine::Material::Create("Night Sky", {0.03f, 0.04f, 0.08f, 1});
  env->nightFogColor = {0.07f, 0.08f, 0.12f, 1};
  // An empty panel (nothing drawn) for the D key to move.
  env->testPanel = ui::Rect(e, "Lighting Test Panel", hud, {1, 1}, {-200, -300}, {400, 120});
  env->setEnabled(false);
}

}  // namespace

void BuildWorkshopScene(engine::Engine& e, const TanksData& data, bool desktopControls) {
  Workshop3D w = BuildWorkshop3D(e, data);
  auto* sandingToggle = AddSprayToggle(w.sandingTool, true);
  auto* paintingToggle = AddSprayToggle(w.paintingGun, false);
  const Sounds& sounds = Sounds::Get();
  AddManagers(e, w, sounds);

  // The heads-up display, owned by the UI controller.
  auto* hud = ui::Canvas(e, "HUD", 10);
  auto* ui = hud->AddComponent<UIController>();
  ui->uiButtonSound = sounds.click;
  ui->sandingToggleParticle = sandingToggle;
  ui->paintingToggleParticle = paintingToggle;
  ui->sprayPaintSound = sounds.sprayHiss;
  ui->rustingMachine = sounds.sander;
  ui->interactButtons = {Icon("Interact", {255, 255, 255, 255}, true),
                         Icon("Hand", {255, 200, 80, 255}, false)};
  AddMovementControls(e, hud, w);
  AddStatusDisplays(e, hud, ui, desktopControls);
  AddActionButtons(e, hud, ui);
  AddToolBar(e, hud);
  AddPausePanel(e, hud, ui);
  AddStoragePanel(e, hud, ui);
  AddComputerPanels(e, hud, ui);
  AddOrderMails(w, data);
  AddTutorial(e, hud, w);
  AddLightingTest(e, hud);
  StackHud(*hud);
}

}  // namespace content
