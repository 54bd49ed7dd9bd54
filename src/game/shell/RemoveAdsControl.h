#pragma once

#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"

namespace engine {
class Button;
class GameObject;
class TextLabel;
}  // namespace engine

namespace game {

// The settings panel's "Remove Ads" control: a press asks for confirmation, and only the
// confirmation removes ads for good through the ads front door. Once ads are removed (in this
// run or an earlier one, through the stored "RemoveAds" key) the button reads as done and takes
// no more presses.
class RemoveAdsControl : public engine::Behaviour {
 public:
  engine::Ref<engine::Button> removeAdsButton;
  engine::Ref<engine::TextLabel> removeAdsText;
  engine::Ref<engine::GameObject> confirmPanel;
  engine::AudioClipPtr uiButtonSound;
  std::string removeAdsCaption = "Remove Ads";
  std::string adsRemovedCaption = "Ads removed";

  void Start() override;

  // Button handlers.
  void OnPressRemoveAds();
  void OnConfirmRemoveAds();
  void OnCancelRemoveAds();

 private:
  void Refresh();
  void PlayClick();
};

}  // namespace game
