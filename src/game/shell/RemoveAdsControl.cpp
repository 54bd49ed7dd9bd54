/*
 * Puts the removal of ads behind a confirmation panel: a press opens it, confirming calls the ads
 * manager, and Refresh then redraws the button and caption from the current removed state.
 */
#include "game/shell/RemoveAdsControl.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/ads/AdsMediationManager.h"
#include "game/localization/LocalizedLabel.h"
#include "game/shell/SoundController.h"

namespace game {

void RemoveAdsControl::Start() {
  if (confirmPanel) confirmPanel->SetActive(false);
  Refresh();
}

void RemoveAdsControl::OnPressRemoveAds() {
  PlayClick();
  if (AdsMediation::AdsRemoved()) return;
  if (confirmPanel) confirmPanel->SetActive(true);
}

void RemoveAdsControl::OnConfirmRemoveAds() {
  PlayClick();
  if (confirmPanel) confirmPanel->SetActive(false);
  if (auto* ads = AdsMediation::AdsMediationManager::instance.get()) {
    // With ads already removed, a confirmation does not call the removal again.
    if (!ads->isAdsRemoved) ads->OnRemoveAds();
  } else {
    engine().log().Warning("Remove Ads: no ads manager in this run; nothing was removed");
  }
  // The redraw asks AdsRemoved and does not go by the press, so a confirmation without a manager
  // does not by itself show ads as removed.
  Refresh();
}

void RemoveAdsControl::OnCancelRemoveAds() {
  PlayClick();
  if (confirmPanel) confirmPanel->SetActive(false);
}

void RemoveAdsControl::Refresh() {
  const bool removed = AdsMediation::AdsRemoved();
  if (removeAdsButton) removeAdsButton->interactable = !removed;
  localized_label::Show(removeAdsText.get(), removed ? adsRemovedCaption : removeAdsCaption);
}

void RemoveAdsControl::PlayClick() {
  if (SoundController* sound = SoundController::instance.get())
    sound->OnPlayInteractionSound(uiButtonSound);
}

}  // namespace game
