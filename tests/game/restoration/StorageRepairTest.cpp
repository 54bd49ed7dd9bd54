/*
 * Runs the storage list and the instruction line in a simulated workshop, moving game time on with
 * Seconds and Frames. Most list tests begin with PartInStorage, which takes a part off its tank so
 * that an entry appears; they then press the entry's repair button and watch the price label, the
 * fill image, the player's cash and the part itself. The instruction tests call the display
 * directly and check when the plate hides again.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/restoration/WorkshopFixture.h"

using game::Tank;
using game::TankPart;

using workshoptest::kRemovable;

// The restoration loop's calls into the heads-up display: the instruction line and the storage
// list with its paid repair.
class StorageRepairTest : public workshoptest::Workshop {
 protected:
  // A removable part taken off its tank, waiting in storage.
  TankPart* PartInStorage() {
    Tank* tank = MakeTank("T34");
    TankPart* part = AddPart(tank, "Hatch", 7, kRemovable);
    StartWorkshop();
    // The order matters: the tank and its part exist before the workshop starts, and the tank is
    // active and the player in disassembly mode before the part is touched. The second that
    // follows gives the removal time to end, so callers find the entry already listed.
    manager->ActiveTank(true, 0);
    player->DisasmblingTool();
    part->OnInteract();
    Seconds(1);
    return part;
  }
  // Entries are read by child position: child 0 holds the name text, child 1 is the part's image,
  // and child 2 is the repair button, with the fill image and the price label as its own children
  // 0 and 1. Reordering the entry's children breaks these helpers.
  engine::GameObject* EntryChild(int entry, int child) {
    return &StorageEntry(entry)->transform().GetChild(child)->gameObject();
  }
  engine::Text* PriceLabel(int entry) {
    return EntryChild(entry, 2)->transform().GetChild(1)->gameObject().GetComponent<engine::Text>();
  }
  engine::Image* FillImage(int entry) {
    return EntryChild(entry, 2)
        ->transform()
        .GetChild(0)
        ->gameObject()
        .GetComponent<engine::Image>();
  }
  void PressRepair(int entry) {
    EntryChild(entry, 2)->GetComponent<engine::Button>()->onClick.Invoke();
  }
};

// A message that follows another gets its own two seconds; the earlier one's hide does not cut
// it short.
TEST_F(StorageRepairTest, InstructionShowsForTwoSecondsAfterItsLatestDisplay) {
  Frames(1);
  ui->DisplayInstructions("first");
  EXPECT_TRUE(PlateShown());
  EXPECT_EQ(instruction->text, "first");
  Seconds(1);
  ui->DisplayInstructions("second");
  Seconds(1.1);
  EXPECT_TRUE(PlateShown()) << "2.1 s after the first, 1.1 s after the second";
  EXPECT_EQ(instruction->text, "second");
  // Now 1.9 s after the second message, still inside its two seconds; the next 0.2 s brings it to
  // 2.1 s and the plate hides.
  Seconds(0.8);
  EXPECT_TRUE(PlateShown());
  Seconds(0.2);
  EXPECT_FALSE(PlateShown());
  EXPECT_EQ(instruction->text, "");
}

TEST_F(StorageRepairTest, InstructionWaitsWhileTheGameIsPaused) {
  Frames(1);
  ui->DisplayInstructions("held");
  // The countdown runs on scaled time, so five seconds at scale 0 use up none of it, and the full
  // two seconds are still due once the scale is back at 1.
  engine_.time().timeScale = 0;
  Seconds(5);
  EXPECT_TRUE(PlateShown());
  engine_.time().timeScale = 1;
  Seconds(2.1);
  EXPECT_FALSE(PlateShown());
}

TEST_F(StorageRepairTest, EntryShowsThePartAndSizesTheList) {
  TankPart* part = PartInStorage();
  ASSERT_EQ(StorageEntries(), 1);
  EXPECT_EQ(
      EntryChild(0, 0)->transform().GetChild(0)->gameObject().GetComponent<engine::Text>()->text,
      "Hatch");
  EXPECT_EQ(EntryChild(0, 1)->GetComponent<engine::Image>()->sprite,
            part->partProperties.partImage[0]);
  EXPECT_EQ(PriceLabel(0)->text, "300");
  // One row: cell 120 + spacing 20, plus paddings 7 and 5.
  EXPECT_FLOAT_EQ(content->sizeDelta.y, 152);
}

TEST_F(StorageRepairTest, ContentHeightCountsRowsOfTheGridsColumns) {
  // Height is 12 for the paddings plus 140 for a row of two columns. Five entries need three rows:
  // 12 + 3 * 140 = 432, while one and two entries both fit in a single row of 152.
  const struct {
    int entries;
    float height;
  } rows[] = {{0, 12}, {1, 152}, {2, 152}, {5, 432}};
  for (const auto& row : rows) {
    for (engine::Transform* t : grid->transform().children()) engine_.Destroy(&t->gameObject());
    // The frame lets the destroyed entries leave the grid before new ones are added, so that rows
    // left from the previous case are not counted.
    Frames(1);
    for (int i = 0; i < row.entries; ++i) Child(grid, "entry");
    ui->AdjustContentHeight();
    EXPECT_FLOAT_EQ(content->sizeDelta.y, row.height) << row.entries << " entries";
  }
}

TEST_F(StorageRepairTest, PaidRepairRunsTwoSecondsThenReturnsThePartFinished) {
  TankPart* part = PartInStorage();
  ASSERT_FALSE(part->gameObject().activeSelf());
  data->playerData.playerCash = 1000;
  PressRepair(0);
  EXPECT_EQ(PriceLabel(0)->text, "Reparing");
  EXPECT_FALSE(EntryChild(0, 2)->GetComponent<engine::Image>()->enabled());

  // Halfway through the two-second repair the fill stands near one half. The tolerance absorbs the
  // frame steps.
  Seconds(1);
  EXPECT_NEAR(FillImage(0)->fillAmount(), 0.5f, 0.05f);
  EXPECT_EQ(data->playerData.playerCash, 1000) << "charged when the repair ends";
  Seconds(1.1);
  EXPECT_EQ(StorageEntries(), 0);
  EXPECT_TRUE(part->gameObject().activeSelf());
  EXPECT_EQ(Look(part), "Hatch.painted");
  EXPECT_TRUE(part->isReapiredFlag);
  // The price of 300 comes off the 1000 once the part has left storage, and the cash label
  // follows.
  EXPECT_EQ(data->playerData.playerCash, 700);
  EXPECT_EQ(cash->text, "700");
  EXPECT_FLOAT_EQ(content->sizeDelta.y, 12);

  // Now the assembly is possible, and demanded in the wrong mode.
  part->OnInteract();
  // The player is still in the disassembly mode set by PartInStorage, so touching the repaired
  // part yields the instruction instead of an assembly.
  EXPECT_EQ(instruction->text, "Player needs Assembly Mode to perform this task.");
}

TEST_F(StorageRepairTest, RepairNeedsTheFullPriceAndEqualCashIsEnough) {
  TankPart* part = PartInStorage();
  data->playerData.playerCash = 299;
  PressRepair(0);
  EXPECT_EQ(instruction->text, "Not Enough Cash");
  EXPECT_EQ(PriceLabel(0)->text, "300");
  // Longer than a repair takes, so a repair wrongly started by the refused press would show up
  // here.
  Seconds(3);
  EXPECT_EQ(StorageEntries(), 1);
  EXPECT_FALSE(part->isReapiredFlag);
  EXPECT_EQ(data->playerData.playerCash, 299);

  data->playerData.playerCash = 300;
  PressRepair(0);
  Seconds(2.1);
  EXPECT_TRUE(part->isReapiredFlag);
  EXPECT_EQ(data->playerData.playerCash, 0);
  EXPECT_GE(PlayCount("click"), 2);
}
