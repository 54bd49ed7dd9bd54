/*
 * Builds the main menu scene in code, in three passes run by BuildMenuScene: the application-wide
 * objects, the lit stage with the display tank, and the menu's own canvas. Widgets are handed to
 * GameManager, RemoveAdsControl and MainMenu through public fields, so those components work on
 * the labels, images and panels they are given. Presses travel the other way, through small
 * callbacks that look up the current GameManager or MainMenu, or test a stored reference, before
 * calling the handler. The designer data is needed only for the tank on show.
 */
#include "content/MenuScene.h"

#include "content/HandlerBinding.h"
#include "content/SceneKit.h"
#include "content/Sounds.h"
#include "content/UiKit.h"
#include "content/models/DisplayTank.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/ads/AdMobController.h"
#include "game/ads/AdsMediationManager.h"
#include "game/ads/GoogleMobileAdsConsentController.h"
#include "game/ads/MaxAdsManager.h"
#include "game/attribution/TenjinManager.h"
#include "game/localization/FixArabicLegacyText.h"
#include "game/localization/LocalizationManager.h"
#include "game/localization/LocalizedLabel.h"
#include "game/persistence/PlayerDataManager.h"
#include "game/shell/GameManager.h"
#include "game/shell/MainMenu.h"
#include "game/shell/RemoveAdsControl.h"
#include "game/shell/SoundController.h"

using game::RemoveAdsControl;

using game::FixArabicLegacyText;
using game::GameManager;
using game::GoogleMobileAdsConsentController;
using game::LocalizationManager;
namespace localized_label = game::localized_label;
using game::MainMenu;
using game::PlayerDataManager;
using game::SoundController;
using game::TenjinManager;

namespace content {

namespace {

using engine::Vector2;

// Makes a 4 by 4 texture of one colour and a sprite of the same name, used as the face of a switch
// in one of its states.
std::shared_ptr<engine::Sprite> Swatch(const std::string& name, engine::Color32 c) {
  return engine::Sprite::Create(engine::Texture2D::Create(4, 4, name, c), name);
}

// The loading screens: the workshop in three moods, drawn as gradients.
std::shared_ptr<engine::Sprite> LoadingPicture(int variant) {
  auto texture = engine::Texture2D::Create(64, 36, "Loading " + std::to_string(variant));
  auto px = texture->EditPixels();
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 64; ++x) {
      // t is 0 on row 0 and exactly 1 on row 35, because the divisor is the last row and not the
      // row count. It depends on y alone, so the colour changes only from row to row.
      float t = static_cast<float>(y) / 35.0f;
      // Variants 0 to 2 fit a byte: red peaks at 40 + 60 + 60 = 160 for variant 2. From variant 6
      // on, the last row would pass 255 (40 + 180 + 60 = 280), so a much longer set of pictures
      // needs smaller steps.
      std::uint8_t r = static_cast<std::uint8_t>(40 + 30 * variant + 60 * t);
      std::uint8_t g = static_cast<std::uint8_t>(45 + 20 * variant + 50 * t);
      std::uint8_t b = static_cast<std::uint8_t>(30 + 70 * t);
      // Pixels lie row by row, 64 to a row: x = 3 on row y = 2 is element 131.
      px[static_cast<std::size_t>(y * 64 + x)] = {r, g, b, 255};
    }
  texture->Apply();
  return engine::Sprite::Create(texture);
}

// "Remove Ads" on the settings panel, and the confirmation it asks for before ads go for good.
void RemoveAdsRow(engine::Engine& e, engine::GameObject& root, engine::GameObject& panel) {
  // The control lives on the canvas root and not on the settings panel, so it is not on the object
  // that GameManagerObject switches off once the panel is filled.
  auto* control = root.AddComponent<RemoveAdsControl>();
  const engine::Ref<RemoveAdsControl> ref(control);
  control->uiButtonSound = Sounds::Get().click;
  // The button's own caption stays empty. The visible words are the separate label below, which
  // starts with the control's removeAdsCaption and is kept in removeAdsText, within the control's
  // reach.
  control->removeAdsButton = ui::Button(
      e, "Remove Ads Button", &panel, {0.5f, 0}, {0, 160}, {420, 90}, "", "OnPressRemoveAds",
      [ref] {
        if (ref) ref->OnPressRemoveAds();
      },
      ui::kButtonDark);
  control->removeAdsText =
      ui::Label(e, "Remove Ads Text", &control->removeAdsButton->gameObject(), {0.5f, 0.5f}, {0, 0},
                {400, 80}, control->removeAdsCaption, 38);

  // A child of the settings panel, so hiding that panel hides the question with it.
  auto* confirm = ui::ModalPanel(e, "Remove Ads Confirm", &panel, {0, 0}, {1000, 560});
  ui::Label(e, "Remove Ads Question", &confirm->gameObject(), {0.5f, 0.5f}, {0, 120}, {900, 200},
            "Remove all ads for good? The banner and the ads between rounds stop showing.", 44);
  ui::Button(e, "Confirm Remove Ads Button", &confirm->gameObject(), {0.5f, 0.5f}, {-220, -140},
             {360, 100}, "Remove Ads", "OnConfirmRemoveAds", [ref] {
               if (ref) ref->OnConfirmRemoveAds();
             });
  ui::Button(
      e, "Cancel Remove Ads Button", &confirm->gameObject(), {0.5f, 0.5f}, {220, -140}, {360, 100},
      "Cancel", "OnCancelRemoveAds",
      [ref] {
        if (ref) ref->OnCancelRemoveAds();
      },
      ui::kButtonDark);
  // ModalPanel returns the panel's face, while the object to show or hide is the one ModalRoot
  // gives for it. SettingPanel is assigned the same way.
  control->confirmPanel = &ui::ModalRoot(*confirm);
}

// Builds the settings panel and the loading screen and fills GameManager's fields with their
// parts. It runs on each build of the menu scene, so gm may be a later copy that is about to go;
// the handlers therefore ask GameManager::instance at the moment of the press instead of capturing
// gm.
void GameManagerObject(engine::Engine& e) {
  // The manager carries its own canvas so its panels survive scene loads with it.
  auto* root = ui::Canvas(e, "GameManager", 50);
  auto* gm = root->AddComponent<GameManager>();
  gm->uiButtonSound = Sounds::Get().click;
  // Index 0 is off and index 1 is on, here as in musicBtnSprites and onOffText. The three lists
  // must keep the same order, or a switch would show one state's colour with the other state's
  // word.
  gm->soundBtnSprites = {Swatch("Sound Off", {120, 60, 60, 255}),
                         Swatch("Sound On", {70, 150, 80, 255})};
  gm->musicBtnSprites = {Swatch("Music Off", {120, 60, 60, 255}),
                         Swatch("Music On", {70, 150, 80, 255})};
  gm->onOffText = {"OFF", "ON"};
  gm->gameTips = {"Hold the rust button while the sander faces the part.",
                  "Parts taken off the tank wait in storage until you pay for their repair.",
                  "The see-what-is-left button outlines every unfinished part.",
                  "Deliver the tank from its mail once every part is finished."};
  for (int i = 0; i < 3; ++i) gm->loadingImages.push_back(LoadingPicture(i));

  auto* panel = ui::ModalPanel(e, "Setting Panel", root, {0, 0}, {1100, 880});
  gm->SettingPanel = &ui::ModalRoot(*panel);
  engine::GameObject* face = &panel->gameObject();
  ui::Label(e, "Title", face, {0.5f, 1}, {0, -20}, {800, 90}, "Settings", 58);
  // Each switch says what it switches; its face shows the state (the game writes ON or OFF).
  ui::Label(e, "Sound Caption", face, {0.5f, 1}, {-220, -120}, {360, 50}, "Sound", 36);
  ui::Label(e, "Music Caption", face, {0.5f, 1}, {220, -120}, {360, 50}, "Music", 36);
  // Made without a caption because the state text is a label of its own, kept in soundText.
  // soundBtn takes the Image on the button, the part that carries the swatch. The music switch
  // below is wired the same way.
  auto* soundRow = ui::Button(
      e, "Sound Button", face, {0.5f, 1}, {-220, -175}, {360, 100}, "", "OnChangeSound",
      [] {
        if (auto* g = GameManager::instance.get()) g->OnChangeSound();
      },
      ui::kButtonDark);
  gm->soundBtn = soundRow->GetComponent<engine::Image>();
  gm->soundText = ui::Label(e, "Sound Text", &soundRow->gameObject(), {0.5f, 0.5f}, {0, 0},
                            {340, 90}, "Sound ON", 40);
  auto* musicRow = ui::Button(
      e, "Music Button", face, {0.5f, 1}, {220, -175}, {360, 100}, "", "OnChangeMusic",
      [] {
        if (auto* g = GameManager::instance.get()) g->OnChangeMusic();
      },
      ui::kButtonDark);
  gm->musicBtn = musicRow->GetComponent<engine::Image>();
  gm->musicText = ui::Label(e, "Music Text", &musicRow->gameObject(), {0.5f, 0.5f}, {0, 0},
                            {340, 90}, "Music ON", 40);

  // Language drop-down: its caption is shaped for right-to-left languages.
  ui::Label(e, "Language Caption", face, {0.5f, 1}, {0, -300}, {700, 50}, "Language", 36);
  auto* dropFace =
      ui::Panel(e, "Language Dropdown", face, {0.5f, 1}, {0, -350}, {700, 90}, ui::kButtonDark);
  auto* dropdown = dropFace->gameObject().AddComponent<engine::Dropdown>();
  // Each option names its language in its own script, so the caption is shaped whatever
  // language is chosen; the names hold no digits to convert.
  auto* caption = ui::Label(e, "Caption", &dropFace->gameObject(), {0.5f, 0.5f}, {0, 0}, {680, 80},
                            "English", 40, true, false);
  auto* captionFix = caption->gameObject().AddComponent<FixArabicLegacyText>();
  captionFix->ignoreSelectedLanguage = true;
  captionFix->useHinduNumbers = false;
  dropdown->captionText = caption;
  // The drop-down stands on a plain panel and not on a ui::Button, so its handler name is attached
  // by hand. The binding only records the name for lookup and calls nothing itself.
  dropFace->gameObject().AddComponent<HandlerBinding>("OnChangeLocalizationLanguage");
  gm->availableLanguages = dropdown;
  gm->languageLoadingTxt =
      &ui::Label(e, "Language Loading", face, {0.5f, 1}, {0, -442}, {700, 40}, "", 30)
           ->gameObject();

  ui::Label(e, "Sensitivity Caption", face, {0.5f, 1}, {0, -490}, {700, 50}, "Look sensitivity",
            36);
  auto* track = ui::Panel(e, "Sensitivity Slider", face, {0.5f, 1}, {0, -550}, {700, 30},
                          {0.3f, 0.3f, 0.3f, 1});
  auto* slider = track->gameObject().AddComponent<engine::Slider>();
  // The fill starts at width 0 on the track's left edge; its rectangle is then handed to the
  // slider as fillRect.
  auto* fill = ui::Panel(e, "Fill", &track->gameObject(), {0, 0.5f}, {0, 0}, {0, 30}, ui::kButton);
  slider->fillRect = fill->rectTransform();
  // The range comes before the value, and the starting value of 1.0 lies inside it. A changed
  // range has to keep the start between its ends.
  slider->SetRange(0.2f, 3.0f);
  slider->setValue(1.0f);
  gm->senSitivitySlider = slider;

  ui::Button(
      e, "Privacy Button", face, {0.5f, 0}, {-220, 40}, {360, 90}, "Privacy Policy",
      "OnPrivacyPress",
      [] {
        if (auto* g = GameManager::instance.get()) g->OnPrivacyPress();
      },
      ui::kButtonDark);
  ui::Button(e, "Close Button", face, {0.5f, 0}, {220, 40}, {360, 90}, "Close", "OnCloseSetting",
             [] {
               if (auto* g = GameManager::instance.get()) g->OnCloseSetting();
             });
  // Said where the privacy page could not be opened, with its address to read it elsewhere.
  auto* privacyNote = ui::Label(e, "Privacy Note", face, {0.5f, 0}, {0, 140}, {1040, 60}, "", 26);
  // Starts hidden and empty. GameManager receives the label itself, which gives it both the text
  // to fill and the object to show.
  privacyNote->gameObject().SetActive(false);
  gm->privacyFallbackText = privacyNote;
  gm->versionText =
      ui::Label(e, "Version", face, {1, 0}, {-20, 215}, {200, 50}, "v", 30, true, false);
  // The label hangs on the panel's right edge, so right alignment keeps the end of the text in
  // place when its length changes.
  gm->versionText->alignment = engine::TextAnchor::MiddleRight;
  RemoveAdsRow(e, *root, *face);
  // Hides the finished panel with everything under it, the Remove Ads button and its question
  // included.
  gm->SettingPanel->SetActive(false);

  // The loading screen sits above everything else.
  auto* loading = ui::Panel(e, "Loading Panel", root, {0.5f, 0.5f}, {0, 0}, {1920, 1080},
                            engine::Color::white());
  loading->rectTransform()->Stretch();
  gm->loadingPanel = loading;
  auto* tipPlate = ui::Panel(e, "Tip Plate", &loading->gameObject(), {0.5f, 0}, {0, 60},
                             {1500, 140}, {0, 0, 0, 0.6f});
  gm->loadingIns = ui::Label(e, "Loading Tip", &tipPlate->gameObject(), {0.5f, 0.5f}, {0, 0},
                             {1460, 120}, "", 40);
  localized_label::Localize(*gm->loadingIns);
  ui::Label(e, "Loading Title", &loading->gameObject(), {0.5f, 0.5f}, {0, 80}, {1200, 140},
            "Loading...", 80);
  loading->gameObject().SetActive(false);
}

// Nothing here checks whether a manager already exists, so each return to the menu builds a second
// set, and it is left to the components to drop the later copies. A manager added here must do the
// same, or its copies would pile up.
void AppWideObjects(engine::Engine& e) {
  GameManagerObject(e);

  auto* sound = e.CreateGameObject("SoundController");
  auto* music = sound->AddComponent<engine::AudioSource>();
  SetUpMusicPlayer(*music);
  // A second source on the same object, so clicks and music each have their own set-up. The
  // controller is told by field which is which, since a lookup by type alone could not tell them
  // apart.
  auto* clicks = sound->AddComponent<engine::AudioSource>();
  SetUpInterfacePlayer(*clicks);
  auto* controller = sound->AddComponent<SoundController>();
  controller->bgMusicPlayer = music;
  controller->interactionSoundPlayer = clicks;

  e.CreateGameObject("PlayerDataManager")->AddComponent<PlayerDataManager>();

  auto* localization =
      e.CreateGameObject("LocalizationManager")->AddComponent<LocalizationManager>();
  (void)localization;

  auto* ads = e.CreateGameObject("AdsManager");
  ads->AddComponent<GoogleMobileAdsConsentController>();
  // Every ad unit id and SDK key comes from the stored settings, with test ids as defaults.
  ads->AddComponent<AdsMediation::MaxAdsManager>()->idsFromSettings = true;
  ads->AddComponent<AdsMediation::AdMobController>()->idsFromSettings = true;
  ads->AddComponent<AdsMediation::AdsMediationManager>();

  // keyFromSettings, like idsFromSettings above, is set after AddComponent has returned, so these
  // components cannot rely on it in their constructors.
  e.CreateGameObject("TenjinManager")->AddComponent<TenjinManager>()->keyFromSettings = true;
}

// The tank of the order in progress (the order's tank index the workshop stores), or the
// tutorial's tank when there is none, on a lit floor, turning slowly in the upper middle of the
// screen above the Play button.
void MenuStage(engine::Engine& e, const TanksData& data) {
  auto* cam = e.CreateGameObject("Main Camera");
  cam->setTag(engine::Camera::kMainCameraTag);
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->clearFlags = engine::Camera::ClearFlags::SolidColor;
  camera->backgroundColor = {0.16f, 0.18f, 0.16f, 1};
  camera->fieldOfView = 40;
  // The position must be set before LookAt, which works out the direction from where the camera
  // stands.
  cam->transform().setPosition({0, 3.6f, -10.5f});
  // Looking above and right of the tank puts it low on the left, clear of the title and of
  // the Play button on the right.
  cam->transform().LookAt({1.9f, 1.0f, 0});
  auto& rs = e.Get<engine::RenderSettings>();
  rs.ambientLight = {0.36f, 0.37f, 0.36f, 1};
  rs.skyColor = {0.35f, 0.4f, 0.36f, 1};
  auto* sun = e.CreateGameObject("Light");
  auto* light = sun->AddComponent<engine::Light>();
  light->color = {1, 0.96f, 0.88f, 1};
  light->intensity = 0.95f;
  sun->transform().setEulerAngles({50, 30, 0});
  // Lowered by half of its 0.1 height, so the floor's top lies at y = 0, where the tank is placed.
  Prop(e, "Display Floor", engine::PrimitiveType::Cylinder, {11, 0.1f, 11}, {0, -0.05f, 0},
       {0.24f, 0.25f, 0.24f}, nullptr, false);
  // Camera, light and floor exist by now, so an empty list gives a bare stage. Without this
  // return, the fallback index 0 below would read past the end.
  if (data.tanks.empty()) return;
  const int stored = e.settings().GetInt("randomNumber", -1);
  // A stored index counts only if it names a tank: with 5 tanks, 4 stays 4, while 5 or the default
  // -1 becomes 0. Both tests are made on the int, because -1 cast to size_t would be a huge
  // number.
  const std::size_t index = stored >= 0 && stored < static_cast<int>(data.tanks.size())
                                ? static_cast<std::size_t>(stored)
                                : 0;
  models::BuildDisplayTank(e, data.tanks[index], {0, 0, 0})
      ->transform()
      .setEulerAngles({0, 150, 0});
}

void MainMenuUi(engine::Engine& e) {
  auto* canvas = ui::Canvas(e, "Menu Canvas", 0);
  auto* menu = canvas->AddComponent<MainMenu>();
  menu->uiButtonSound = Sounds::Get().click;
  ui::Label(e, "Title", canvas, {0.5f, 1}, {0, -60}, {1200, 160}, "TANKWORKS", 120);
  menu->cashText = ui::CashPlate(e, canvas, {1, 1}, {-40, -40}, {420, 100}, 50);
  localized_label::Localize(*menu->cashText);
  // Play stands beside the display tank, not over it.
  ui::Button(e, "Play Button", canvas, {1, 0}, {-120, 200}, {520, 150}, "Play", "OnPressPlay", [] {
    if (auto* m = MainMenu::instance.get()) m->OnPressPlay();
  });
  // The press goes to MainMenu, although the settings panel itself belongs to GameManager's
  // canvas.
  ui::Button(
      e, "Settings Button", canvas, {0, 0}, {40, 40}, {300, 110}, "Settings", "OnPressSettingBtn",
      [] {
        if (auto* m = MainMenu::instance.get()) m->OnPressSettingBtn();
      },
      ui::kButtonDark);
}

}  // namespace

// The steps pass no values to one another: the stage reads the stored settings, and the buttons
// find their targets when pressed.
void BuildMenuScene(engine::Engine& engine, const TanksData& data) {
  AppWideObjects(engine);
  MenuStage(engine, data);
  MainMenuUi(engine);
}

}  // namespace content
