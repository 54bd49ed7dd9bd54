/*
 * Checks which folders are considered for designer data, in what order, and which of them is
 * taken. The list tests give `Candidates` a program folder, a relative assets path and a made-up
 * environment, and compare the whole list, so order and duplicates count. The disk tests build
 * real folders under a temporary root and pass them to `First` or `Find`, which answer with a
 * folder or fill in the caller's error text.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/lib/DataFolders.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

app::DataFolders::GetEnv Env(std::map<std::string, std::string> vars) {
  // The lookup hands out pointers into this map. Sharing ownership keeps them valid as long as a
  // copy of the returned function lives, even after `vars` is gone.
  auto shared = std::make_shared<std::map<std::string, std::string>>(std::move(vars));
  return [shared](const char* name) -> const char* {
    auto it = shared->find(name);
    // An unset variable answers nullptr, as `getenv` does, which keeps it distinct from one that
    // is set but empty.
    return it == shared->end() ? nullptr : it->second.c_str();
  };
}

TEST(DataFoldersTest, LooksBesideTheProgramFirstThenInTheXdgFolders) {
  // The assets path is resolved from the program's folder: /opt/tw/bin/../../src/assets becomes
  // /opt/src/assets. The slash ending /opt/more/ is not doubled in the result.
  auto places = app::DataFolders::Candidates(
      "/opt/tw/bin", "../../src/assets",
      Env({{"HOME", "/player"}, {"XDG_DATA_DIRS", "/usr/share:relative/dir::/opt/more/"}}));
  // The relative and empty entries of XDG_DATA_DIRS do not count.
  EXPECT_THAT(places, ElementsAre("/opt/tw/share/tankworks", "/opt/src/assets",
                                  "/player/.local/share/tankworks", "/usr/share/tankworks",
                                  "/opt/more/tankworks"));
}

TEST(DataFoldersTest, FollowsTheXdgDefaultsAndSettings) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // No XDG settings: the data home under HOME, then /usr/local/share and /usr/share.
      {{{"HOME", "/player"}},
       {"/opt/share/tankworks", "/player/.local/share/tankworks", "/usr/local/share/tankworks",
        "/usr/share/tankworks"}},
      // XDG_DATA_HOME replaces ~/.local/share; XDG_DATA_DIRS replaces the system folders.
      {{{"HOME", "/player"}, {"XDG_DATA_HOME", "/data"}, {"XDG_DATA_DIRS", "/a"}},
       {"/opt/share/tankworks", "/data/tankworks", "/a/tankworks"}},
      // Relative settings are ignored, as if unset.
      {{{"HOME", "/player"}, {"XDG_DATA_HOME", "rel"}, {"XDG_DATA_DIRS", ":"}},
       {"/opt/share/tankworks", "/player/.local/share/tankworks", "/usr/local/share/tankworks",
        "/usr/share/tankworks"}},
      // No HOME and no data home: only the system folders.
      {{}, {"/opt/share/tankworks", "/usr/local/share/tankworks", "/usr/share/tankworks"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(app::DataFolders::Candidates("/opt/bin", "", Env(c.env)), c.expected);
}

// The duplicate keeps its earlier place: the folder beside the program comes first, so /usr/share
// stands before /usr/local/share here, the reverse of the XDG default order.
TEST(DataFoldersTest, AnInstalledProgramListsItsSystemFolderOnce) {
  // /usr/bin/../share/tankworks is XDG's /usr/share/tankworks.
  EXPECT_THAT(app::DataFolders::Candidates("/usr/bin", "", Env({})),
              ElementsAre("/usr/share/tankworks", "/usr/local/share/tankworks"));
}

class DataFoldersOnDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "tw-data-XXXXXX").string();
    // `mkdtemp` replaces the X's inside the string itself, so it needs a writable buffer, and
    // `root_` is set only once the folder exists.
    ASSERT_TRUE(::mkdtemp(t.data()));
    root_ = t;
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Folder(const std::string& name, bool withData) {
    fs::path p = root_ / name;
    fs::create_directories(p);
    // The stream is a temporary that closes at the end of the statement, so the marker file is
    // complete before the path is returned.
    if (withData) std::ofstream(p / "tanks.json") << "{}";
    return p.string();
  }
  fs::path root_;
};

TEST_F(DataFoldersOnDiskTest, TakesTheFirstFolderThatHoldsDesignerData) {
  std::string empty = Folder("empty", false);
  std::string second = Folder("second", true);
  std::string third = Folder("third", true);
  std::string error;
  // Both `second` and `third` hold data, so only the order of the list decides between them.
  auto found = app::DataFolders::First({(root_ / "missing").string(), empty, second, third}, error);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, second);
}

TEST_F(DataFoldersOnDiskTest, NoDataIsOneErrorNamingEveryPlace) {
  std::string empty = Folder("empty", false);
  // A folder named like the marker file is not designer data.
  std::string decoy = Folder("decoy", false);
  fs::create_directories(fs::path(decoy) / "tanks.json");
  std::string missing = (root_ / "missing").string();
  std::string error;
  EXPECT_FALSE(app::DataFolders::First({missing, empty, decoy}, error));
  EXPECT_THAT(error, HasSubstr("looked in: " + missing + ", " + empty + ", " + decoy));
  EXPECT_THAT(error, HasSubstr("--assets DIR"));
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST_F(DataFoldersOnDiskTest, AGivenFolderIsTheOnlyPlaceLooked) {
  std::string error;
  std::string given = Folder("given", false);
  EXPECT_FALSE(app::DataFolders::Find(given, error));
  // The semicolon directly after the path shows that no other place was added to the list.
  EXPECT_THAT(error, HasSubstr("looked in: " + given + ";"));
  std::string good = Folder("good", true);
  auto found = app::DataFolders::Find(good, error);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, good);
}

}  // namespace
