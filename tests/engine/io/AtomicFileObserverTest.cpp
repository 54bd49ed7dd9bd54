/*
 * Checks that the write observer of AtomicFile is called with the path after a successful write,
 * and not after a failed one or once it is unset. The observer appends to a list that each test
 * clears first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/io/AtomicFile.h"

namespace {

std::vector<std::string> written;

void Record(const std::string& path) {
  written.push_back(path);
}

}  // namespace

class AtomicFileObserver : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    written.clear();
    engine::AtomicFile::SetWriteObserver(&Record);
  }
  // The observer is static state, so left in place it would go on recording writes made by later
  // tests.
  void TearDown() override { engine::AtomicFile::SetWriteObserver(nullptr); }
};

// The observer hears of a write only once the new file is in place, and never of a failed one.
TEST_F(AtomicFileObserver, HearsEachWriteThatReplacedItsFile) {
  const std::string path = dir_ + "/Player.meta";
  std::string error;
  ASSERT_TRUE(engine::AtomicFile::Write(path, "one", &error)) << error;
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], path);
  EXPECT_EQ(engine::AtomicFile::Read(path, 100, &error).value_or(""), "one");

  EXPECT_FALSE(engine::AtomicFile::Write(dir_ + "/missing-folder/x", "two", &error));
  EXPECT_EQ(written.size(), 1u);

  engine::AtomicFile::SetWriteObserver(nullptr);
  ASSERT_TRUE(engine::AtomicFile::Write(path, "three", &error)) << error;
  EXPECT_EQ(written.size(), 1u);
}
