// The crash-safe writer through its file-call seam: what reaches the disk in which order, and
// what each failure leaves behind.
#include "engine/io/AtomicFile.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/io/AsideFiles.h"
#include "engine/io/FileCalls.h"

namespace {

using asidefiles::Slurp;
using ::testing::HasSubstr;

// The POSIX calls, written down in order, with one call made to fail on request.
class RecordingCalls : public engine::FileCalls {
 public:
  std::vector<std::string> calls;
  // Left empty it matches no call, so nothing fails. Close, Unlink and FlushFolder do not consult
  // it and cannot be made to fail.
  std::string failing;  // the name of the call that fails with EIO

  int Open(const std::string& path, int flags, mode_t mode) override {
    int fd = Fails("Open") ? -1 : FileCalls::Open(path, flags, mode);
    // Later calls receive only the descriptor, so the path is kept here for their log entries.
    // When the system reuses a descriptor, the next Open overwrites the old name.
    if (fd >= 0) names_[fd] = path;
    Note("Open " + Base(path));
    return fd;
  }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    // Noted before the outcome is known, so a call that is made to fail still appears in the log.
    Note("Write " + Base(names_[fd]));
    return Fails("Write") ? -1 : FileCalls::Write(fd, data, size);
  }
  int Flush(int fd) override {
    Note("Flush " + Base(names_[fd]));
    return Fails("Flush") ? -1 : FileCalls::Flush(fd);
  }
  int Close(int fd) override {
    Note("Close " + Base(names_[fd]));
    return FileCalls::Close(fd);
  }
  int Rename(const std::string& from, const std::string& to) override {
    Note("Rename " + Base(from) + " " + Base(to));
    return Fails("Rename") ? -1 : FileCalls::Rename(from, to);
  }
  int Link(const std::string& from, const std::string& to) override {
    Note("Link " + Base(from) + " " + Base(to));
    return Fails("Link") ? -1 : FileCalls::Link(from, to);
  }
  int Unlink(const std::string& path) override {
    Note("Unlink " + Base(path));
    return FileCalls::Unlink(path);
  }
  int FlushFolder(const std::string& folder) override {
    Note("FlushFolder");
    return FileCalls::FlushFolder(folder);
  }

  // The position of the first call that is `call` exactly, -1 when none.
  int At(const std::string& call) const {
    auto it = std::find(calls.begin(), calls.end(), call);
    return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
  }
  // The position of the first call that starts with `prefix`, -1 when none.
  int IndexOf(const std::string& prefix) const {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      // Matches only at the start of the entry. "Rename save.meta.tmp" would also match the rename
      // of a ".tmp-previous" file, so the tests look up renames with At and the full text.
      if (calls[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    }
    return -1;
  }

 private:
  bool Fails(const char* call) {
    if (failing != call) return false;
    // A real failing call would set errno as well, and the caller may read it after getting -1.
    errno = EIO;
    return true;
  }
  void Note(std::string call) { calls.push_back(std::move(call)); }
  // Temporary names carry the process id and a counter: "<file>.tmp" stands for all of them.
  static std::string Base(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    // "save.meta" stays as it is. "save.meta.tmp-" with any ending becomes "save.meta.tmp", or
    // "save.meta.tmp-previous" if it ends in "-previous", so the new version and the backup stay
    // apart in the log.
    auto tmp = name.find(".tmp-");
    if (tmp == std::string::npos) return name;
    bool previous = name.ends_with("-previous");
    return name.substr(0, tmp) + (previous ? ".tmp-previous" : ".tmp");
  }
  std::map<int, std::string> names_;
};

class AtomicFileTest : public ::testing::Test {
 protected:
  AtomicFileTest() {
    std::string templ = (std::filesystem::temp_directory_path() / "tw-atomic-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so it needs a writable buffer. Each
    // test gets a folder of its own, removed in the destructor.
    dir_ = ::mkdtemp(templ.data());
    path_ = dir_ + "/save.meta";
  }
  ~AtomicFileTest() override { std::filesystem::remove_all(dir_); }

  bool Write(std::string_view bytes, RecordingCalls& calls, bool keepPrevious = false) {
    engine::AtomicFile::WriteOptions options;
    options.calls = &calls;
    options.keepPrevious = keepPrevious;
    return engine::AtomicFile::Write(path_, bytes, &error_, options);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      names.push_back(e.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting lets tests compare the whole listing.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_, path_, error_;
};

TEST_F(AtomicFileTest, BytesAreFlushedBeforeTheRenameMakesThemTheFile) {
  RecordingCalls calls;
  ASSERT_TRUE(Write("new bytes", calls)) << error_;
  const int flush = calls.IndexOf("Flush save.meta.tmp");
  const int close = calls.IndexOf("Close save.meta.tmp");
  const int rename = calls.At("Rename save.meta.tmp save.meta");
  const int folder = calls.IndexOf("FlushFolder");
  // A missing call has index -1, which would pass the "less than" check below, so the flush must
  // be shown to exist first.
  ASSERT_GE(flush, 0);
  EXPECT_GT(calls.IndexOf("Write save.meta.tmp"), calls.IndexOf("Open save.meta.tmp"));
  EXPECT_LT(calls.IndexOf("Write save.meta.tmp"), flush);
  EXPECT_LT(flush, close);
  EXPECT_LT(close, rename);
  EXPECT_LT(rename, folder) << "the rename is made durable";
  EXPECT_EQ(Slurp(path_), "new bytes");
}

// Each failing step keeps the previous file whole and leaves no temporary file.
TEST_F(AtomicFileTest, AFailedStepKeepsTheOldFile) {
  struct Case {
    const char* call;
    const char* message;
  } cases[] = {{"Open", "cannot create"},
               {"Write", "cannot write"},
               {"Flush", "cannot flush"},
               {"Rename", "cannot replace"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    RecordingCalls plain;
    // Puts the old version back with nothing failing, so each case starts from the same file.
    ASSERT_TRUE(Write("old bytes", plain));
    RecordingCalls calls;
    calls.failing = c.call;
    EXPECT_FALSE(Write("new bytes that must not land", calls));
    EXPECT_THAT(error_, HasSubstr(c.message));
    EXPECT_EQ(Slurp(path_), "old bytes");
    // The complete listing is compared, so a leftover temporary file of any name would show.
    EXPECT_EQ(Names(), std::vector<std::string>{"save.meta"});
    if (std::string(c.call) == "Flush") {
      EXPECT_EQ(calls.IndexOf("Rename"), -1) << "nothing unflushed is renamed into place";
    }
  }
}

TEST_F(AtomicFileTest, KeepPreviousRotatesOneVersion) {
  // The second round makes each Link call fail, as on storage without hard links. The backup must
  // then be made in another way, with the same result.
  for (const char* failing : {"", "Link"}) {
    SCOPED_TRACE(*failing ? "without hard links" : "with hard links");
    std::filesystem::remove(path_);
    std::filesystem::remove(engine::AtomicFile::BackupPath(path_));
    RecordingCalls calls;
    calls.failing = failing;
    ASSERT_TRUE(Write("one", calls, true)) << error_;
    EXPECT_FALSE(std::filesystem::exists(path_ + ".bak")) << "nothing to keep yet";
    ASSERT_TRUE(Write("two", calls, true)) << error_;
    // A fresh recorder holds only the third write's calls; in the shared one, the lookups would
    // find the renames of earlier writes.
    RecordingCalls last;
    last.failing = failing;
    ASSERT_TRUE(Write("three", last, true)) << error_;
    EXPECT_EQ(Slurp(path_), "three");
    // Only one version is kept: the second write saved "one" as the backup, and the third replaced
    // it with "two".
    EXPECT_EQ(Slurp(path_ + ".bak"), "two");
    EXPECT_EQ(Names(), (std::vector<std::string>{"save.meta", "save.meta.bak"}));
    // The backup is in place before the new version replaces the file.
    EXPECT_GE(last.At("Rename save.meta.tmp-previous save.meta.bak"), 0);
    EXPECT_LT(last.At("Rename save.meta.tmp-previous save.meta.bak"),
              last.At("Rename save.meta.tmp save.meta"));
  }
}

// A crash between the backup's rename and the file's leaves both names on one file; the next
// write must still leave nothing but the two.
TEST_F(AtomicFileTest, BackupThatIsTheFileItselfIsRotatedCleanly) {
  RecordingCalls calls;
  ASSERT_TRUE(Write("one", calls, true));
  // Sets up that state by hand. Under POSIX, renaming one hard link onto another to the same file
  // succeeds but does nothing, so a temporary link to the old version would stay behind unless it
  // is removed separately.
  ASSERT_EQ(::link(path_.c_str(), (path_ + ".bak").c_str()), 0);
  ASSERT_TRUE(Write("two", calls, true));
  EXPECT_EQ(Slurp(path_ + ".bak"), "one");
  EXPECT_EQ(Names(), (std::vector<std::string>{"save.meta", "save.meta.bak"}));
}

TEST_F(AtomicFileTest, ReadRefusesWhatIsNotAPlainFileWithoutWaiting) {
  std::string error;
  // Opening a pipe for reading normally blocks until someone opens it for writing, so a Read that
  // simply opened it would hang this test.
  ASSERT_EQ(::mkfifo((dir_ + "/pipe").c_str(), 0644), 0);
  EXPECT_FALSE(engine::AtomicFile::Read(dir_ + "/pipe", 100, &error));
  EXPECT_THAT(error, HasSubstr("not a regular file"));
  std::filesystem::create_directory(dir_ + "/folder");
  EXPECT_FALSE(engine::AtomicFile::Read(dir_ + "/folder", 100, &error));

  RecordingCalls calls;
  ASSERT_TRUE(Write("target", calls));
  std::filesystem::create_symlink(path_, dir_ + "/link");
  // Links are followed by default; only kRefuse turns them down, even though the target is a
  // regular file.
  EXPECT_EQ(engine::AtomicFile::Read(dir_ + "/link", 100, &error), "target");
  EXPECT_FALSE(
      engine::AtomicFile::Read(dir_ + "/link", 100, &error, engine::AtomicFile::Links::kRefuse));
}

TEST_F(AtomicFileTest, MoveAsideKeepsEveryDamagedVersionUnderItsOwnName) {
  RecordingCalls calls;
  std::vector<std::string> moved;
  for (const char* bytes : {"first", "second", "third"}) {
    ASSERT_TRUE(Write(bytes, calls));
    std::string error;
    auto aside = engine::AtomicFile::MoveAside(path_, &error);
    ASSERT_TRUE(aside) << error;
    // The time in the name is only exact to the second, and these moves can fall within the same
    // one. The optional "-n" ending keeps such names apart.
    EXPECT_THAT(*aside,
                ::testing::MatchesRegex(".*/save\\.meta\\.damaged-[0-9]{8}T[0-9]{6}Z(-[0-9]+)?"));
    EXPECT_EQ(Slurp(*aside), bytes);
    moved.push_back(*aside);
  }
  EXPECT_FALSE(engine::AtomicFile::Occupied(path_));
  // std::unique finds only neighbouring duplicates, so the names are sorted first.
  std::sort(moved.begin(), moved.end());
  EXPECT_EQ(std::unique(moved.begin(), moved.end()), moved.end()) << "no version overwrote another";

  std::string error;
  EXPECT_FALSE(engine::AtomicFile::MoveAside(dir_ + "/none", &error));
  EXPECT_THAT(error, HasSubstr("cannot move aside"));
}

TEST_F(AtomicFileTest, RemoveTakesTheBackupWithTheFile) {
  RecordingCalls calls;
  ASSERT_TRUE(Write("one", calls, true));
  ASSERT_TRUE(Write("two", calls, true));
  std::string error;
  ASSERT_TRUE(engine::AtomicFile::Remove(path_, &error, &calls)) << error;
  EXPECT_TRUE(Names().empty());
  EXPECT_LT(calls.At("Unlink save.meta.bak"), calls.At("Unlink save.meta"))
      << "a crash in between must not leave a backup without its file";
  EXPECT_TRUE(engine::AtomicFile::Remove(path_, &error)) << "removing nothing is no error";
}

}  // namespace

namespace {

// Kept at namespace scope so that the observer lambda can reach it without a capture.
std::vector<std::string> observed;

// Storage that must be synced after each change (a browser's) hears of damaged files moved
// aside and of removed saves too, not only of writes.
TEST_F(AtomicFileTest, ObserverHearsOfFilesMovedAsideAndRemoved) {
  observed.clear();
  engine::AtomicFile::SetWriteObserver([](const std::string& path) { observed.push_back(path); });
  std::string error;
  ASSERT_TRUE(engine::AtomicFile::Write(path_, "one", &error));
  ASSERT_TRUE(engine::AtomicFile::MoveAside(path_, &error));
  ASSERT_TRUE(engine::AtomicFile::Write(path_, "two", &error));
  ASSERT_TRUE(engine::AtomicFile::Remove(path_, &error));
  // Unset before the check, since the observer is static and would otherwise outlive this test.
  engine::AtomicFile::SetWriteObserver(nullptr);
  // Two writes, one move aside and one removal make four reports. Each gives the save's own path,
  // also for the move, where the new name is not what is reported.
  EXPECT_EQ(observed, std::vector<std::string>(4, path_));
}

}  // namespace
