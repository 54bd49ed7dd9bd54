#include <cstdio>
#include <string>
#include <vector>

#include "app/lib/CommandLine.h"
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
#ifdef TW_WITH_WINDOW
  if (cl->NeedsWindow()) return app::RunWindow(*cl);
#endif
  switch (cl->mode) {
    case app::CommandLine::Mode::Help:
      std::fputs(app::CommandLine::Usage().c_str(), stdout);
      return 0;
    case app::CommandLine::Mode::Version:
      std::printf("%s %s\n", engine::kProductName, engine::kVersion);
      return 0;
    case app::CommandLine::Mode::Window:
#ifdef TW_WITH_WINDOW
      return app::RunWindow(*cl);
#else
      std::fprintf(stderr, "tankworks: built without the window; running headless\n");
      return app::RunHeadless(*cl);
#endif
    default:
      return app::RunHeadless(*cl);
  }
}
