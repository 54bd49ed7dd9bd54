// Replays the committed seed streams of the reader's fuzz target and every crasher kept for it
// through the promises the fuzz target checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "nrbf/NrbfReaderChecks.h"

namespace {

namespace fs = std::filesystem;

TEST(NrbfFuzzCorpus, EverySeedAndCrasherKeepsThePromises) {
  const fs::path data = TW_TEST_DATA_DIR;
  int files = 0;
  for (const fs::path& dir : {data / ".." / ".." / "fuzz" / "corpus" / "nrbf_reader",
                              data / "fuzz" / "nrbf_reader", data / "nrbf"}) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      EXPECT_EQ(nrbfchecks::CheckNrbfStream(bytes.str()), "") << entry.path();
      ++files;
    }
  }
  EXPECT_GT(files, 0) << "no seed corpus";
}

}  // namespace
