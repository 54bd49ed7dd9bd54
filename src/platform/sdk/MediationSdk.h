#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/Color.h"

namespace platform::sdk {

// The ad-mediation SDK as the game uses it: one SDK key, one initialisation, and per ad kind
// event subscriptions plus load / readiness / show by ad unit id. A binding of the real SDK on a
// phone implements this interface; MediationSdkSimulator stands in for it here.
//
// Events may arrive on any thread; handlers must marshal to their own thread themselves.

enum class MediationAdKind { Interstitial, Rewarded, RewardedInterstitial, Banner, MRec };

// The SDK's error-code list; an error's code is reported by name.
enum class MediationErrorCode {
  Unspecified,
  NoFill,
  AdLoadFailed,
  AdDisplayFailed,
  NetworkError,
  NetworkTimeout,
  NoNetwork,
  FullscreenAdAlreadyShowing,
  FullscreenAdNotReady,
  InvalidConfiguration,
};

const char* ToString(MediationAdKind kind);
const char* ToString(MediationErrorCode code);
std::optional<MediationErrorCode> ParseMediationErrorCode(std::string_view name);

struct MediationErrorInfo {
  MediationErrorCode code = MediationErrorCode::Unspecified;
  std::string message;
};

struct MediationAdInfo {
  std::string adUnitIdentifier;
  std::string networkName;
  std::string placement;
  double revenue = 0.0;  // USD
};

struct MediationReward {
  std::string label;
  int amount = 0;
};

struct MediationSdkConfiguration {
  bool isSuccessfullyInitialized = true;
  std::string countryCode;
};

enum class MediationAdViewPosition { TopCenter, BottomCenter };

// Handlers for one kind's events; absent ones are not called. Which events a kind raises: all
// full-screen kinds raise loaded, load failed, displayed, display failed, clicked, hidden and
// revenue paid, the rewarded kinds also reward received; banner and MREC raise loaded, load
// failed, clicked and revenue paid.
struct MediationAdEvents {
  std::function<void(const std::string& adUnitId, const MediationAdInfo&)> onAdLoaded;
  std::function<void(const std::string& adUnitId, const MediationErrorInfo&)> onAdLoadFailed;
  std::function<void(const std::string& adUnitId, const MediationErrorInfo&,
                     const MediationAdInfo&)>
      onAdDisplayFailed;
  std::function<void(const std::string& adUnitId, const MediationAdInfo&)> onAdDisplayed;
  std::function<void(const std::string& adUnitId, const MediationAdInfo&)> onAdClicked;
  std::function<void(const std::string& adUnitId, const MediationAdInfo&)> onAdHidden;
  std::function<void(const std::string& adUnitId, const MediationReward&, const MediationAdInfo&)>
      onAdReceivedReward;
  std::function<void(const std::string& adUnitId, const MediationAdInfo&)> onAdRevenuePaid;
};

using MediationSubscription = int;

class MediationSdk {
 public:
  virtual ~MediationSdk() = default;

  // Told once per InitializeSdk() when the SDK is ready.
  virtual MediationSubscription SubscribeSdkInitialized(
      std::function<void(const MediationSdkConfiguration&)> handler) = 0;
  virtual MediationSubscription Subscribe(MediationAdKind kind, MediationAdEvents handlers) = 0;
  virtual void Unsubscribe(MediationSubscription subscription) = 0;

  virtual void SetSdkKey(const std::string& sdkKey) = 0;
  // Initialises without a list of ad unit ids.
  virtual void InitializeSdk() = 0;

  // Full-screen kinds (interstitial, rewarded, rewarded interstitial).
  virtual void LoadAd(MediationAdKind kind, const std::string& adUnitId) = 0;
  virtual bool IsAdReady(MediationAdKind kind, const std::string& adUnitId) = 0;
  // Empty placement and custom data mean none.
  virtual void ShowAd(MediationAdKind kind, const std::string& adUnitId,
                      const std::string& placement, const std::string& customData) = 0;

  // Banner: created (and loaded) at a position, shown and hidden; MREC likewise.
  virtual void CreateBanner(const std::string& adUnitId, MediationAdViewPosition position) = 0;
  virtual void SetBannerBackgroundColor(const std::string& adUnitId, engine::Color color) = 0;
  virtual void ShowBanner(const std::string& adUnitId) = 0;
  virtual void HideBanner(const std::string& adUnitId) = 0;
  virtual void CreateMRec(const std::string& adUnitId, MediationAdViewPosition position) = 0;
  virtual void ShowMRec(const std::string& adUnitId) = 0;
  virtual void HideMRec(const std::string& adUnitId) = 0;
};

}  // namespace platform::sdk
