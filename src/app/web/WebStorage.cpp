/*
 * Ties the game's file writes to the browser's IndexedDB. Open registers a write observer, mounts
 * the folder and calls the game's start function once loading has ended, well or badly. From then
 * on a write under the data folder reaches Sync through the observer. The state shared by the two
 * JavaScript functions lives in Module.twStorage.
 */
#include "app/web/WebStorage.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>

#include "engine/io/AtomicFile.h"

// clang-format off
// `ready` is a function of the table (EM_JS cannot spell a function pointer's type).
EM_JS(void, tw_storage_open, (const char* dir, int ready, void* context), {
  const path = UTF8ToString(dir);
  const start = () => { Module.twStorage.loaded = true; wasmTable.get(ready)(context); };
  Module.twStorage = {busy: false, again: false, syncs: 0, failures: 0, loaded: false};
  try {
    FS.mkdir(path);
    FS.mount(IDBFS, {}, path);
  } catch (e) {
    console.error("tankworks: no persistent storage (" + e + "); saves last for this visit only");
    start();
    return;
  }
  FS.syncfs(true, (err) => {
    if (err) console.error("tankworks: the stored saves could not be loaded (" + err + ")");
    start();
  });
});

// Calls made before loading has ended are dropped. Three calls during one running sync set the
// same flag and lead to one further sync, which picks up all their changes.
EM_JS(void, tw_storage_sync, (), {
  const s = Module.twStorage;
  if (!s || !s.loaded) return;
  if (s.busy) { s.again = true; return; }
  s.busy = true;
  const run = () => FS.syncfs(false, (err) => {
    if (err) {
      s.failures++;
      console.error("tankworks: saves could not be stored in the browser (" + err + ")");
    } else {
      s.syncs++;
    }
    if (s.again) { s.again = false; run(); } else { s.busy = false; }
  });
  run();
});
// clang-format on

namespace app {

namespace {

// The added slash keeps a sibling such as "/database/x" from matching "/data".
bool InDataDir(const std::string& path) {
  const std::string dir = std::string(WebStorage::kDataDir) + "/";
  return path.compare(0, dir.size(), dir) == 0;
}

void AfterWrite(const std::string& path) {
  if (InDataDir(path)) WebStorage::Sync();
}

}  // namespace

void WebStorage::Open(void (*ready)(void*), void* context) {
  engine::AtomicFile::SetWriteObserver(&AfterWrite);
  // In WebAssembly a function pointer is an index into the function table, so it can travel as an
  // int and be looked up again on the JavaScript side.
  tw_storage_open(kDataDir, static_cast<int>(reinterpret_cast<std::intptr_t>(ready)), context);
}

void WebStorage::Sync() {
  tw_storage_sync();
}

}  // namespace app
