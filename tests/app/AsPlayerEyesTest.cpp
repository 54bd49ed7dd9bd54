#include <gtest/gtest.h>

#include <string>

#include "app/lib/AsPlayerEyes.h"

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

}  // namespace
