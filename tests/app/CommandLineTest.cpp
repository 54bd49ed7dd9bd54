#include "app/lib/CommandLine.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using Mode = app::CommandLine::Mode;

// What a run plays does not depend on where its options stand: `--headless` says there is no
// window, never that the autoplay or the scenario named beside it is dropped for an idle game.
TEST(CommandLine, HeadlessKeepsTheAutoplayOrScenarioNamedWithIt) {
  struct Case {
    std::vector<std::string> args;
    Mode mode;
  };
  const Case cases[] = {
      {{}, Mode::Window},
      {{"--headless"}, Mode::Headless},
      {{"--autoplay"}, Mode::Autoplay},
      {{"--autoplay", "--headless"}, Mode::Autoplay},
      {{"--headless", "--autoplay"}, Mode::Autoplay},
      {{"--autoplay", "--orders", "8", "--headless", "--data-dir", "d"}, Mode::Autoplay},
      {{"--scenario", "s.scn", "--headless"}, Mode::Scenario},
      {{"--headless", "--scenario", "s.scn"}, Mode::Scenario},
      {{"--headless", "--help"}, Mode::Help},
  };
  for (const Case& c : cases) {
    std::string error;
    auto cl = app::CommandLine::Parse(c.args, error);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    ASSERT_TRUE(cl) << joined << error;
    EXPECT_EQ(cl->mode, c.mode) << joined;
    EXPECT_FALSE(cl->NeedsWindow() && c.mode != Mode::Window) << joined;
  }
}

TEST(CommandLine, AutoplayAndScenarioTogetherAreRefused) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--autoplay", "--scenario", "s.scn"},
        std::vector<std::string>{"--scenario", "s.scn", "--headless", "--autoplay"}}) {
    std::string error;
    EXPECT_FALSE(app::CommandLine::Parse(args, error));
    EXPECT_EQ(error, "--autoplay and --scenario cannot run together");
  }
}

}  // namespace
