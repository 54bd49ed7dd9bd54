#pragma once

#include <string>

namespace engine {

class Log;

// The per-user folder where saves and stored settings live.
class DataFolder {
 public:
  // `overridePath` (from --data-dir) wins; otherwise $XDG_DATA_HOME/tankworks, then
  // ~/.local/share/tankworks. The folder is created when missing.
  static DataFolder Resolve(const std::string& overridePath, Log& log);

  // Always ends with '/', so "path + name" places a file inside the folder.
  const std::string& path() const { return path_; }
  bool writable() const { return writable_; }

 private:
  std::string path_;
  bool writable_ = false;
};

}  // namespace engine
