#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// What the program was asked to do.
struct CommandLine {
  enum class Mode { Window, Headless, Autoplay, Scenario, Help, Version };
  Mode mode = Mode::Window;
  std::string dataDir;
  std::string assetsDir;  // designer data (default: found beside the program or in XDG folders)
  std::uint64_t seed = 0x5eed;
  std::string scenarioFile;
  std::string screenshotFile;
  std::string sdkScript;   // SDK simulator script (file)
  long frames = -1;        // headless: frames to run (-1: until the game quits or the bot ends)
  int orders = 1;          // autoplay: orders the bot plays back to back
  long benchFrames = 0;    // window: frames to time after the optional scenario (0: no bench)
  int windowWidth = 1280;  // window: size in pixels (--window-size WxH)
  int windowHeight = 720;
  bool quiet = false;
  bool asPlayer = false;  // autoplay or window: the bot plays only through a person's inputs
  bool verbose = false;   // autoplay: the whole log on the console instead of a progress line

  // A scenario with a screenshot or a bench is played in the window, then drawn.
  bool NeedsWindow() const {
    return mode == Mode::Window ||
           (mode == Mode::Scenario && (!screenshotFile.empty() || benchFrames > 0));
  }

  // Parses argv; on a bad argument returns nothing and sets `error`.
  static std::optional<CommandLine> Parse(const std::vector<std::string>& args, std::string& error);
  static std::string Usage();
};

}  // namespace app
