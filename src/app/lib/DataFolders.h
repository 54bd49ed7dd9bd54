#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

// Where the program looks for its designer data (tanks.json, the language table, the privacy
// page): beside the program first, so an installed tree and a build tree each use their own,
// then the XDG data folders.
struct DataFolders {
  using GetEnv = std::function<const char*(const char*)>;

  // The places to look, best first: `programDir`/../share/tankworks (an installed tree), the
  // build tree's assets folder at `buildTreeAssets` relative to the program (empty: none), then
  // $XDG_DATA_HOME/tankworks (~/.local/share/tankworks) and each of $XDG_DATA_DIRS/tankworks
  // (/usr/local/share, /usr/share).
  static std::vector<std::string> Candidates(const std::string& programDir,
                                             const std::string& buildTreeAssets,
                                             const GetEnv& getenv);
  // The first of `places` that holds designer data; on none, an error naming every place.
  static std::optional<std::string> First(const std::vector<std::string>& places,
                                          std::string& error);
  // The folder this program plays: `given` (from --assets) when it is not empty, else the first
  // of the candidates for the running program.
  static std::optional<std::string> Find(const std::string& given, std::string& error);
  // The folder that holds the running program ("" when the system does not say).
  static std::string ProgramDir();

  static constexpr const char* kMarkerFile = "tanks.json";
};

}  // namespace app
