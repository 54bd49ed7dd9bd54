#include "app/lib/GameSetup.h"

#include "content/Game.h"
#include "engine/core/Engine.h"
#include "platform/painting/MaskBudget.h"
#include "platform/sdk/SdkServices.h"
#include "platform/sdk/SdkSimulatorSettings.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// A coarse main pointer (a finger), or touch events without a fine pointer beside them: a phone
// or a tablet rather than a desktop with a touch screen.
EM_JS(int, tw_page_has_touch_screen, (), {
  function media(query) { return typeof matchMedia == "function" && matchMedia(query).matches; }
  if (media("(pointer: coarse)")) return 1;
  var touch = ("ontouchstart" in window) || (navigator.maxTouchPoints || 0) > 0;
  return touch && !media("(pointer: fine)") ? 1 : 0;
});
#endif

namespace app {

bool SetUpGame(engine::Engine& engine, const CommandLine& cl, std::string& error) {
  // The SDK simulators follow the run's seed, and a script when one is given.
  platform::sdk::SdkSimulatorSettings sdk;
  if (!cl.sdkScript.empty()) {
    auto loaded = platform::sdk::SdkSimulatorSettings::Load(cl.sdkScript, engine.log());
    if (!loaded) {
      error = "the SDK script " + cl.sdkScript + " cannot be used";
      return false;
    }
    sdk = *loaded;
  } else {
    sdk.seed = cl.seed;
    // Without a window, and in the window the as-player bot steps as fast as it can, the frames
    // run faster than real time: the simulators follow the game's frames instead of the clock,
    // so such a run replays exactly from its seed (on the clock, an ad shown for a few real
    // seconds would last a different share of the game on every run).
    if (!cl.NeedsWindow() || cl.asPlayer) sdk.delivery = platform::sdk::SdkDelivery::Manual;
  }
#ifdef __EMSCRIPTEN__
  // A page has no threads: the simulators answer on the main thread, between frames.
  sdk.delivery = platform::sdk::SdkDelivery::Manual;
#endif
  engine.Get<platform::sdk::SdkServices>().UseSimulators(sdk);
  // Nobody looks at the painting masks without a window: a few of them keep their texels.
  if (!cl.NeedsWindow())
    engine.Get<platform::painting::MaskBudget>().setLimit(
        platform::painting::MaskBudget::kHeadlessLimit);
  content::GameConfig config;
  config.assetsDir = cl.assetsDir;
  // The window plays a desktop's keys and mouse; a phone's window has its touch screen, and so
  // has a page on a device whose main pointer is a finger.
#if defined(__ANDROID__)
  config.desktopControls = false;
#elif defined(__EMSCRIPTEN__)
  config.desktopControls = tw_page_has_touch_screen() == 0;
#else
  config.desktopControls = cl.NeedsWindow();
#endif
  return content::RegisterGame(engine, config, error);
}

}  // namespace app
