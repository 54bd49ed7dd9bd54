#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class FileCalls;

// Whole-file reads and crash-safe writes. A write goes to a temporary file in the target's
// folder, is flushed to disk and renamed over the target, so a crash or a full disk leaves either
// the previous file or the new one, never a torn or empty file. The temporary files that crashed
// processes left are removed after the next successful write of the same file.
class AtomicFile {
 public:
  struct WriteOptions {
    // Keep the file being replaced as BackupPath(path): one previous version. At every instant
    // of the write the target holds the old or the new bytes, and the backup the version before
    // the target's or the target's own.
    bool keepPrevious = false;
    // nullptr: FileCalls::Posix().
    FileCalls* calls = nullptr;
  };
  enum class Links { kFollow, kRefuse };

  static bool Write(const std::string& path, std::string_view bytes, std::string* error,
                    const WriteOptions& options);
  static bool Write(const std::string& path, std::string_view bytes, std::string* error) {
    return Write(path, bytes, error, WriteOptions{});
  }
  // Reads a whole regular file; files larger than maxBytes are refused rather than allocated,
  // and so are folders, pipes and devices (without waiting on them). kRefuse also refuses a
  // symbolic link in place of the file.
  static std::optional<std::string> Read(const std::string& path, std::size_t maxBytes,
                                         std::string* error, Links links = Links::kFollow);
  // A regular file (through links) is at `path`.
  static bool Exists(const std::string& path);
  // Anything at all is at `path`: a file, folder, link (even a dangling one), pipe.
  static bool Occupied(const std::string& path);

  static std::string BackupPath(const std::string& path) { return path + ".bak"; }
  // Renames whatever is at `path` to `path` + ".damaged-" + the UTC time (YYYYMMDDTHHMMSSZ, with
  // "-2", "-3"... when that name is taken), leaving its content as it was. The new path, or
  // nothing (with `error`).
  static std::optional<std::string> MoveAside(const std::string& path, std::string* error);
  // Deletes the file and its previous version; a missing one is not an error.
  static bool Remove(const std::string& path, std::string* error, FileCalls* calls = nullptr);

  // Called on the writing thread after each successful write (and each file moved aside or
  // removed), with the path changed; the browser build hands the page's persistent storage a
  // sync from here. One observer at a time (null for none, the default).
  using WriteObserver = void (*)(const std::string& path);
  static void SetWriteObserver(WriteObserver observer);
};

}  // namespace engine
