// Sanding done in part survives a return to the menu, a restart and a crash after a save point,
// in the whole game: the part's mask is kept in its tank's coverage file beside the progress.

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "app/lib/GameSetup.h"
#include "app/lib/ScenarioRunner.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kHull = "part \"Scout Hull\" coverage";

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

class SurfaceWorkKept : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::MakeTempDir("tw-surface-kept"); }
  void TearDown() override {
    runner_.reset();
    EXPECT_THAT(out_.str(), ::testing::Not(::testing::HasSubstr("EXPECT FAILED")));
    fs::remove_all(dir_);
    if (!crashDir_.empty()) fs::remove_all(crashDir_);
  }

  void Open(const std::string& dataDir) {
    runner_.reset();
    cl_ = {};
    cl_.dataDir = dataDir;
    cl_.quiet = true;
    runner_ = std::make_unique<app::ScenarioRunner>(
        cl_, [this](engine::Engine& e, std::string& err) { return app::SetUpGame(e, cl_, err); },
        out_);
  }

  void Do(const std::string& line) { ASSERT_TRUE(runner_->Do(line)) << line; }

  void IntoWorkshop() {
    Do("press OnPressPlay");
    runner_->Wait(3);
    ASSERT_EQ(runner_->Ask("scene"), "1");
  }

  // The tutorial's order accepted and the sander in hand.
  void AcceptOrderAndTakeTheSander() {
    IntoWorkshop();
    Do("go \"Tutorial Zone\"");
    runner_->Wait(14);
    Do("look Computer");
    Do("interact");
    Do("press OnPressMailBoxIcon");
    Do("mail accept");
    Do("press OnPressCloseMailBoxPanel");
    Do("press OnPressClosePcPanel");
    ASSERT_EQ(runner_->Ask("spawned"), "true");
    Do("look \"Sanding Tool\"");
    Do("interact");
    runner_->Frames(40);
    ASSERT_EQ(runner_->Ask("carried"), "Sanding Tool");
  }

  // Sands a patch of the hull's front face.
  void SandAPatch(float across) {
    Do("look \"Scout Hull\" " + std::to_string(across) + " 0.1 2.2");
    Do("hold OnPointerDownRust 1.5");
    runner_->Wait(1);
  }

  std::string Coverage() { return runner_->Ask(kHull); }

  std::string dir_, crashDir_;
  app::CommandLine cl_;
  std::ostringstream out_;
  std::unique_ptr<app::ScenarioRunner> runner_;
};

TEST_F(SurfaceWorkKept, PartlySandedHullIsFoundAsItWasLeft) {
  Open(dir_);
  AcceptOrderAndTakeTheSander();
  const std::string fresh = Coverage();
  SandAPatch(0);
  const std::string sanded = Coverage();
  ASSERT_LT(std::stod(sanded), std::stod(fresh) - 0.01) << "the patch took rust off";
  ASSERT_EQ(runner_->Ask("part \"Scout Hull\" task"), "0") << "a patch does not finish the hull";
  // The figure the player reads beside the hull's name: the same share, in whole percent up.
  const std::string figure = runner_->Ask("progress \"Scout Hull\"");
  ASSERT_TRUE(figure.ends_with(" %")) << figure;
  EXPECT_NEAR(std::stod(figure), std::stod(sanded) * 100, 1.0) << figure;
  EXPECT_EQ(runner_->Ask("progress \"Scout Turret\""), "none") << "only the hovered part's";

  // Home writes the tank's progress and its coverage; the workshop entered again has the patch.
  Do("press OnPressPause");
  Do("press OnPressHome");
  runner_->Wait(2);
  ASSERT_EQ(runner_->Ask("scene"), "0");
  EXPECT_EQ(runner_->Ask("file Scout_SurfaceCoverage.bin"), "exists");
  IntoWorkshop();
  EXPECT_EQ(Coverage(), sanded) << "Home -> Play";

  // A restart (the quit saves again).
  Do("restart");
  IntoWorkshop();
  EXPECT_EQ(Coverage(), sanded) << "restart";

  // A crash after a save point: what is on disk after the save button is what comes back,
  // however much was sanded after it.
  Do("look \"Sanding Tool\"");
  Do("interact");
  runner_->Frames(40);
  ASSERT_EQ(runner_->Ask("carried"), "Sanding Tool");
  Do("press OnPressPause");
  Do("press OnPressSaveBtn");
  Do("press OnPressResume");
  runner_->Wait(1);
  SandAPatch(0.8f);
  const std::string later = Coverage();
  ASSERT_LT(std::stod(later), std::stod(sanded) - 0.01);
  crashDir_ = testsupport::MakeTempDir("tw-surface-kept");
  fs::copy(dir_, crashDir_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  Open(crashDir_);
  IntoWorkshop();
  EXPECT_EQ(Coverage(), sanded) << "crash after the save button";
}

// The progress file keeps its format byte for byte: it is what a tank without surface work
// writes, whether or not a coverage file is beside it.
TEST_F(SurfaceWorkKept, ProgressFileIsTheSameWithOrWithoutCoverage) {
  Open(dir_);
  AcceptOrderAndTakeTheSander();
  Do("press OnPressPause");
  Do("press OnPressSaveBtn");
  const std::string before = Bytes(fs::path(dir_) / "Scout_PartsSaveData.meta");
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(runner_->Ask("file Scout_SurfaceCoverage.bin"), "missing")
      << "no work, no coverage file";
  Do("press OnPressResume");
  SandAPatch(0);
  Do("press OnPressPause");
  Do("press OnPressSaveBtn");
  EXPECT_EQ(runner_->Ask("file Scout_SurfaceCoverage.bin"), "exists");
  EXPECT_EQ(Bytes(fs::path(dir_) / "Scout_PartsSaveData.meta"), before);
}

// A damaged coverage file never stops the game: it is moved aside, its backup is read when it
// loads, and without one the hull starts with a fresh overlay.
TEST_F(SurfaceWorkKept, DamagedCoverageFileIsMovedAsideAndTheBackupOrAFreshOverlayFollows) {
  Open(dir_);
  AcceptOrderAndTakeTheSander();
  const std::string fresh = Coverage();
  SandAPatch(0);
  const std::string sanded = Coverage();
  Do("press OnPressPause");
  Do("press OnPressHome");
  runner_->Wait(2);
  IntoWorkshop();
  runner_.reset();  // the quit in the workshop saves again: the Home save becomes the backup

  const fs::path file = fs::path(dir_) / "Scout_SurfaceCoverage.bin";
  const fs::path backup = file.string() + ".bak";
  ASSERT_TRUE(fs::exists(file));
  ASSERT_TRUE(fs::exists(backup));
  auto damage = [&] {
    std::string bytes = Bytes(file);
    ASSERT_GT(bytes.size(), 16u);
    bytes[bytes.size() / 2] ^= 0x5a;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  };
  auto movedAside = [&] {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir_))
      n += entry.path().filename().string().starts_with("Scout_SurfaceCoverage.bin.damaged-");
    return n;
  };

  damage();
  Open(dir_);
  IntoWorkshop();
  EXPECT_EQ(Coverage(), sanded) << "read from the backup";
  EXPECT_EQ(movedAside(), 1);
  runner_.reset();

  damage();
  fs::remove(backup);
  Open(dir_);
  IntoWorkshop();
  EXPECT_EQ(Coverage(), fresh) << "no backup: a fresh overlay";
  EXPECT_EQ(movedAside(), 2);
  EXPECT_EQ(runner_->Ask("part \"Scout Hull\" task"), "0");
  EXPECT_EQ(runner_->Ask("spawned"), "true") << "the order goes on";
}
