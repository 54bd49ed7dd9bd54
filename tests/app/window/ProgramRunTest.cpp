#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "WindowTestSupport.h"
#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"

namespace {

using ::testing::HasSubstr;

struct ProgramResult {
  int status = -1;
  std::string output;
};

// Runs the game's own binary with `args` (after `env`, a prefix such as "env -u DISPLAY"),
// stdout and stderr together.
ProgramResult Tankworks(const std::string& args, const std::string& env = "") {
  ProgramResult run;
  const std::string command =
      env + (env.empty() ? "" : " ") + "'" + TW_TANKWORKS_BINARY + "' " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int raw = ::pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

std::string WriteScript(const std::string& dir, const std::string& text) {
  const std::string path = dir + "/play.scn";
  std::ofstream(path) << text;
  return path;
}

// The whole program as a player or CI runs it, in a window on the display the tests have.
class ProgramRun : public window_test::WindowTest {};

TEST_F(ProgramRun, ScreenshotAfterAScenarioIsAPictureOfTheMenu) {
  const std::string dir = window_test::TempDir();
  const std::string script = WriteScript(dir, "start\nframes 5\nexpect scene 0\n");
  const std::string shot = dir + "/menu.png";
  ProgramResult run = Tankworks("--scenario '" + script + "' --screenshot '" + shot +
                                "' --frames 3 --quiet --data-dir '" + dir + "/data'");
  ASSERT_EQ(run.status, 0) << run.output;
  engine::Log log;
  auto picture = engine::Texture2D::Load(shot, log);
  ASSERT_TRUE(picture) << run.output;
  EXPECT_EQ(picture->width(), width());
  EXPECT_EQ(picture->height(), height());
  std::set<std::uint32_t> colours;
  for (const auto& p : picture->pixels())
    colours.insert((std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b);
  EXPECT_GT(colours.size(), 100u);
}

TEST_F(ProgramRun, ScenarioFailureIsTheExitStatusAndTheShotIsStillTaken) {
  const std::string dir = window_test::TempDir();
  const std::string script = WriteScript(dir, "start\nexpect scene 1\n");
  const std::string shot = dir + "/shot.png";
  ProgramResult run = Tankworks("--scenario '" + script + "' --screenshot '" + shot +
                                "' --frames 1 --quiet --data-dir '" + dir + "/data'");
  EXPECT_EQ(run.status, 1) << run.output;
  // The SDK simulators log from their own threads, so lines may interleave; the words are there.
  EXPECT_THAT(run.output, HasSubstr("EXPECT FAILED line "));
  EXPECT_THAT(run.output, HasSubstr("scene is 0, expected 1"));
  EXPECT_TRUE(std::ifstream(shot).good());
}

// The benchmark's own scene: the script's expectations hold (exit status 0), so the timed
// frames really show the workshop with the sander spraying.
TEST_F(ProgramRun, BenchOfTheSprayingWorkshopPrintsFrameAndEngineStepTimes) {
  const std::string dir = window_test::TempDir();
  ProgramResult run =
      Tankworks(std::string("--scenario '") + TW_WINDOW_TEST_DIR +
                "/workshop_spray.scn' --bench-frames 20 --quiet --data-dir '" + dir + "/data'");
  ASSERT_EQ(run.status, 0) << run.output;
  std::smatch m;
  const std::regex frames(R"(Frame time: median ([0-9.]+) ms, 95th percentile ([0-9.]+) ms)");
  ASSERT_TRUE(std::regex_search(run.output, m, frames)) << run.output;
  const double median = std::stod(m[1]), tail = std::stod(m[2]);
  EXPECT_GT(median, 0);
  EXPECT_GE(tail, median);
  const std::regex step(
      R"(Engine step CPU time: median ([0-9.]+) ms, 95th percentile ([0-9.]+) ms)");
  ASSERT_TRUE(std::regex_search(run.output, m, step)) << run.output;
  EXPECT_LE(std::stod(m[1]), median) << "the step is part of the frame";
  EXPECT_THAT(run.output, HasSubstr("Bench: 20 frames at "));
}

TEST_F(ProgramRun, ScreenshotWithoutAWindowIsAnErrorNotASilentHeadlessRun) {
  const std::string dir = window_test::TempDir();
  const std::string shot = dir + "/none.png";
  ProgramResult run = Tankworks("--screenshot '" + shot + "' --data-dir '" + dir + "/data'",
                                "env -u DISPLAY SDL_VIDEODRIVER=x11");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_THAT(run.output, HasSubstr("tankworks: no window for --screenshot"));
  EXPECT_FALSE(std::ifstream(shot).good());
}

TEST_F(ProgramRun, BadBenchCountIsRefused) {
  ProgramResult run = Tankworks("--bench-frames 0");
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.output, HasSubstr("--bench-frames needs a positive integer, got '0'"));
}

// The as-player bot plays the tutorial order to delivery in the real window: its keys and mouse
// are SDL events pushed into the window's own queue, so they take a person's path (the desktop
// controls, the ads' overlays, the on-screen buttons). The screenshots along the way show the
// workshop with its crosshair.
class AsPlayerWindow : public window_test::WindowTest {};

TEST_F(AsPlayerWindow, DeliversTheTutorialOrderThroughSdlEvents) {
  const std::string dir = window_test::TempDir();
  const std::string shots = dir + "/shots";
  std::filesystem::create_directories(shots);
  ProgramResult run = Tankworks("--as-player --quiet --data-dir '" + dir + "/data' --screenshot '" +
                                shots + "/play.png'");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("AUTOPLAY order 1: Scout paid 1500"));
  EXPECT_THAT(run.output, HasSubstr("AUTOPLAY orders delivered: 1,"));

  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(shots))
    files.push_back(entry.path().string());
  ASSERT_GE(files.size(), 10u) << run.output;
  int withCrosshair = 0;
  engine::Log log;
  for (const std::string& file : files) {
    auto picture = engine::Texture2D::Load(file, log);
    ASSERT_TRUE(picture) << file;
    ASSERT_EQ(picture->width(), 1280) << file;
    ASSERT_EQ(picture->height(), 720) << file;
    // The crosshair's right arm, a few pixels right of the centre, is drawn near white.
    engine::Color32 c = picture->GetPixel(640 + 8, 360);
    if (c.r > 215 && c.g > 215 && c.b > 215) ++withCrosshair;
  }
  // The menu, panels (the computer, the storage list) and full-screen ads cover it at times;
  // the workshop view shows it.
  EXPECT_GE(withCrosshair, static_cast<int>(files.size()) / 3) << withCrosshair;
}

}  // namespace
