#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "app/lib/AsPlayerEyes.h"
#include "app/lib/ScenarioRunner.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"

namespace {

// The as-player bot reads the share left only from the name plate's text: a figure it misreads
// would make it stop sanding early or spray a finished part on and on.
TEST(AsPlayerNamePlate, ReadsTheNameAndTheShareLeft) {
  struct Case {
    std::string plate;
    std::string name;
    float left;
  };
  const Case cases[] = {
      {"Scout Hull", "Scout Hull", -1},
      {"", "", -1},
      {"Scout Hull 34 %", "Scout Hull", 0.34f},
      {"Scout Hull 34%", "Scout Hull", 0.34f},
      {"Scout Hull (7 %)", "Scout Hull", 0.07f},
      {"Scout Hull - 0.5 %", "Scout Hull", 0.005f},
      {"Scout Hull done", "Scout Hull", 0},
      {"Scout Hull (done)", "Scout Hull", 0},
      {"Scout Hull 100 %", "Scout Hull", 1},
      // Digits that belong to the name are not a figure.
      {"T34 Left Road Wheel", "T34 Left Road Wheel", -1},
      {"T34 Hull 12 %", "T34 Hull", 0.12f},
      {"Part50%", "Part50%", -1},
  };
  for (const Case& c : cases) {
    app::NamePlate read = app::SplitPlate(c.plate);
    EXPECT_EQ(read.name, c.name) << c.plate;
    EXPECT_FLOAT_EQ(read.left, c.left) << c.plate;
  }
}

// The workshop with the Sherman's order in progress, the sander in hand and the crosshair on
// the hull.
class AsPlayerEyesInTheWorkshop : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (std::filesystem::temp_directory_path() / "tw-eyes-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(t.data()));
    dir_ = t;
    app::CommandLine cl;
    cl.dataDir = dir_;
    runner_ = std::make_unique<app::ScenarioRunner>(cl, out_);
    for (const char* line : {"pref Tutorial 1", "pref randomNumber 1", "pref process1 1", "start",
                             "frames 30", "press OnPressPlay", "wait 3", "look \"Sanding Tool\"",
                             "interact", "frames 40", "look \"Sherman Hull\" 0 0.2 -1"})
      ASSERT_TRUE(runner_->Do(line)) << line << "\n" << out_.str();
    ASSERT_EQ(runner_->Ask("carried"), "Sanding Tool");
  }
  void TearDown() override {
    runner_.reset();
    std::filesystem::remove_all(dir_);
  }
  app::AsPlayerEyes Eyes() { return app::AsPlayerEyes(*runner_->engine()); }

  // Whether each spot of a grid over the middle of the screen (2 degrees apart, keyed by its
  // degrees right of and above the centre) shows the hull finished.
  std::map<std::pair<long, long>, bool> HullLooks() {
    std::map<std::pair<long, long>, bool> out;
    for (const app::Sighting& s : app::AsPlayerEyes(*runner_->engine()).GlanceAt(0, 0, 40, 21, 6))
      if (s.name == "Sherman Hull") out[{std::lround(s.yaw), std::lround(s.pitch)}] = s.finished;
    return out;
  }

  std::string dir_;
  std::ostringstream out_;
  std::unique_ptr<app::ScenarioRunner> runner_;
};

// What the bot aims its sweeps at is the rust it sees: where the sander went over the hull
// spots that showed rust look bare afterwards, round the crosshair, and what looked bare
// stays so.
TEST_F(AsPlayerEyesInTheWorkshop, SeesWhereTheRustWasGroundOff) {
  const auto before = HullLooks();
  ASSERT_TRUE(runner_->Do("down OnPointerDownRust"));
  runner_->Wait(1.5);
  ASSERT_TRUE(runner_->Do("up OnPointerUpRust"));
  runner_->Wait(0.5);
  const auto after = HullLooks();

  int hull = 0, rusty = 0, ground = 0, farGround = 0, back = 0;
  for (const auto& [at, finished] : before) {
    auto it = after.find(at);
    if (it == after.end()) continue;
    ++hull;
    rusty += finished ? 0 : 1;
    back += finished && !it->second ? 1 : 0;
    if (!finished && it->second) {
      ++ground;
      // The spray's cone: 11 degrees round the nozzle's aim, a little below and right of the
      // crosshair.
      farGround += std::hypot(at.first, at.second) > 16 ? 1 : 0;
    }
  }
  ASSERT_GT(hull, 200);
  ASSERT_GT(rusty, 50);
  EXPECT_GT(ground, 20) << "of " << rusty << " rusty spots";
  // Mostly round the crosshair; a few droplets at the cone's rim reach further.
  EXPECT_GT(ground - farGround, 3 * farGround);
  // A spot at the rim of the bare patch may show the other side of it now and then (the view
  // settles by a hair): never more than a few.
  EXPECT_LE(back, hull / 50);
}

// Following a thing seen once means looking for it where its direction shows on the screen now:
// the screen angles worked out from a sighting's heading and elevation are the sighting's own,
// with the view pitched well down (where the bot looks for a tool on the floor) too.
TEST_F(AsPlayerEyesInTheWorkshop, FindsADirectionOnTheScreenAgain) {
  // The mouse held on its right button pitches the view down from the hull.
  for (const char* look : {"look \"Sherman Hull\"", "mouse-move 0 -300"}) {
    const bool mouse = look[0] == 'm';
    if (mouse) {
      ASSERT_TRUE(runner_->Do("mouse-down right"));
    }
    ASSERT_TRUE(runner_->Do(look));
    if (mouse) {
      ASSERT_TRUE(runner_->Do("mouse-up right"));
    }
    int checked = 0;
    for (const app::Sighting& s : Eyes().Glance(16, 9)) {
      float yaw = 0, pitch = 0;
      Eyes().ViewAngles(s.heading, s.elevation, yaw, pitch);
      EXPECT_NEAR(yaw, s.yaw, 0.05f) << s.name << " looking at " << look;
      EXPECT_NEAR(pitch, s.pitch, 0.05f) << s.name << " looking at " << look;
      ++checked;
    }
    EXPECT_GT(checked, 50) << look;
  }
  EXPECT_LT(Eyes().Pitch(), -25) << "the view pitched well down";
}

// One pair of eyes is kept for the whole game: the grid it works out for a glance follows the
// view as it turns and the lens when its field of view changes. Each sighting lies where the
// camera itself puts it on the screen, at the middle of a cell of the 16 x 9 grid.
TEST_F(AsPlayerEyesInTheWorkshop, OneGlanceGridFollowsTheViewAndTheLens) {
  const app::AsPlayerEyes eyes = Eyes();
  engine::Engine& engine = *runner_->engine();
  auto check = [&](const char* what) {
    engine::Camera* camera = engine::Camera::main(engine);
    ASSERT_TRUE(camera);
    const float w = static_cast<float>(engine.screenWidth());
    const float h = static_cast<float>(engine.screenHeight());
    int checked = 0;
    for (const app::Sighting& s : eyes.Glance(16, 9)) {
      float yaw = 0, pitch = 0;
      eyes.ViewAngles(s.heading, s.elevation, yaw, pitch);
      EXPECT_NEAR(yaw, s.yaw, 0.05f) << s.name << ", " << what;
      EXPECT_NEAR(pitch, s.pitch, 0.05f) << s.name << ", " << what;
      const float he = s.heading * 3.14159265f / 180, el = s.elevation * 3.14159265f / 180;
      const engine::Vector3 along{std::sin(he) * std::cos(el), std::sin(el),
                                  std::cos(he) * std::cos(el)};
      const engine::Vector3 at =
          camera->WorldToScreenPoint(camera->transform().position() + along * 10.0f);
      const float column = at.x / w * 16 - 0.5f, row = at.y / h * 9 - 0.5f;
      EXPECT_NEAR(column, std::round(column), 0.02f) << s.name << ", " << what;
      EXPECT_NEAR(row, std::round(row), 0.02f) << s.name << ", " << what;
      ++checked;
    }
    EXPECT_GT(checked, 50) << what;
  };
  check("as it starts");
  ASSERT_TRUE(runner_->Do("mouse-down right"));
  ASSERT_TRUE(runner_->Do("mouse-move 0 -300"));
  ASSERT_TRUE(runner_->Do("mouse-up right"));
  check("pitched down");
  engine::Camera* camera = engine::Camera::main(*runner_->engine());
  ASSERT_TRUE(camera);
  camera->fieldOfView = 40;
  check("through a narrower lens");
}

}  // namespace
