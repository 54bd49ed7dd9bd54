/*
 * Parses the command line, answers help and version requests at once, then finds the designer data
 * and hands the options to the window or the headless runner, whose return value becomes the exit
 * status. Bad arguments and missing data both end with status 2 and a message on stderr.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/BuildCommit.h"
#include "app/lib/CommandLine.h"
#include "app/lib/DataFolders.h"
#include "app/lib/HeadlessRunner.h"
#include "engine/core/Version.h"

#ifdef TW_WITH_WINDOW
#include "app/window/WindowApp.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto cl = app::CommandLine::Parse(args, error);
  if (!cl) {
    std::fprintf(stderr, "tankworks: %s\n%s", error.c_str(), app::CommandLine::Usage().c_str());
    return 2;
  }
  switch (cl->mode) {
    case app::CommandLine::Mode::Help:
      std::fputs(app::CommandLine::Usage().c_str(), stdout);
      return 0;
    case app::CommandLine::Mode::Version:
      std::printf("%s %s (commit %s)\n", engine::kProductName, engine::kVersion, app::kBuildCommit);
      return 0;
    default:
      break;
  }
  // Every way of playing needs the designer data: one clear error before any window opens.
  auto assets = app::DataFolders::Find(cl->assetsDir, error);
  if (!assets) {
    std::fprintf(stderr, "tankworks: %s\n", error.c_str());
    return 2;
  }
  // The runners receive only the options, so the folder found is stored there.
  cl->assetsDir = *assets;
#ifdef TW_WITH_WINDOW
  if (cl->NeedsWindow()) return app::RunWindow(*cl);
#else
  // Window mode is not an error in this build: after the notice it goes on to the headless run.
  if (cl->mode == app::CommandLine::Mode::Window)
    std::fprintf(stderr, "tankworks: built without the window; running headless\n");
#endif
  return app::RunHeadless(*cl);
}
