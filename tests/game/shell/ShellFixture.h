/*
 * Gives shell tests an engine with two scenes that are rebuilt from code at each load, plus short
 * accessors to what those scenes contain. The constructor only makes sprites and registers the
 * builders; the objects appear when StartMenu or GoToWorkshop loads a scene and steps a few
 * frames. The builders read fixture members such as tips, playerStart and withLocalization during
 * the load, so a test changes them, and any stored settings, beforehand. The accessors go through
 * static instance pointers, which makes them usable only once the scene that creates those
 * components has been loaded.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/ads/AdsMediationManager.h"
#include "game/localization/FixArabicLegacyText.h"
#include "game/localization/LocalizationManager.h"
#include "game/localization/LocalizeText.h"
#include "game/persistence/PlayerDataManager.h"
#include "game/player/FirstPersonController.h"
#include "game/shell/GameController.h"
#include "game/shell/GameManager.h"
#include "game/shell/GamePlaySound.h"
#include "game/shell/MainMenu.h"
#include "game/shell/SoundController.h"

using game::PlayerDataManager;

namespace shelltest {

using game::FirstPersonController;
using game::FixArabicLegacyText;
using game::GameController;
using game::GameManager;
using game::GamePlaySound;
using game::LocalizationManager;
using game::LocalizeText;
using game::MainMenu;
using game::SoundController;

// The two scenes as the game lays them out, reduced to what the shell touches: scene 0 holds the
// application-wide components (game manager with its settings panel and loading screen, sound
// controller, player-data manager, ads front door) and the main menu; scene 1 holds the session
// controller, the player's body and the in-workshop sound player.
class Shell : public enginetest::EngineTest {
 protected:
  Shell() {
    for (int i = 0; i < 2; ++i) {
      // Index 0 is the picture for off and index 1 the picture for on, the same order as
      // onOffText, so one 0 or 1 switch value selects both.
      soundSprites.push_back(Sprite("sound" + std::to_string(i)));
      musicSprites.push_back(Sprite("music" + std::to_string(i)));
    }
    for (int i = 0; i < 3; ++i) pictures.push_back(Sprite("picture" + std::to_string(i)));
    // The builder runs again at every load of its scene, with the values the fixture members have
    // at that moment.
    engine_.RegisterScene(0, "menu", [this](engine::Engine& e) { BuildMenu(e); });
    engine_.RegisterScene(1, "workshop", [this](engine::Engine& e) { BuildWorkshop(e); });
  }

  static std::shared_ptr<engine::Sprite> Sprite(const std::string& name) {
    return engine::Sprite::Create(engine::Texture2D::Create(2, 2, name), name);
  }

  // The new element hangs under parent, which is dereferenced and so must not be null. T has to be
  // a component type, since it is added next to the RectTransform.
  template <class T>
  T* Ui(engine::GameObject* parent, const std::string& name) {
    auto* go = engine_.CreateGameObject(name, &parent->transform());
    go->AddComponent<engine::RectTransform>();
    return go->AddComponent<T>();
  }

  // A return to the menu builds a second set of the application-wide components beside any that
  // outlived the first visit. The components themselves have to settle which one stays.
  void BuildMenu(engine::Engine& e) {
    auto* shellGo = e.CreateGameObject("GameManager");
    shellGo->AddComponent<engine::Canvas>();
    shellGo->AddComponent<engine::RectTransform>();
    auto* gm = shellGo->AddComponent<GameManager>();
    auto* panel = e.CreateGameObject("SettingPanel", &shellGo->transform());
    panel->AddComponent<engine::RectTransform>();
    gm->SettingPanel = panel;
    gm->soundBtn = Ui<engine::Image>(panel, "SoundBtn");
    gm->musicBtn = Ui<engine::Image>(panel, "MusicBtn");
    gm->soundText = Ui<engine::Text>(panel, "SoundText");
    gm->musicText = Ui<engine::Text>(panel, "MusicText");
    gm->versionText = Ui<engine::Text>(panel, "Version");
    auto* dropdown = Ui<engine::Dropdown>(panel, "Languages");
    auto* caption = Ui<engine::Text>(&dropdown->gameObject(), "Caption");
    caption->gameObject().AddComponent<FixArabicLegacyText>();
    dropdown->captionText = caption;
    gm->availableLanguages = dropdown;
    auto* slider = Ui<engine::Slider>(panel, "Sensitivity");
    slider->SetRange(0, 5);
    gm->senSitivitySlider = slider;
    gm->soundBtnSprites = soundSprites;
    gm->musicBtnSprites = musicSprites;
    gm->onOffText = {"Off", "On"};
    gm->loadingImages = pictures;
    gm->gameTips = tips;
    auto* loading = Ui<engine::Image>(shellGo, "Loading");
    gm->loadingPanel = loading;
    auto* tip = Ui<engine::Text>(&loading->gameObject(), "Tip");
    tip->gameObject().AddComponent<LocalizeText>();
    gm->loadingIns = tip;
    gm->uiButtonSound = click;

    auto* soundGo = e.CreateGameObject("SoundController");
    auto* sound = soundGo->AddComponent<SoundController>();
    auto* music = soundGo->AddComponent<engine::AudioSource>();
    music->clip = track;
    music->loop = true;
    // With automatic playback off, the track sounds only when something starts it, so a test can
    // see the effect of a stored music switch.
    music->playOnAwake = false;
    sound->bgMusicPlayer = music;
    // Effects get their own source, which leaves the clip and position of the music source alone.
    auto* oneShots = soundGo->AddComponent<engine::AudioSource>();
    oneShots->playOnAwake = false;
    sound->interactionSoundPlayer = oneShots;

    e.CreateGameObject("PlayerData")->AddComponent<PlayerDataManager>();
    // Off by default, so the menu normally runs without a localization manager; a test that needs
    // one sets the flag before StartMenu.
    if (withLocalization) e.CreateGameObject("Localization")->AddComponent<LocalizationManager>();
    e.CreateGameObject("Ads")->AddComponent<AdsMediation::AdsMediationManager>();

    auto* menuCanvas = e.CreateGameObject("Menu");
    menuCanvas->AddComponent<engine::Canvas>();
    menuCanvas->AddComponent<engine::RectTransform>();
    auto* menu = menuCanvas->AddComponent<MainMenu>();
    menu->cashText = Ui<engine::Text>(menuCanvas, "Cash");
    menu->uiButtonSound = click;
    // Counts runs of this builder, which tells a real reload of the menu from a scene that merely
    // stayed.
    ++menuBuilds;
  }

  void BuildWorkshop(engine::Engine& e) {
    auto* floor = e.CreateGameObject("floor");
    // A box 1 unit high centred at y = -0.5 has its top face at y = 0, so playerStart lies 1.08
    // above the floor.
    floor->transform().setPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->setSize({50, 1, 50});
    auto* body = e.CreateGameObject("player");
    body->transform().SetPositionAndRotation(playerStart, engine::Quaternion::Euler(0, 30, 0));
    body->AddComponent<engine::CharacterController>();
    body->AddComponent<FirstPersonController>();
    auto* camera = e.CreateGameObject("camera", &body->transform());
    camera->setTag(engine::Camera::kMainCameraTag);
    // The offset is relative to the body: with the default playerStart the camera begins at y =
    // 1.08 + 0.8 = 1.88.
    camera->transform().setLocalPosition({0, 0.8f, 0});
    camera->AddComponent<engine::Camera>();
    auto* game = e.CreateGameObject("GameController")->AddComponent<GameController>();
    game->player = body;
    game->MainCamera = camera;
    auto* soundGo = e.CreateGameObject("GamePlaySound");
    auto* gameplay = soundGo->AddComponent<GamePlaySound>();
    // The list holds the addresses of the three pointer fields, which must therefore share one
    // type. Each field receives a separate source, so one tool's sound can stop while the others
    // go on.
    for (auto* slot : {&gameplay->gameSound, &gameplay->sprayGun, &gameplay->rustingMachine}) {
      auto* source = soundGo->AddComponent<engine::AudioSource>();
      source->playOnAwake = false;
      *slot = source;
    }
  }

  // A step is 1/60 second, so Frames(120) passes two seconds of game time.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_.Step(1.0 / 60);
  }
  void StartMenu() {
    engine_.LoadScene(0);
    Frames(2);
  }
  // The workshop builder makes no game manager or sound controller, so a test that uses gm() or
  // sound() calls StartMenu first.
  void GoToWorkshop() {
    engine_.LoadScene(1);
    Frames(3);
  }

  GameManager& gm() { return *GameManager::instance; }
  SoundController& sound() { return *SoundController::instance; }
  PlayerDataManager& data() { return *PlayerDataManager::instance; }
  engine::AudioSystem& audio() { return engine_.Get<engine::AudioSystem>(); }
  // Only the menu builder creates a MainMenu, so this needs the menu scene to be loaded.
  std::string CashLabel() { return MainMenu::instance->cashText->text; }
  std::string PlayerFile() const { return dir_ + "/Player.meta"; }

  std::vector<std::shared_ptr<engine::Sprite>> soundSprites, musicSprites, pictures;
  std::vector<std::string> tips = {"Tip one", "Tip two", "Tip three", "Tip four"};
  // The names given to the clips are the keys under which PlayCount looks them up.
  engine::AudioClipPtr click = engine::AudioClip::Tone("click", 800, 0.05f);
  engine::AudioClipPtr track = engine::AudioClip::Tone("music", 220, 30.0f);
  engine::Vector3 playerStart{1, 1.08f, 2};
  int menuBuilds = 0;
  bool withLocalization = false;
};

}  // namespace shelltest
