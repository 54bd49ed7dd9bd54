#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/lib/ScenarioRunner.h"
#include "app/window/GameView.h"
#include "app/window/SdlWindow.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"

namespace engine {
class Engine;
}

namespace window_test {

// A drawn frame read back from GL: rows bottom-up, the engine's screen frame.
struct Frame {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  engine::Color32 At(int x, int y) const;
  engine::Color32 At(float x, float y) const {
    return At(static_cast<int>(x), static_cast<int>(y));
  }
  int DistinctColours() const;
  // Share of the pixels that have the most common colour.
  double LargestColourShare() const;
  // Pixels inside `r` that differ from `other` by more than `tolerance` on some channel.
  int ChangedPixels(const Frame& other, const engine::Rect& r, int tolerance) const;
};

engine::Color32 ToColor32(engine::Color c);
// Largest difference over r, g and b.
int ColourDistance(engine::Color32 a, engine::Color32 b);

// A hidden window with a GLES 3 context, shared by a suite. Without a display the suite is
// skipped, unless TW_REQUIRE_DISPLAY is set (the CTest run under xvfb-run sets it): then a
// window that does not open is a failure.
class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // Draws the engine's state with `view` and reads it back.
  Frame Draw(app::GameView& view, engine::Engine& engine);
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  static app::SdlWindow* window_;
  static std::string error_;
  static int width_, height_;
};

// The real game played through the scenario runner up to the end of `script`, then left
// running, as the window does with --scenario. The game's singletons are process-wide: keep one
// played game alive at a time.
struct PlayedGame {
  std::ostringstream out;
  std::unique_ptr<app::ScenarioRunner> runner;
  int status = -1;
  engine::Engine* engine() const { return runner ? runner->engine() : nullptr; }
};
std::unique_ptr<PlayedGame> Play(const std::string& script, const std::string& dataDir);

// A fresh folder under the system's temporary folder.
std::string TempDir();

// An engine of its own for a test scene: saves in a fresh temporary folder, no log echo.
std::unique_ptr<engine::Engine> QuietEngine();

}  // namespace window_test
