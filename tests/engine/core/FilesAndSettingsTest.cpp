/*
 * Tests what the engine keeps on disk, along with its random numbers and the opening of web
 * addresses. Settings are written by one StoredSettings or engine and read back by a second one on
 * the same path, so a value has to pass through the file to be seen. Failures are provoked with
 * real files: junk content, a plain file where a folder is needed, and a process limit on file
 * size.
 */
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "EngineFixture.h"
#include "engine/io/AsideFiles.h"
#include "engine/io/AtomicFile.h"

using enginetest::EngineTest;

namespace {

// A file that can't be opened reads as an empty string, so a missing file and an empty one look
// the same here.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

class Files : public EngineTest {};

TEST_F(Files, DataFolderPathEndsWithSeparatorAndIsCreated) {
  const std::string& p = engine_.persistentDataPath();
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.back(), '/');
  EXPECT_TRUE(engine_.dataFolderWritable());
  engine::Log log;
  log.SetEcho(nullptr);
  // None of the three nested folders exists yet, and the doubled separator at the end must come
  // out as one.
  auto nested = engine::DataFolder::Resolve(dir_ + "/a/b/c//", log);
  EXPECT_EQ(nested.path(), dir_ + "/a/b/c/");
  EXPECT_TRUE(nested.writable());
}

TEST_F(Files, SettingsRoundTripThroughTheFile) {
  auto& s = engine_.settings();
  s.SetInt("Tutorial", 1);
  s.SetInt("completeIndex", -4);
  s.SetFloat("volume", 0.25f);
  s.SetString("language", "Arabic \xD8\xB9");
  ASSERT_TRUE(s.Save());
  // A second store on the same file holds none of the values in memory, so what it returns was
  // loaded.
  engine::StoredSettings again(engine_.log(), s.filePath());
  again.Load();
  EXPECT_EQ(again.GetInt("Tutorial", 0), 1);
  EXPECT_EQ(again.GetInt("completeIndex", 0), -4);
  EXPECT_FLOAT_EQ(again.GetFloat("volume", 1), 0.25f);
  EXPECT_EQ(again.GetString("language"), "Arabic \xD8\xB9");
  EXPECT_EQ(again.GetInt("missing", 7), 7);
  EXPECT_FALSE(again.HasKey("missing"));
  again.DeleteKey("Tutorial");
  EXPECT_FALSE(again.HasKey("Tutorial"));
}

TEST_F(Files, CorruptSettingsAreMovedAsideNotLost) {
  std::string path = engine_.settings().filePath();
  for (const char* junk : {"{not json", "\x00\x01\x02", "[1,2,3]", "{\"format\":\"other\"}"}) {
    // Each round starts without a backup beside the settings, so one from earlier can't take part
    // in the load.
    std::filesystem::remove(path + ".bak");
    { std::ofstream(path, std::ios::binary) << junk; }
    engine::StoredSettings s(engine_.log(), path);
    s.Load();
    EXPECT_FALSE(s.HasKey("anything"));
    auto aside = asidefiles::DamagedCopiesOf(path);
    ASSERT_FALSE(aside.empty()) << junk;
    EXPECT_EQ(Slurp(aside.back()), std::string(junk)) << junk;
    EXPECT_TRUE(engine_.log().ContainsSubstring("moved to " + aside.back())) << junk;
    // Removing the copies leaves the next round with only its own, which is what aside.back()
    // relies on.
    for (const auto& a : aside) std::filesystem::remove(a);
  }
}

TEST_F(Files, UnwritableFolderLogsEachFailedSaveAndKeepsValues) {
  // A folder path that is blocked by a plain file fails for every user, root included.
  std::string blocked = dir_ + "/blocked";
  { std::ofstream(blocked) << "x"; }
  engine::StoredSettings s(engine_.log(), blocked + "/settings.json");
  // Clearing the capture first makes the count of two below mean one line for each failed save.
  engine_.log().ClearCapture();
  s.SetInt("a", 2);
  EXPECT_FALSE(s.Save());
  s.SetInt("a", 3);
  EXPECT_FALSE(s.Save());
  EXPECT_EQ(engine_.log().Captured().size(), 2u);
  EXPECT_TRUE(engine_.log().ContainsSubstring("Settings not saved"));
  std::filesystem::remove(blocked);
  // The same path now names a real folder, so the store that failed twice can save the 3 it kept
  // in memory.
  std::filesystem::create_directory(blocked);
  EXPECT_EQ(s.GetInt("a"), 3);
  EXPECT_TRUE(s.Save()) << "saving works again once the folder does";
  engine::StoredSettings again(engine_.log(), s.filePath());
  again.Load();
  EXPECT_EQ(again.GetInt("a"), 3);
}

TEST_F(Files, WriteThatHitsTheSizeLimitLeavesThePreviousFile) {
  std::string path = dir_ + "/save.bin";
  std::string error;
  ASSERT_TRUE(engine::AtomicFile::Write(path, "previous", &error)) << error;
  // The size limit holds for a whole process, so a child takes it on and the test runner keeps its
  // own.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Files may grow to 1024 bytes, far less than the 65536 the child tries to write. With the
    // signal ignored, the write fails with an error instead of killing the child.
    rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string big(64 * 1024, 'x');
    std::string err;
    // The exit code is 0 when the write fails, as it should. _exit skips destructors, so the child
    // doesn't remove the folder that the parent still needs.
    _exit(engine::AtomicFile::Write(path, big, &err) ? 1 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write must report failure";
  EXPECT_EQ(Slurp(path), "previous");
  // No temporary files are left behind.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_)) files += e.is_regular_file();
  // The engine's own settings file may or may not be there, so it is counted only if it exists.
  EXPECT_EQ(files, 1 + static_cast<int>(std::filesystem::exists(engine_.settings().filePath())));
}

TEST_F(Files, ReadRefusesOversizedAndMissingFiles) {
  std::string path = dir_ + "/f";
  std::string error;
  ASSERT_TRUE(engine::AtomicFile::Write(path, std::string(100, 'a'), &error));
  EXPECT_EQ(engine::AtomicFile::Read(path, 1000, &error).value_or(""), std::string(100, 'a'));
  // The file holds 100 bytes, one more than this limit.
  EXPECT_FALSE(engine::AtomicFile::Read(path, 99, &error).has_value());
  EXPECT_THAT(error, ::testing::HasSubstr("too large"));
  EXPECT_FALSE(engine::AtomicFile::Read(dir_ + "/none", 1000, &error).has_value());
  EXPECT_FALSE(engine::AtomicFile::Read(dir_, 1000, &error).has_value());
}

TEST(Random, SameSeedSameSequenceAndRangesHold) {
  engine::Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    int x = a.Range(0, 6);
    EXPECT_EQ(x, b.Range(0, 6));
    // Two seeds can give the same number from 0 to 5 by chance, so one difference in 1000 rounds
    // is enough.
    differs |= x != c.Range(0, 6);
    EXPECT_GE(x, 0);
    EXPECT_LT(x, 6);
    float f = a.Range(-2.0f, 3.0f);
    // b and c draw a float as well, so that all three generators have made the same number of
    // draws when the next round compares them.
    b.Range(-2.0f, 3.0f);
    c.Range(-2.0f, 3.0f);
    EXPECT_GE(f, -2.0f);
    EXPECT_LE(f, 3.0f);
  }
  EXPECT_TRUE(differs);
  EXPECT_EQ(a.Range(5, 5), 5);
  // An empty or reversed range gives back its first bound.
  EXPECT_EQ(a.Range(5, 2), 5);
  // The width of this range is too large for an int, so the calculation inside Range must not be
  // done in one.
  EXPECT_EQ(a.Range(INT32_MIN, INT32_MAX) < INT32_MAX, true);
}

TEST_F(Files, OpenUrlAcceptsOnlyWebAddresses) {
  std::vector<std::string> opened;
  // The opener only records the address, so no browser starts and the test can see exactly what
  // would have been passed on.
  engine_.SetUrlOpener([&](const std::string& u) { opened.push_back(u); });
  EXPECT_TRUE(engine_.OpenURL("https://example.org/privacy"));
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://", "http://a b",
                          "https://x\n--option", "; rm -rf /", ""})
    EXPECT_FALSE(engine_.OpenURL(bad)) << bad;
  std::filesystem::create_directories(dir_ + "/assets/docs");
  { std::ofstream(dir_ + "/assets/docs/privacy.html") << "<p>ok</p>"; }
  { std::ofstream(dir_ + "/secret.txt") << "no"; }
  engine_.SetAssetsRoot(dir_ + "/assets");
  EXPECT_TRUE(engine_.OpenURL("assets:/docs/privacy.html"));
  // secret.txt does exist one level above the assets root, so this refusal comes from leaving the
  // root and not from a missing file.
  EXPECT_FALSE(engine_.OpenURL("assets:/../secret.txt"));
  EXPECT_FALSE(engine_.OpenURL("assets:/docs/missing.html"));
  // Two of the calls were accepted, and the refused ones must not have reached the opener.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], "https://example.org/privacy");
  EXPECT_TRUE(opened[1].starts_with("file://") && opened[1].ends_with("/assets/docs/privacy.html"));
}

TEST_F(Files, SettingsSurviveAnEngineRestartOnTheSameFolder) {
  {
    // The inner block destroys the first engine before the second opens the folder.
    engine::Engine first(MakeOptions(dir_ + "/restart"));
    first.settings().SetInt("Sound", 0);
    first.settings().SetInt("process2", 1);
    first.Quit();
  }
  engine::Engine second(MakeOptions(dir_ + "/restart"));
  // The default of 1 differs from the stored 0, so a lost value would show.
  EXPECT_EQ(second.settings().GetInt("Sound", 1), 0);
  EXPECT_EQ(second.settings().GetInt("process2", 0), 1);
}
