/*
 * Gives the window tests what they share: one window per suite, frames read back as pixels with
 * measures over them, a game played from a script, and a bare engine for test scenes. The suite
 * opens the window once and each test's SetUp only looks at whether that worked. Draw then turns
 * the engine's state into a Frame, on which the colour measures work without touching GL again.
 */
#include "WindowTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/lib/GameSetup.h"
#include "app/lib/ScenarioScript.h"
#include "app/window/Screenshot.h"
#include "engine/core/Engine.h"

namespace window_test {

// Null means the window did not open, and `error_` then holds the reason for SetUp to report.
app::SdlWindow* WindowTest::window_ = nullptr;
std::string WindowTest::error_;
int WindowTest::width_ = 0;
int WindowTest::height_ = 0;

engine::Color32 Frame::At(int x, int y) const {
  // Coordinates outside the frame read the nearest edge pixel. The frame must not be empty, since
  // clamping needs an upper bound of at least 0.
  x = std::clamp(x, 0, width - 1);
  y = std::clamp(y, 0, height - 1);
  // Four bytes per pixel, row by row: in a frame 1280 wide, pixel (2, 1) starts at (1280 + 2) * 4
  // = 5128.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                        4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

int Frame::DistinctColours() const {
  std::map<std::uint32_t, int> seen;
  // The key packs red, green and blue; pixels that differ only in alpha count as one colour.
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
    ++seen[(std::uint32_t{rgba[i]} << 16) | (std::uint32_t{rgba[i + 1]} << 8) | rgba[i + 2]];
  return static_cast<int>(seen.size());
}

double Frame::LargestColourShare() const {
  std::map<std::uint32_t, int> seen;
  int most = 0;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
    most = std::max(
        most,
        ++seen[(std::uint32_t{rgba[i]} << 16) | (std::uint32_t{rgba[i + 1]} << 8) | rgba[i + 2]]);
  // An empty frame gives 1.0, the same as a frame of a single colour.
  return rgba.empty() ? 1.0 : most / (static_cast<double>(rgba.size()) / 4);
}

int Frame::ChangedPixels(const Frame& other, const engine::Rect& r, int tolerance) const {
  int changed = 0;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x)
      if (ColourDistance(At(x, y), other.At(x, y)) > tolerance) ++changed;
  return changed;
}

engine::Color32 ToColor32(engine::Color c) {
  auto byte = [](float v) {
    // Rounds to the nearest value, so 0.5 becomes 127.5 and then 128, not 127.
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

int ColourDistance(engine::Color32 a, engine::Color32 b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

void WindowTest::SetUpTestSuite() {
  window_ = new app::SdlWindow;
  if (!window_->Open(1280, 720, true, false, error_)) {
    delete window_;
    window_ = nullptr;
    return;
  }
  window_->DrawableSize(width_, height_);
}

void WindowTest::TearDownTestSuite() {
  delete window_;
  window_ = nullptr;
}

void WindowTest::SetUp() {
  if (window_) return;
  if (std::getenv("TW_REQUIRE_DISPLAY"))
    FAIL() << "the window did not open: " << error_;
  else
    GTEST_SKIP() << "no display for a window: " << error_;
}

Frame WindowTest::Draw(app::GameView& view, engine::Engine& engine) {
  // The engine gets the drawable's size first, so that its screen coordinates are the pixel
  // coordinates of the frame read back below.
  engine.SetScreenSize(width_, height_);
  view.Draw(engine, width_, height_);
  Frame f;
  f.width = width_;
  f.height = height_;
  f.rgba = app::ReadPixels(width_, height_);
  return f;
}

std::unique_ptr<PlayedGame> Play(const std::string& text, const std::string& dataDir) {
  auto game = std::make_unique<PlayedGame>();
  std::string error;
  auto script = app::ScenarioScript::Parse(text, error);
  EXPECT_TRUE(script) << error;
  // The caller gets a game without a runner, whose status stays -1 and whose engine() is null.
  if (!script) return game;
  app::CommandLine cl;
  cl.mode = app::CommandLine::Mode::Scenario;
  cl.dataDir = dataDir;
  cl.quiet = true;
  // The setup function captures the command line by value, so it can still be called after Play
  // has returned.
  game->runner = std::make_unique<app::ScenarioRunner>(
      cl, [cl](engine::Engine& e, std::string& err) { return app::SetUpGame(e, cl, err); },
      game->out);
  // Has to be set before Run, because callers go on using the engine after the script has ended.
  game->runner->KeepGameAfterScript(true);
  game->status = game->runner->Run(*script);
  return game;
}

std::string TempDir() {
  std::string t = (std::filesystem::temp_directory_path() / "tw-window-XXXXXX").string();
  if (!::mkdtemp(t.data())) ADD_FAILURE() << "mkdtemp failed";
  return t;
}

std::unique_ptr<engine::Engine> QuietEngine() {
  engine::EngineOptions options;
  options.dataDir = TempDir();
  options.echoLog = false;
  return std::make_unique<engine::Engine>(options);
}

}  // namespace window_test
