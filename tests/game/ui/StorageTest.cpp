/*
 * Follows parts through the storage list. A part taken off its tank, or restored as off it, gets
 * an entry with its name, price and picture. Pressing repair compares the price with the cash not
 * yet promised to other repairs, then fills a bar for two seconds of game time. Only at the end is
 * the cash charged, the entry removed and the part put back, so the tests look both during the
 * fill and after it. The list's height is worked out again as entries come and go.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/HudFixture.h"

using game::PartEntryTemplate;
using game::SaveableTankProperties;
using game::SerializationManager;
using game::Tank;
using game::TankPart;
using game::UIController;

using hudtest::kRemovable;

// The storage list: an entry (from the part entry template) per part off its tank, the paid
// repair pressed by finger taps, and the list's height.
class StorageTest : public hudtest::Hud {
 protected:
  // Removable parts on one tank, started and brought into the workshop, then taken off.
  std::vector<TankPart*> PartsInStorage(const std::vector<int>& prices) {
    Tank* tank = MakeTank("T34");
    std::vector<TankPart*> parts;
    for (std::size_t i = 0; i < prices.size(); ++i)
      parts.push_back(AddPart(tank, "Part" + std::to_string(i), static_cast<int>(i) + 1, kRemovable,
                              prices[i]));
    StartWorkshop();
    manager->ActiveTank(true, 0);
    // Parts come off only with the disassembly tool and while their tank is in the workshop, so
    // the tool and the activation come before the interactions. The second afterwards lets the
    // removals finish.
    player->DisasmblingTool();
    for (TankPart* part : parts) part->OnInteract();
    Seconds(1);
    return parts;
  }
  void TapRepair(int entry) { Tap(*RepairButton(entry)); }
};

TEST_F(StorageTest, PartsRestoredAsOffTheTankAreListedAtStartInRegistryOrder) {
  Tank* first = MakeTank("First");
  TankPart* a = AddPart(first, "Turret", 1, kRemovable, 100);
  AddPart(first, "Hatch", 2, kRemovable, 200);
  TankPart* c = AddPart(first, "Track", 3, kRemovable, 300);
  Tank* second = MakeTank("Second");
  TankPart* d = AddPart(second, "Barrel", 4, kRemovable, 400);
  AddPart(second, "Wheel", 5, kRemovable, 500);
  // Off the tank and not repaired: Turret, Track, Barrel; Hatch untouched, Wheel repaired.
  ASSERT_TRUE(SerializationManager::Save(
      engine_, std::vector<SaveableTankProperties>{{1, false}, {0, false}, {1, false}},
      first->SaveFileName()));
  // Each pair is the task index and the repaired flag, one pair per part in the order the parts
  // were added. Both files must be there before StartWorkshop reads them.
  ASSERT_TRUE(SerializationManager::Save(
      engine_, std::vector<SaveableTankProperties>{{1, false}, {1, true}}, second->SaveFileName()));
  StartWorkshop();

  ASSERT_EQ(StorageEntries(), 3);
  const TankPart* expected[] = {a, c, d};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(EntryName(i), expected[i]->partProperties.partName) << i;
    EXPECT_EQ(PriceText(i), std::to_string(expected[i]->partProperties.partAmount)) << i;
    EXPECT_EQ(ChildOf(StorageEntry(i), PartEntryTemplate::kPicture)
                  ->GetComponent<engine::Image>()
                  ->sprite,
              expected[i]->partProperties.partImage[0])
        << i;
    EXPECT_FLOAT_EQ(FillImage(i)->fillAmount(), 0) << i;
  }
  // Two rows of two columns: (120 + 20) x 2 + 7 + 5.
  EXPECT_FLOAT_EQ(content->sizeDelta.y, 292);
}

TEST_F(StorageTest, APaidRepairFillsForTwoSecondsThenReturnsThePartFinished) {
  TankPart* part = PartsInStorage({300})[0];
  ASSERT_FALSE(part->gameObject().activeSelf());
  data->playerData.playerCash = 1000;
  const int clicks = Clicks();
  TapRepair(0);
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(PriceText(0), "Reparing");
  EXPECT_FALSE(RepairButton(0)->GetComponent<engine::Image>()->enabled());
  EXPECT_TRUE(ui->IsUnderRepair(*StorageEntry(0)));

  Seconds(1);
  // One of the two seconds has run, so the bar is half full, give or take a few frames.
  EXPECT_NEAR(FillImage(0)->fillAmount(), 0.5f, 0.05f);
  EXPECT_EQ(data->playerData.playerCash, 1000) << "charged when the repair ends";
  Seconds(1.1);
  EXPECT_EQ(StorageEntries(), 0);
  EXPECT_TRUE(part->gameObject().activeSelf());
  // The part returns with its painted look, and the repaired flag is set with it.
  EXPECT_EQ(Look(part), "Part0.painted");
  EXPECT_TRUE(part->isReapiredFlag);
  EXPECT_EQ(data->playerData.playerCash, 700);
  EXPECT_EQ(cash->text, "700");
  EXPECT_FLOAT_EQ(content->sizeDelta.y, 12);
}

TEST_F(StorageTest, ARepairNeedsThePriceInCash) {
  const struct {
    // The edges of the price check: 299 is one short of 300 and refused, exactly 300 is enough,
    // and a free part can be repaired with no cash at all.
    int cash;
    int price;
    bool repaired;
  } rows[] = {{299, 300, false}, {300, 300, true}, {0, 0, true}, {5000, 300, true}};
  Frames(1);
  for (const auto& row : rows) {
    SCOPED_TRACE("cash " + std::to_string(row.cash) + ", price " + std::to_string(row.price));
    TankPart* part =
        AddPart(MakeTank("T" + std::to_string(row.cash)), "Part", 1, kRemovable, row.price);
    data->playerData.playerCash = row.cash;
    ui->DisplayTankPart(*part);
    // New entries go to the end. The refused entry of the first row stays at index 0, so the later
    // rows work on index 1.
    const int entry = StorageEntries() - 1;
    RepairButton(entry)->GetComponent<engine::Button>()->onClick.Invoke();
    EXPECT_EQ(PriceText(entry), row.repaired ? "Reparing" : std::to_string(row.price));
    if (!row.repaired) {
      EXPECT_EQ(instruction->text, "Not Enough Cash");
    }
    Seconds(2.2);
    EXPECT_EQ(part->isReapiredFlag, row.repaired);
    EXPECT_EQ(data->playerData.playerCash, row.cash - (row.repaired ? row.price : 0));
  }
  EXPECT_EQ(StorageEntries(), 1) << "only the unaffordable entry is left";
  EXPECT_EQ(PriceText(0), "300");
}

TEST_F(StorageTest, AnEntryUnderRepairTakesNoMorePresses) {
  PartsInStorage({300});
  data->playerData.playerCash = 1000;
  TapRepair(0);
  Seconds(0.5);
  TapRepair(0);
  // Sent straight to the handler, which has to refuse it by itself and log the reason, whatever
  // becomes of the tap before it.
  RepairButton(0)->GetComponent<engine::Button>()->onClick.Invoke();
  EXPECT_TRUE(Logged("Repair of Part0 is already running"));
  Seconds(2);
  EXPECT_EQ(StorageEntries(), 0);
  EXPECT_EQ(data->playerData.playerCash, 700) << "charged once";
}

TEST_F(StorageTest, TwoEntriesOfOnePartAreNotRepairedTwiceAtOnce) {
  TankPart* part = PartsInStorage({300})[0];
  // A second entry for the same part. The cash of 1000 would cover both prices, so the refusal
  // below is due to the part being under repair and not to the money.
  ui->DisplayTankPart(*part);
  ASSERT_EQ(StorageEntries(), 2);
  data->playerData.playerCash = 1000;
  TapRepair(0);
  RepairButton(1)->GetComponent<engine::Button>()->onClick.Invoke();
  EXPECT_EQ(PriceText(1), "300");
  Seconds(2.2);
  EXPECT_EQ(data->playerData.playerCash, 700);
  EXPECT_EQ(StorageEntries(), 1);
}

TEST_F(StorageTest, RepairsRunningTogetherCannotSpendTheSameCashTwice) {
  PartsInStorage({300, 300, 100});
  // The first repair promises 300 and leaves 200 free: too little for the second at 300, enough
  // for the third at 100. When both end, 500 - 300 - 100 leaves 100.
  data->playerData.playerCash = 500;
  TapRepair(0);
  TapRepair(1);
  EXPECT_EQ(instruction->text, "Not Enough Cash") << "300 of the 500 are promised";
  EXPECT_EQ(PriceText(1), "300");
  TapRepair(2);
  EXPECT_EQ(PriceText(2), "Reparing") << "100 of the remaining 200 is there";
  Seconds(2.2);
  EXPECT_EQ(data->playerData.playerCash, 100);
  ASSERT_EQ(StorageEntries(), 1);
  EXPECT_EQ(EntryName(0), "Part1");

  // Once the promised cash is spent, the rest is free again.
  data->playerData.playerCash = 300;
  TapRepair(0);
  Seconds(2.2);
  EXPECT_EQ(data->playerData.playerCash, 0);
  EXPECT_EQ(StorageEntries(), 0);
}

TEST_F(StorageTest, PausingHoldsTheFillBar) {
  PartsInStorage({300});
  data->playerData.playerCash = 300;
  TapRepair(0);
  Seconds(1);
  // Taken just before the pause and compared afterwards. One second has run, five are held, and
  // 1.2 more make 2.2, enough to end the repair.
  const float fill = FillImage(0)->fillAmount();
  ui->OnPressPause();
  Seconds(5);
  EXPECT_FLOAT_EQ(FillImage(0)->fillAmount(), fill);
  EXPECT_EQ(StorageEntries(), 1);
  ui->OnPressResume();
  Seconds(1.2);
  EXPECT_EQ(StorageEntries(), 0);
  EXPECT_EQ(data->playerData.playerCash, 0);
}

TEST_F(StorageTest, ContentHeightFollowsTheRowsOfEntries) {
  // The height is 12 for the paddings plus 140 for each row, with a half-filled row counted as
  // whole. In two columns, 1 and 2 entries make one row (152), 3 make two (292) and 5 make three
  // (432).
  const struct {
    int entries;
    float height;
  } rows[] = {{1, 152}, {2, 152}, {3, 292}, {5, 432}};
  Tank* tank = MakeTank("T34");
  std::vector<TankPart*> parts;
  for (int i = 0; i < 5; ++i)
    parts.push_back(AddPart(tank, "Part" + std::to_string(i), i + 1, kRemovable));
  Frames(1);
  EXPECT_FLOAT_EQ(content->sizeDelta.y, 12) << "no entries: the paddings";
  // Counts across the rows of the table: entries are added to those already shown, not started
  // over.
  int shown = 0;
  for (const auto& row : rows) {
    while (shown < row.entries) ui->DisplayTankPart(*parts[shown++]);
    EXPECT_FLOAT_EQ(content->sizeDelta.y, row.height) << row.entries << " entries";
  }
  gridLayout->constraintCount = 3;
  // Changing the column count does not go through the display, so the height is worked out again
  // by hand.
  ui->AdjustContentHeight();
  EXPECT_FLOAT_EQ(content->sizeDelta.y, 292) << "5 entries in 3 columns: 2 rows";
}

TEST_F(StorageTest, TheSceneEndingDuringARepairChargesNothing) {
  engine_.RegisterScene(0, "menu", [](engine::Engine&) {});
  TankPart* part = PartsInStorage({300})[0];
  // The part goes away with its scene. The Ref then tests as false, whereas the plain pointer
  // could no longer be used.
  engine::Ref<TankPart> partRef = part;
  data->playerData.playerCash = 1000;
  TapRepair(0);
  Seconds(1);
  engine_.LoadScene(0);
  // Long enough for the repair to have ended, had it gone on: one second before the load and two
  // after it, against the two it needs.
  Seconds(2);
  EXPECT_FALSE(UIController::instance);
  EXPECT_FALSE(partRef);
  EXPECT_EQ(data->playerData.playerCash, 1000);
}
