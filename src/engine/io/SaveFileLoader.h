#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace engine {

// Reads back a save file that the crash-safe writer keeps one previous version of
// (AtomicFile::WriteOptions::keepPrevious). A file that exists but does not load is moved aside
// under a name that says so, before anything can be written in its place, and the previous
// version is loaded instead when it loads.
class SaveFileLoader {
 public:
  enum class Verdict {
    kUsable,
    // Loaded in part: the values are kept, and the file is moved aside as damaged so that the
    // next write does not rotate it into the backup.
    kPartly,
    kUnusable,
  };
  // Decodes one version of the file and keeps what it holds; says why when not kUsable.
  using Decode = std::function<Verdict(std::string bytes, std::string* why)>;

  enum class Source { kNothing, kMain, kBackup };
  struct Result {
    Source source = Source::kNothing;
    // The main file existed and did not load (wholly).
    bool damaged = false;
    // What happened, for a warning line; empty when the main file loaded or none was there.
    std::string report;
  };

  // Reads `path` (at most maxBytes, no links, pipes or folders), then its backup when the main
  // file is missing or damaged.
  static Result Load(const std::string& path, std::size_t maxBytes, const Decode& decode);

  // Before a write over `path` that did not load it first (a fresh copy replaces the saved one):
  // a version there that does not load (wholly) is moved aside, or the write would rotate it
  // into the backup in place of the good one. The report for a warning line, empty when the
  // file loads or is not there.
  static std::string SetAsideIfDamaged(const std::string& path, std::size_t maxBytes,
                                       const Decode& decode);
};

}  // namespace engine
