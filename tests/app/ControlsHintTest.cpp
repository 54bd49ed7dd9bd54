#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/lib/ScenarioRunner.h"
#include "content/Game.h"
#include "content/WorkshopScene.h"
#include "engine/core/Engine.h"
#include "platform/sdk/SdkServices.h"
#include "platform/sdk/SdkSimulatorSettings.h"

namespace {

// The shipped workshop entered on a fresh data folder, built for a desktop's keys and mouse or
// for a touch screen; answers what the first hint's controls line shows.
std::string ControlsLineIn(bool desktopControls) {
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
