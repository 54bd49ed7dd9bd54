/*
 * Chooses the windowless run the command line asks for and returns its exit code. A scenario is
 * read and parsed in full before ScenarioRunner starts, autoplay goes to the as-player run or to
 * the console bot, and otherwise an engine is set up and stepped for a number of frames. A
 * scenario that cannot be used, or a game that cannot be set up, gives 2.
 */
#include "app/lib/HeadlessRunner.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/lib/AsPlayer.h"
#include "app/lib/Autoplay.h"
#include "app/lib/AutoplayConsole.h"
#include "app/lib/GameSetup.h"
#include "app/lib/ScenarioRunner.h"
#include "app/lib/ScenarioScript.h"
#include "engine/core/Engine.h"
#include "engine/io/AtomicFile.h"

namespace app {

namespace {

// 1,048,576 bytes, the size limit given to the read of a scenario file.
constexpr std::size_t kMaxScriptBytes = 1 << 20;

int RunScenario(const CommandLine& cl) {
  std::string error;
  auto text = engine::AtomicFile::Read(cl.scenarioFile, kMaxScriptBytes, &error);
  if (!text) {
    std::fprintf(stderr, "tankworks: cannot read the scenario: %s\n", error.c_str());
    return 2;
  }
  auto script = ScenarioScript::Parse(*text, error);
  if (!script) {
    std::fprintf(stderr, "tankworks: %s: %s\n", cl.scenarioFile.c_str(), error.c_str());
    return 2;
  }
  ScenarioRunner runner(cl, std::cout);
  return runner.Run(*script);
}

// The bot's run as a player sees it: a progress line and the summary, the whole log in a file in
// the run's data folder; with --verbose the log on the console as it comes.
int RunAutoplayOnConsole(const CommandLine& cl) {
  if (cl.verbose) return RunAutoplay(cl, std::cout);
  // A copy, because the data folder may have to be filled in and the caller's options are const.
  CommandLine options = cl;
  if (options.dataDir.empty()) {
    std::string t = (std::filesystem::temp_directory_path() / "tankworks-autoplay-XXXXXX").string();
    // mkdtemp creates the folder and writes its final name over the six X's, so `t` must be
    // writable and holds the real path afterwards.
    if (!::mkdtemp(t.data())) {
      std::fprintf(stderr, "tankworks: no temporary data folder; the log follows here\n");
      return RunAutoplay(cl, std::cout);
    }
    options.dataDir = t;
  }
  std::error_code ec;
  // The error is not looked at here: if the folder is missing, opening the log fails and the log
  // goes to the console.
  std::filesystem::create_directories(options.dataDir, ec);
  const std::string logPath = (std::filesystem::path(options.dataDir) / "autoplay.log").string();
  std::ofstream log(logPath, std::ios::trunc);
  if (!log) {
    std::fprintf(stderr, "tankworks: cannot write the log file %s; the log follows here\n",
                 logPath.c_str());
    return RunAutoplay(options, std::cout);
  }
  std::cout << "Autoplay: the bot plays " << options.orders
            << (options.orders == 1 ? " order" : " orders") << "; the whole log goes to " << logPath
            << std::endl;
  AutoplayConsole console(std::cout, ::isatty(STDOUT_FILENO) == 1, log);
  AutoplayProgressFn progress;
  // The callback holds a reference to `console`, which lives until after RunAutoplay returns. With
  // --quiet it stays empty.
  if (!cl.quiet) progress = [&console](const AutoplayProgress& p) { console.Progress(p); };
  int status = RunAutoplay(options, console.lines(), progress);
  console.Finish();
  return status;
}

}  // namespace

int RunHeadless(const CommandLine& cl) {
  if (cl.mode == CommandLine::Mode::Scenario) return RunScenario(cl);
  // Must come before the plain autoplay test, which would match this case too.
  if (cl.mode == CommandLine::Mode::Autoplay && cl.asPlayer) return RunAsPlayer(cl, std::cout);
  if (cl.mode == CommandLine::Mode::Autoplay) return RunAutoplayOnConsole(cl);
  engine::EngineOptions options;
  options.dataDir = cl.dataDir;
  options.seed = cl.seed;
  engine::Engine engine(options);
  if (cl.quiet) engine.log().SetEchoLevel(engine::LogLevel::Warning);
  std::string error;
  if (!SetUpGame(engine, cl, error)) {
    std::fprintf(stderr, "tankworks: the game cannot start: %s\n", error.c_str());
    return 2;
  }
  // A negative count means 300 frames, five seconds at this step; 0 runs none.
  long frames = cl.frames >= 0 ? cl.frames : 300;
  for (long i = 0; i < frames && !engine.quitRequested(); ++i) engine.Step(1.0 / 60.0);
  if (!engine.quitRequested()) engine.Quit();
  return 0;
}

}  // namespace app
