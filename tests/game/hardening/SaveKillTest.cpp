// A game process killed outright (SIGKILL) at random moments while it saves, a few hundred
// times: after every kill each save file and the stored settings hold either the version that was
// last saved or the one being saved, and load.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "engine/core/EngineFixture.h"
#include "game/hardening/SaveVersions.h"

namespace {

using hardening::SaveKind;

// What the saving child tells the parent before and after each save, one pipe write each (small
// writes to a pipe are atomic, so a kill never leaves half a report).
struct Report {
  char phase;  // 'S' started, 'D' done
  char kind;
  std::int64_t version;
};

// The child: saves every kind in turn with growing versions until it is killed. It never
// returns.
[[noreturn]] void SaveForever(engine::Engine& engine, int reportFd, std::int64_t firstVersion) {
  for (std::int64_t v = firstVersion;; ++v) {
    for (SaveKind kind : hardening::kSaveKinds) {
      Report start{'S', static_cast<char>(kind), v};
      if (::write(reportFd, &start, sizeof start) != sizeof start) ::_exit(3);
      if (!hardening::SaveVersion(engine, kind, v)) ::_exit(4);
      Report done{'D', static_cast<char>(kind), v};
      if (::write(reportFd, &done, sizeof done) != sizeof done) ::_exit(3);
    }
  }
}

class SaveKillTest : public enginetest::EngineTest {};

TEST_F(SaveKillTest, EveryKillLeavesTheLastOrTheNewVersionOfEveryFile) {
  constexpr int kKills = 300;
  for (SaveKind kind : hardening::kSaveKinds) ASSERT_TRUE(hardening::SaveVersion(engine_, kind, 0));

  // Per kind: the last version whose save returned, and the one being saved when the kill came.
  std::map<SaveKind, std::int64_t> done, started;
  for (SaveKind kind : hardening::kSaveKinds) done[kind] = started[kind] = 0;
  std::int64_t nextVersion = 1;
  std::mt19937 random(20240613);
  std::uniform_int_distribution<int> delayMicros(0, 6000);
  int killsMidSave = 0;  // kills that came while a save was running, the ones that matter

  for (int kill = 0; kill < kKills; ++kill) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      SaveForever(engine_, fds[1], nextVersion);
    }
    ::close(fds[1]);

    // Wait for the first report, so the kill lands inside the saving loop, then a random while.
    Report report{};
    ASSERT_EQ(::read(fds[0], &report, sizeof report), static_cast<ssize_t>(sizeof report));
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the saving child stopped by itself (a save failed) at kill " << kill;

    do {
      auto kind = static_cast<SaveKind>(report.kind);
      (report.phase == 'D' ? done : started)[kind] = report.version;
      nextVersion = std::max(nextVersion, report.version + 1);
    } while (::read(fds[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report));
    ::close(fds[0]);

    killsMidSave += std::any_of(std::begin(hardening::kSaveKinds), std::end(hardening::kSaveKinds),
                                [&](SaveKind k) { return started[k] > done[k]; });
    for (SaveKind kind : hardening::kSaveKinds) {
      const std::optional<std::int64_t> loaded = hardening::LoadedVersion(engine_, kind);
      ASSERT_TRUE(loaded) << hardening::NameOf(kind) << " does not load after kill " << kill;
      const bool midSave = started[kind] > done[kind];
      EXPECT_TRUE(*loaded == done[kind] || (midSave && *loaded == started[kind]))
          << hardening::NameOf(kind) << " holds version " << *loaded << " after kill " << kill
          << "; last saved " << done[kind] << ", being saved " << started[kind];
      if (::testing::Test::HasFailure()) return;
      // The next child starts from what is on disk, as the game would after a restart.
      done[kind] = started[kind] = *loaded;
    }
  }
  EXPECT_GE(killsMidSave, kKills / 2) << "the kills missed the saves";

  // Each kill may leave a temporary file; the next save of that file clears them away.
  for (SaveKind kind : hardening::kSaveKinds)
    ASSERT_TRUE(hardening::SaveVersion(engine_, kind, nextVersion));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    if (entry.path().filename().string().find(".tmp-") != std::string::npos)
      left.push_back(entry.path().filename().string());
  EXPECT_TRUE(left.empty()) << left.size() << " temporary files left, " << left.front();
  EXPECT_EQ(engine_.log().Count("Failed to load Data"), 0);
  EXPECT_FALSE(engine_.log().ContainsSubstring("unreadable"));
}

}  // namespace
