/*
 * Loads a save file through the caller's decoder, falling back from the main file to its backup
 * and then to defaults. Each version is read and decoded in one attempt, whose verdict decides
 * whether it is used, moved aside or both. The outcome comes back as a source, a damage flag and a
 * report text; the decoded values are left to the decoder.
 */
#include "engine/io/SaveFileLoader.h"

#include <optional>
#include <utility>

#include "engine/io/AtomicFile.h"

namespace engine {

namespace {

struct Attempt {
  // Starts as unusable, so a version that cannot be read counts as damaged without decode being
  // run.
  SaveFileLoader::Verdict verdict = SaveFileLoader::Verdict::kUnusable;
  std::string why;
};

Attempt Try(const std::string& path, std::size_t maxBytes, const SaveFileLoader::Decode& decode) {
  Attempt a;
  std::optional<std::string> bytes =
      AtomicFile::Read(path, maxBytes, &a.why, AtomicFile::Links::kRefuse);
  if (bytes) a.verdict = decode(std::move(*bytes), &a.why);
  if (a.verdict != SaveFileLoader::Verdict::kUsable && a.why.empty()) a.why = "no usable content";
  return a;
}

// Moves a damaged version aside and says where it went.
std::string Aside(const std::string& path) {
  std::string error;
  std::optional<std::string> moved = AtomicFile::MoveAside(path, &error);
  return moved ? "moved to " + *moved : "could not be moved aside (" + error + ")";
}

}  // namespace

SaveFileLoader::Result SaveFileLoader::Load(const std::string& path, std::size_t maxBytes,
                                            const Decode& decode) {
  Result result;
  std::string report;
  // Anything at the path counts as present: a folder or a symbolic link is refused by the read and
  // so handled as damaged, not missing.
  if (AtomicFile::Occupied(path)) {
    Attempt main = Try(path, maxBytes, decode);
    if (main.verdict == Verdict::kUsable) {
      result.source = Source::kMain;
      return result;
    }
    result.damaged = true;
    // The backup is not consulted here, as decode has already accepted part of the main file.
    if (main.verdict == Verdict::kPartly) {
      result.source = Source::kMain;
      result.report = "Save file " + path + " is partly damaged (" + main.why + "); " +
                      Aside(path) + "; its usable values are kept";
      return result;
    }
    report = "Save file " + path + " is damaged (" + main.why + "); " + Aside(path);
  } else {
    report = "Save file " + path + " is missing";
  }

  const std::string backup = AtomicFile::BackupPath(path);
  if (!AtomicFile::Occupied(backup)) {
    // No file and no backup is a first start, nothing to report.
    if (result.damaged) result.report = report + "; starting from defaults";
    return result;
  }
  // After an unusable main file this is the second run of decode within one load.
  Attempt previous = Try(backup, maxBytes, decode);
  // A partly damaged backup is used and stays where it is; only an unusable one is moved aside.
  if (previous.verdict != Verdict::kUnusable) {
    result.source = Source::kBackup;
    result.report = report + "; starting from its backup " + backup;
    if (previous.verdict == Verdict::kPartly) {
      result.report += " (partly damaged: " + previous.why + ")";
    }
    return result;
  }
  result.report = report + "; its backup " + backup + " is damaged too (" + previous.why +
                  ") and " + Aside(backup) + "; starting from defaults";
  return result;
}

std::string SaveFileLoader::SetAsideIfDamaged(const std::string& path, std::size_t maxBytes,
                                              const Decode& decode) {
  if (!AtomicFile::Occupied(path)) return {};
  // A partly damaged file is moved aside too, so its full content outlives the coming write.
  Attempt main = Try(path, maxBytes, decode);
  if (main.verdict == Verdict::kUsable) return {};
  return "Save file " + path + " is damaged (" + main.why + ") and is about to be written over; " +
         Aside(path);
}

}  // namespace engine
