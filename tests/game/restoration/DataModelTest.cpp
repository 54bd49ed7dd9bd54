/*
 * Checks the plain data of the restoration model without an engine or scene. Default-constructed
 * records are read back field by field, and enumeration values are turned into text through
 * ToString, TaskOf and the stream operator. Integers are cast to the enumerations, so the tests
 * pin the numbers behind the names as well as the spelling.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/restoration/SaveableTankProperties.h"
#include "game/restoration/TankPartCategory.h"
#include "game/restoration/TankPartProperties.h"
#include "game/restoration/TaskState.h"
#include "game/restoration/ToolType.h"

using game::SaveableTankProperties;
using game::TankPartCategory;
using game::TankPartProperties;
using game::TaskOf;
using game::TaskState;
using game::ToolType;
using game::ToString;

TEST(RestorationDataModel, NewRecordsHoldTheirDefaults) {
  const SaveableTankProperties progress;
  EXPECT_EQ(progress.currentTaskIndex, 0);
  EXPECT_FALSE(progress.isRepaired);

  const TankPartProperties part;
  EXPECT_EQ(part.partID, 0);
  // The default name is the literal word "name", not an empty string, unlike the image and
  // material lists, which start empty.
  EXPECT_EQ(part.partName, "name");
  EXPECT_TRUE(part.partImage.empty());
  EXPECT_EQ(part.partAmount, 100);
  EXPECT_TRUE(part.partMaterial.empty());
  EXPECT_EQ(part.tankPartCategory, TankPartCategory::None);
  EXPECT_TRUE(part.Tasks.empty());
}

// The names appear in log lines, so they are output and must not drift.
TEST(RestorationDataModel, EnumerationNamesAreTheirDeclaredNames) {
  const struct {
    int value;
    const char* task;
    const char* tool;
  } rows[] = {
      {0, "None", "None"},
      {1, "Disassembling", "DisassemblyTool"},
      {2, "Assembling", "AssemblyTool"},
      {3, "Sanding", "SandingTool"},
      {4, "Painting", "PaintingGun"},
      {5, "Replacement", "ReplacementTool"},
  };
  // One number is cast to both enumerations: row 3 must give "Sanding" as a task, "SandingTool" as
  // a tool, and "Sanding" again through TaskOf. Row 0 also pins that the tool None maps to the
  // task None.
  for (const auto& row : rows) {
    EXPECT_EQ(ToString(static_cast<TaskState>(row.value)), row.task);
    EXPECT_EQ(ToString(static_cast<ToolType>(row.value)), row.tool);
    // Tools 1 to 5 perform the task of the same number.
    EXPECT_EQ(ToString(TaskOf(static_cast<ToolType>(row.value))), row.task);
  }
  EXPECT_EQ(ToString(TaskState::Completed), "Completed");
  EXPECT_EQ(ToString(TankPartCategory::GearBox), "GearBox");
  EXPECT_EQ(ToString(TankPartCategory::FuelSystem), "FuelSystem");

  std::ostringstream out;
  out << static_cast<TaskState>(3);
  EXPECT_EQ(out.str(), "Sanding");
}

TEST(RestorationDataModel, ValuesOutsideTheEnumerationPrintAsNumbers) {
  // An unnamed value falls back to its decimal number, sign included.
  EXPECT_EQ(ToString(static_cast<TaskState>(7)), "7");
  EXPECT_EQ(ToString(static_cast<ToolType>(-1)), "-1");
  EXPECT_EQ(ToString(static_cast<TankPartCategory>(10)), "10");
}
