/*
 * Chooses the folder the designer data is read from. Find either takes the folder it was given or
 * builds a ranked list from the program's location and the environment, and First then returns the
 * earliest entry that contains the marker file. Only that file's presence is tested, not its
 * content. Candidates gets its environment lookup as a parameter, so it can be run with made-up
 * variables.
 */
#include "app/lib/DataFolders.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

// Splits a colon-separated list of folders, dropping empty and relative entries as the XDG
// base directory rules say.
std::vector<std::string> SplitFolders(const std::string& list) {
  std::vector<std::string> out;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ':'))
    if (!item.empty() && item.front() == '/') out.push_back(item);
  return out;
}

// Works on the text alone, without touching the disk: "/opt/tw/bin/../share/tankworks" becomes
// "/opt/tw/share/tankworks". Equal spellings let Candidates spot duplicates by comparing strings.
std::string Normal(const fs::path& p) {
  return p.lexically_normal().string();
}

bool HoldsData(const std::string& folder) {
  std::error_code ec;
  // The error_code form gives false for a missing or unreadable folder instead of throwing, so the
  // search moves on.
  return fs::is_regular_file(fs::path(folder) / DataFolders::kMarkerFile, ec);
}

}  // namespace

std::vector<std::string> DataFolders::Candidates(const std::string& programDir,
                                                 const std::string& buildTreeAssets,
                                                 const GetEnv& getenv) {
  std::vector<std::string> out;
  // A repeated folder keeps its earlier, better rank: for a program in /usr/bin the first entry is
  // /usr/share/tankworks, and the same folder from the XDG defaults is dropped.
  auto add = [&out](const std::string& folder) {
    for (const auto& f : out)
      if (f == folder) return;
    out.push_back(folder);
  };
  if (!programDir.empty()) {
    add(Normal(fs::path(programDir) / ".." / "share" / "tankworks"));
    if (!buildTreeAssets.empty()) add(Normal(fs::path(programDir) / buildTreeAssets));
  }
  const char* dataHome = getenv("XDG_DATA_HOME");
  const char* home = getenv("HOME");
  if (dataHome && dataHome[0] == '/')
    add(Normal(fs::path(dataHome) / "tankworks"));
  else if (home && home[0] == '/')
    add(Normal(fs::path(home) / ".local" / "share" / "tankworks"));
  const char* dataDirs = getenv("XDG_DATA_DIRS");
  std::vector<std::string> dirs = SplitFolders(dataDirs ? dataDirs : "");
  // Also applies when the variable is set but holds no absolute folder.
  if (dirs.empty()) dirs = {"/usr/local/share", "/usr/share"};
  for (const auto& d : dirs) add(Normal(fs::path(d) / "tankworks"));
  return out;
}

std::optional<std::string> DataFolders::First(const std::vector<std::string>& places,
                                              std::string& error) {
  for (const auto& p : places)
    if (HoldsData(p)) return p;
  std::string list;
  for (const auto& p : places) list += (list.empty() ? "" : ", ") + p;
  error = std::string("no designer data (") + kMarkerFile +
          ") found; looked in: " + (list.empty() ? std::string("nowhere") : list) +
          "; give the folder that holds it with --assets DIR";
  return std::nullopt;
}

std::optional<std::string> DataFolders::Find(const std::string& given, std::string& error) {
  // A given folder is the only place tried, so a mistyped one gives an error rather than other
  // data.
  if (!given.empty()) return First({given}, error);
#ifdef TW_BUILD_TREE_ASSETS
  const std::string buildTree = TW_BUILD_TREE_ASSETS;
#else
  const std::string buildTree;
#endif
  return First(
      Candidates(ProgramDir(), buildTree, [](const char* name) { return std::getenv(name); }),
      error);
}

std::string DataFolders::ProgramDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // With an empty result Candidates leaves out both places relative to the program.
  if (ec || exe.empty()) return {};
  return exe.parent_path().string();
}

}  // namespace app
