// The data folder goes read-only, fills up or disappears while the game runs: every save that
// fails says so in one error line naming the file, the frames go on, nothing already saved is
// touched, and once the folder is back the next saves go through, the settings that could not be
// written among them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "engine/core/EngineFixture.h"
#include "game/hardening/SaveVersions.h"

using game::SerializationManager;

namespace {

namespace fs = std::filesystem;
using hardening::SaveKind;

// Root writes into read-only folders anyway. For a read-only folder to mean anything when the
// tests run as root, the calling thread gives up that override while the fault lasts
// (capabilities are per thread, and only this thread saves).
class WithoutDacOverride {
 public:
  WithoutDacOverride() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~WithoutDacOverride() {
    if (active_) ::syscall(SYS_capset, &header_, saved_);
  }
  WithoutDacOverride(const WithoutDacOverride&) = delete;
  WithoutDacOverride& operator=(const WithoutDacOverride&) = delete;

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

// A file size limit stands in for a full disk: writes past it fail with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved_;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit saved_ {};
  sighandler_t oldHandler_ = SIG_DFL;
};

struct Fault {
  const char* name;
  std::function<void()> (*apply)(const std::string& dir);
  const char* reason;  // the system's words for it, in every error line
  bool filesSurvive;   // false: the fault itself takes the files (a deleted folder)
};

class DataFolderFaultTest : public enginetest::EngineTest,
                            public ::testing::WithParamInterface<Fault> {
 protected:
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    if (!fs::is_directory(dir_)) return files;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      files[entry.path().filename().string()] = bytes.str();
    }
    return files;
  }
  int ErrorLines() {
    int n = 0;
    for (const auto& e : engine_.log().Captured()) n += e.level == engine::LogLevel::Error;
    return n;
  }
  std::string PathOf(SaveKind kind) {
    return kind == SaveKind::Settings
               ? engine_.settings().filePath()
               : SerializationManager::FilePath(engine_, hardening::NameOf(kind));
  }
};

TEST_P(DataFolderFaultTest, FailedSavesAreReportedOnceEachAndHarmNothing) {
  constexpr std::int64_t kSaved = 10, kLost = 1001, kAfter = 1002;
  for (SaveKind kind : hardening::kSaveKinds)
    ASSERT_TRUE(hardening::SaveVersion(engine_, kind, kSaved));
  const auto before = Snapshot();
  enginetest::Probe* probe =
      engine_.CreateGameObject("Probe")->AddComponent<enginetest::Probe>(j, "probe");

  {
    std::function<void()> mend = GetParam().apply(dir_);
    for (SaveKind kind : hardening::kSaveKinds) {
      engine_.log().ClearCapture();
      EXPECT_FALSE(hardening::SaveVersion(engine_, kind, kLost)) << hardening::NameOf(kind);
      EXPECT_EQ(ErrorLines(), 1) << hardening::NameOf(kind);
      EXPECT_TRUE(engine_.log().ContainsSubstring(GetParam().reason)) << hardening::NameOf(kind);
      EXPECT_TRUE(engine_.log().ContainsSubstring(PathOf(kind))) << hardening::NameOf(kind);
      // The line promises the earlier save only where it is still there.
      if (kind != SaveKind::Settings) {
        EXPECT_EQ(engine_.log().ContainsSubstring("the previous save is kept"),
                  GetParam().filesSurvive)
            << hardening::NameOf(kind);
      }
      const int updates = probe->updates;
      engine_.Run(10);
      EXPECT_EQ(probe->updates, updates + 10);
    }
    if (GetParam().filesSurvive) {
      EXPECT_EQ(Snapshot(), before) << "a failed save changed or left files";
      for (SaveKind kind : hardening::kSaveKinds)
        EXPECT_EQ(hardening::LoadedVersion(engine_, kind), kSaved) << hardening::NameOf(kind);
    }
    mend();
  }

  // The settings that could not be written are still in memory; the engine's next save on
  // pause writes them.
  engine_.log().ClearCapture();
  engine_.Pause(true);
  engine_.Pause(false);
  EXPECT_EQ(hardening::LoadedVersion(engine_, SaveKind::Settings), kLost);
  for (SaveKind kind : hardening::kSaveKinds) {
    EXPECT_TRUE(hardening::SaveVersion(engine_, kind, kAfter)) << hardening::NameOf(kind);
    EXPECT_EQ(hardening::LoadedVersion(engine_, kind), kAfter) << hardening::NameOf(kind);
  }
  EXPECT_EQ(ErrorLines(), 0);
}

// Each fault breaks the folder and returns what mends it.
std::function<void()> MakeReadOnly(const std::string& dir) {
  ::chmod(dir.c_str(), 0555);
  auto dropped = std::make_shared<WithoutDacOverride>();
  const std::string probe = dir + "/probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe.c_str());
    ADD_FAILURE() << "the folder stays writable";
  }
  return [dir, dropped]() mutable {
    dropped.reset();
    ::chmod(dir.c_str(), 0755);
  };
}

std::function<void()> FillUp(const std::string&) {
  auto limit = std::make_shared<FileSizeLimit>(100);
  return [limit]() mutable { limit.reset(); };
}

std::function<void()> Delete(const std::string& dir) {
  fs::remove_all(dir);
  return [dir] { fs::create_directory(dir); };
}

INSTANTIATE_TEST_SUITE_P(
    Hardening, DataFolderFaultTest,
    ::testing::Values(Fault{"ReadOnly", MakeReadOnly, "Permission denied", true},
                      Fault{"Full", FillUp, "File too large", true},
                      Fault{"Deleted", Delete, "No such file or directory", false}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace
