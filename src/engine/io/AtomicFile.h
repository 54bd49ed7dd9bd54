#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Whole-file reads and crash-safe writes. A write goes to a temporary file in the target's
// folder, is flushed to disk and renamed over the target, so a crash or a full disk leaves either
// the previous file or the new one, never a torn or empty file. The temporary files that crashed
// processes left are removed after the next successful write of the same file.
class AtomicFile {
 public:
  static bool Write(const std::string& path, std::string_view bytes, std::string* error);
  // Reads a whole file; files larger than maxBytes are refused rather than allocated.
  static std::optional<std::string> Read(const std::string& path, std::size_t maxBytes,
                                         std::string* error);
  static bool Exists(const std::string& path);

  // Called on the writing thread after each successful write, with the path written; the
  // browser build hands the page's persistent storage a sync from here. One observer at a time
  // (null for none, the default).
  using WriteObserver = void (*)(const std::string& path);
  static void SetWriteObserver(WriteObserver observer);
};

}  // namespace engine
