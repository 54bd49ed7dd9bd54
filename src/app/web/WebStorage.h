#pragma once

namespace app {

// The data folder of the browser build: Emscripten's IndexedDB file system mounted at kDataDir.
// Open() loads what earlier visits stored, then starts the game. Every crash-safe write is
// followed by a sync back to IndexedDB (syncs never overlap: one asked for while another runs
// follows it), so a closed or reloaded tab keeps everything that was saved.
class WebStorage {
 public:
  static constexpr const char* kDataDir = "/data";

  // Mounts the folder, loads it and then calls `ready(context)`, also when loading failed (the
  // game then starts on an empty folder, as on a first visit).
  static void Open(void (*ready)(void*), void* context);
  // Starts a sync of the folder to IndexedDB.
  static void Sync();
};

}  // namespace app
