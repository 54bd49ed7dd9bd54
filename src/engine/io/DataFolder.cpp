/*
 * Picks the folder for saved data, creates it and checks that it can be written to, logging an
 * error when it cannot.
 */
#include "engine/io/DataFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Creates the parents in turn: for "/a/b" the empty prefix is skipped, then "/a" and "/a/b" are
// made.
bool MakeDirs(const std::string& path) {
  std::string partial;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    if (i < path.size()) partial.push_back(path[i]);
  }
  // EEXIST also comes back for a plain file of that name, so success needs a directory at the end.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

DataFolder DataFolder::Resolve(const std::string& overridePath, Log& log) {
  DataFolder folder;
  std::string base = overridePath;
  if (base.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is passed over as if it were unset.
    if (xdg && *xdg == '/')
      base = std::string(xdg) + "/tankworks";
    else if (home && *home)
      base = std::string(home) + "/.local/share/tankworks";
    else
      base = "./tankworks-data";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // Filled in before the checks, so path() holds the chosen folder even when writable() stays
  // false.
  folder.path_ = base + "/";
  if (!MakeDirs(base)) {
    log.Error("Data folder " + base + " cannot be created: " + std::strerror(errno) +
              "; progress will not be saved");
    return folder;
  }
  if (::access(base.c_str(), W_OK) != 0) {
    log.Error("Data folder " + base + " is not writable; progress will not be saved");
    return folder;
  }
  folder.writable_ = true;
  return folder;
}

}  // namespace engine
