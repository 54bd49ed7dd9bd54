#pragma once
// A fresh folder under the system's temporary directory, for one test's files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

inline std::string MakeTempDir(std::string_view prefix) {
  std::string path =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!::mkdtemp(path.data())) ADD_FAILURE() << "mkdtemp failed for " << path;
  return path;
}

}  // namespace testsupport
