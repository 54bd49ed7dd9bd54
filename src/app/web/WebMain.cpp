// The game in a browser page. The page's query string may carry program options
// ("?arg=--seed&arg=7"); the data folder is the page's persistent storage (IndexedDB through
// Emscripten's file system) and the designer data and fonts are the packed files.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/lib/CommandLine.h"
#include "app/web/WebProbe.h"
#include "app/web/WebStorage.h"
#include "app/window/WindowApp.h"
#include "engine/core/Engine.h"

EM_JS(void, tw_keep_probe, (void* probe), { Module.twProbe = probe; });

namespace {

constexpr const char* kAssetsDir = "/assets";

void Start(void* commandLine) {
  std::unique_ptr<app::CommandLine> cl(static_cast<app::CommandLine*>(commandLine));
  const int status = app::RunWindow(*cl, [](engine::Engine& engine) {
    // The probe lives as long as the page; the page reads it through tw_web_probe.
    tw_keep_probe(new app::WebProbe(engine));
  });
  if (status != 0) std::fprintf(stderr, "tankworks: the game ended with status %d\n", status);
}

}  // namespace

// The probe's JSON, for the page's test: Module.ccall or Module._tw_web_probe(Module.twProbe).
// The text is the caller's to free.
extern "C" EMSCRIPTEN_KEEPALIVE char* tw_web_probe(app::WebProbe* probe) {
  const std::string text = probe ? probe->Read() : "{}";
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

int main(int argc, char** argv) {
  // The page's own defaults come first, so options from the address replace them.
  std::vector<std::string> args{"--data-dir", app::WebStorage::kDataDir, "--assets", kAssetsDir};
  args.insert(args.end(), argv + 1, argv + argc);
  std::string error;
  auto cl = app::CommandLine::Parse(args, error);
  if (!cl) {
    std::fprintf(stderr, "tankworks: %s\n", error.c_str());
    return 2;
  }
  // The saves must be back from IndexedDB before the game reads them.
  app::WebStorage::Open(&Start, new app::CommandLine(std::move(*cl)));
  return 0;
}
