#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/lib/ScenarioRunner.h"
#include "content/Game.h"
#include "content/WorkshopScene.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "platform/sdk/SdkServices.h"
#include "platform/sdk/SdkSimulatorSettings.h"

namespace {

// The shipped workshop entered on a fresh data folder, built for a desktop's keys and mouse or
// for a touch screen; answers what the first hint's controls line shows, after `then` (when
// given) has played its input.
std::string ControlsLineIn(bool desktopControls,
                           const std::function<void(app::ScenarioRunner&)>& then = {}) {
  std::string dir = (std::filesystem::temp_directory_path() / "tw-hint-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return "no data folder";
  app::CommandLine cl;
  cl.dataDir = dir;
  cl.quiet = true;
  std::ostringstream out;
  std::string text;
  {
    app::ScenarioRunner runner(
        cl,
        [desktopControls](engine::Engine& e, std::string& err) {
          platform::sdk::SdkSimulatorSettings sdk;
          sdk.delivery = platform::sdk::SdkDelivery::Manual;
          e.Get<platform::sdk::SdkServices>().UseSimulators(sdk);
          content::GameConfig config;
          config.desktopControls = desktopControls;
          return content::RegisterGame(e, config, err);
        },
        out);
    runner.Do("press OnPressPlay");
    runner.Wait(3);
    if (then) then(runner);
    text =
        runner.Ask("scene") == "1" ? runner.Ask("text \"Controls Hint\"") : "not in the workshop";
  }
  std::filesystem::remove_all(dir);
  return text;
}

}  // namespace

// The first hint names the controls the player has: the desktop's keys and mouse in the window
// on a desktop, the touch controls on a phone.
TEST(ControlsHint, NamesTheDesktopsKeysAndMouseOrTheTouchControls) {
  EXPECT_EQ(ControlsLineIn(true), content::kDesktopControlsHint);
  EXPECT_EQ(ControlsLineIn(false), content::kTouchControlsHint);
}

// A finger on the screen of a device built for the desktop (a touch screen on a laptop, a phone's
// browser that looked like a desktop) turns the line to the touch controls; one of the desktop's
// keys turns it back. The mouse, the desktop's own finger, changes nothing.
TEST(ControlsHint, FollowsTheInputThePlayerUses) {
  const auto tap = [](app::ScenarioRunner& r, int finger) {
    auto& input = r.engine()->Get<engine::Input>();
    input.PointerDown(finger, {900, 300});
    r.Do("frames 2");
    input.PointerUp(finger, {900, 300});
    r.Do("frames 2");
  };
  EXPECT_EQ(ControlsLineIn(true, [&](app::ScenarioRunner& r) { tap(r, 1); }),
            content::kTouchControlsHint);
  EXPECT_EQ(ControlsLineIn(true,
                           [&](app::ScenarioRunner& r) {
                             tap(r, engine::Input::kMouseFinger);
                             r.Do("mouse-down left");
                             r.Do("mouse-up left");
                           }),
            content::kDesktopControlsHint);
  EXPECT_EQ(ControlsLineIn(true,
                           [&](app::ScenarioRunner& r) {
                             tap(r, 3);
                             r.Do("key W");
                             r.Do("frames 1");
                           }),
            content::kDesktopControlsHint);
  EXPECT_EQ(ControlsLineIn(false, [](app::ScenarioRunner& r) { r.Do("frames 5"); }),
            content::kTouchControlsHint);
}

// The desktop's keys and mouse hold the on-screen stick, look pad and buttons with fingers of
// their own: walking, looking and jumping with them keep the desktop's line.
TEST(ControlsHint, TheDesktopsKeysAndMouseHoldingTheOnScreenControlsAreNoTouchScreen) {
  const std::vector<std::pair<const char*, std::vector<std::string>>> plays = {
      {"walking on W", {"hold-key W 1"}},
      {"looking with the right button",
       {"mouse-down right", "mouse-move 40 0", "frames 5", "mouse-up right", "frames 2"}},
      {"jumping on J", {"hold-key J 0.5"}},
  };
  for (const auto& [what, commands] : plays) {
    EXPECT_EQ(ControlsLineIn(true,
                             [&commands](app::ScenarioRunner& r) {
                               for (const std::string& c : commands) r.Do(c);
                             }),
              content::kDesktopControlsHint)
        << what;
  }
}
