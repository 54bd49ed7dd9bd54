#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/restoration/WorkshopFixture.h"

using game::SerializationManager;
using game::Tank;
using game::TankManager;
using game::TankPart;

using workshoptest::kRemovable;
using workshoptest::kSurface;

class TankManagerTest : public workshoptest::Workshop {
 protected:
  // Three tanks with ids 11, 12, 13, two parts each (a removable and a surface part).
  void ThreeTanks() {
    for (int i = 0; i < 3; ++i) {
      Tank* tank = MakeTank("Tank" + std::to_string(i), 11 + i, 500);
      AddPart(tank, "Hatch" + std::to_string(i), 100 + i, kRemovable);
      AddPart(tank, "Plate" + std::to_string(i), 200 + i, kSurface);
    }
  }
  void Finish(TankPart* part) {
    part->currentTaskIndex = static_cast<int>(part->partProperties.Tasks.size());
    part->InitializeTaskCompletionFlags();
  }
};

TEST_F(TankManagerTest, RestartRestoresTheTankOfAnAcceptedUndeliveredOrder) {
  engine_.settings().SetInt("process1", 1);
  engine_.settings().SetInt("randomNumber", 1);
  ThreeTanks();
  StartWorkshop();
  EXPECT_EQ(manager->randomGenerateNumber, 1);
  EXPECT_FALSE(tanks[0]->gameObject().activeSelf());
  EXPECT_TRUE(tanks[1]->gameObject().activeSelf());
  EXPECT_FALSE(tanks[2]->gameObject().activeSelf());
  EXPECT_TRUE(manager->tankIsSpawned);
  EXPECT_EQ(manager->spawnedTankId, 12);
  EXPECT_EQ(manager->currentActiveTank.get(), tanks[1]);
  EXPECT_TRUE(tanks[1]->isinProcessing);
  EXPECT_FALSE(tanks[0]->isinProcessing);
}

TEST_F(TankManagerTest, WithoutAnOrderInProcessNoTankStandsInTheWorkshop) {
  engine_.settings().SetInt("process1", 0);
  engine_.settings().SetInt("process2", 2);  // only 1 counts as in process
  engine_.settings().SetInt("randomNumber", 1);
  ThreeTanks();
  StartWorkshop();
  for (Tank* tank : tanks) EXPECT_FALSE(tank->gameObject().activeSelf());
  EXPECT_FALSE(manager->tankIsSpawned);
  EXPECT_EQ(manager->spawnedTankId, 0);
  EXPECT_EQ(manager->currentActiveTank.get(), tanks[2]) << "the last tank brought in";
  EXPECT_FALSE(tanks[2]->isinProcessing);
}

TEST_F(TankManagerTest, StoredOrderOutsideTheTankListRestoresNothing) {
  engine_.settings().SetInt("process1", 1);
  engine_.settings().SetInt("randomNumber", 5);
  ThreeTanks();
  StartWorkshop();
  for (Tank* tank : tanks) EXPECT_FALSE(tank->gameObject().activeSelf());
  EXPECT_FALSE(manager->tankIsSpawned);
  EXPECT_TRUE(Logged("Stored order tank 5 is not a tank of the workshop; no tank restored"));
}

TEST_F(TankManagerTest, PartsOffTheirTankAreListedInRegistryOrderAfterARestart) {
  ThreeTanks();
  SaveProgress(tanks[2], {{1, false}, {0, false}});
  SaveProgress(tanks[0], {{1, false}, {1, false}});
  StartWorkshop();
  ASSERT_EQ(manager->tankPartsById.size(), 2u);
  EXPECT_EQ(manager->tankPartsById[0].first, 100);
  EXPECT_EQ(manager->tankPartsById[1].first, 102);
  ASSERT_EQ(StorageEntries(), 2);
  auto nameOf = [&](int i) {
    return StorageEntry(i)
        ->transform()
        .GetChild(0)
        ->GetChild(0)
        ->gameObject()
        .GetComponent<engine::Text>()
        ->text;
  };
  EXPECT_EQ(nameOf(0), "Hatch0");
  EXPECT_EQ(nameOf(1), "Hatch2");
}

TEST_F(TankManagerTest, SecondManagerDestroysItselfAndTheInstanceStays) {
  ThreeTanks();
  MakeManager();
  TankManager* first = manager;
  engine::GameObject* secondObject = engine_.CreateGameObject("TankManager2");
  secondObject->AddComponent<TankManager>();
  Frames(1);
  EXPECT_EQ(TankManager::instance.get(), first);
  EXPECT_EQ(engine_.Find("TankManager2"), nullptr);
}

TEST_F(TankManagerTest, DuplicatePartIdKeepsTheFirstAndStillListsTheSecond) {
  Tank* tank = MakeTank("Tank0");
  TankPart* a = AddPart(tank, "HatchA", 7, kRemovable);
  TankPart* b = AddPart(tank, "HatchB", 7, kRemovable);
  StartWorkshop();
  manager->ActiveTank(true, 0);
  player->DisasmblingTool();
  a->OnInteract();
  b->OnInteract();
  EXPECT_EQ(manager->RegisteredPart(7), a);
  EXPECT_EQ(manager->tankPartsById.size(), 1u);
  EXPECT_EQ(LogCount("Trying to add duplicate part ID: 7"), 1);
  EXPECT_EQ(StorageEntries(), 2);

  manager->RemoveFromDictionary(8);
  EXPECT_TRUE(Logged("Part ID not found: 8"));
  manager->RemoveFromDictionary(7);
  EXPECT_EQ(manager->RegisteredPart(7), nullptr);
}

TEST_F(TankManagerTest, WholeTankCheck) {
  MakeManager();
  EXPECT_FALSE(manager->AreAllTasksCompleted());
  EXPECT_TRUE(Logged("No active tank found."));

  ThreeTanks();
  Tank* empty = MakeTank("Empty");
  manager->TotalTanks = {tanks[0], tanks[1], tanks[2], empty};
  Frames(1);
  manager->ActiveTank(true, 0);
  EXPECT_FALSE(manager->AreAllTasksCompleted());
  Finish(tanks[0]->tankParts[0].get());
  EXPECT_FALSE(manager->AreAllTasksCompleted());
  Finish(tanks[0]->tankParts[1].get());
  EXPECT_TRUE(manager->AreAllTasksCompleted());
  manager->ActiveTank(true, 3);
  EXPECT_TRUE(manager->AreAllTasksCompleted()) << "a tank without parts counts as finished";
}

TEST_F(TankManagerTest, SeeWhatIsLeftOutlinesUnfinishedPartsForTwoSeconds) {
  ThreeTanks();
  StartWorkshop();
  manager->checkAfterEveryPart();
  EXPECT_EQ(instruction->text, "No Tank is in workshop");

  Tank* tank = tanks[0];
  AddPart(tank, "Extra1", 300, kSurface);
  AddPart(tank, "Extra2", 301, kSurface);
  manager->ActiveTank(true, 0);
  Frames(1);
  TankPart* finished = tank->tankParts[1].get();
  Finish(finished);
  const std::size_t pendingBefore = engine_.timedCalls().pending();
  manager->checkAfterEveryPart();
  EXPECT_EQ(engine_.timedCalls().pending(), pendingBefore + 3) << "one turn-off per part";
  for (const auto& part : tank->tankParts) EXPECT_EQ(OutlineOn(part.get()), part.get() != finished);

  Seconds(1.9);
  EXPECT_TRUE(OutlineOn(tank->tankParts[0].get()));
  Seconds(0.2);
  for (const auto& part : tank->tankParts) EXPECT_FALSE(OutlineOn(part.get()));

  for (const auto& part : tank->tankParts) Finish(part.get());
  manager->checkAfterEveryPart();
  EXPECT_EQ(instruction->text, "Tank is ready you can deliver it!");
}

TEST_F(TankManagerTest, AcceptingMarksTheTankInProcessOnDisk) {
  ThreeTanks();
  StartWorkshop();
  manager->IsInProceesTank(1, true);
  EXPECT_TRUE(tanks[1]->isinProcessing);
  EXPECT_EQ(engine_.settings().GetInt("process1", 0), 1);
  EXPECT_FALSE(engine_.settings().dirty()) << "written to disk at once";

  manager->ActiveTank(true, 7);
  manager->IsInProceesTank(-1, true);
  EXPECT_TRUE(Logged("ActiveTank: no tank at index 7"));
  EXPECT_TRUE(Logged("IsInProceesTank: no tank at index -1"));
}

TEST_F(TankManagerTest, DeliveryPaysResetsAndForgetsTheTank) {
  ThreeTanks();
  Tank* paintable = MakeTank("Paintable", 99, 800);
  StartWorkshop();
  manager->PaintableTank = paintable;
  data->playerData.playerCash = 1000;

  // Order for tank 0 accepted and worked through.
  manager->randomGenerateNumber = 0;
  manager->ActiveTank(true, 0);
  manager->IsInProceesTank(0, true);
  Tank* tank = tanks[0];
  for (const auto& part : tank->tankParts) {
    Finish(part.get());
    part->ApplyMaterial(3);
    part->FirstCollider()->setEnabled(false);
    part->sandingWatch = part->paintingWatch = TankPart::WatchStage::Finished;
  }
  tank->tankParts[0]->isReapiredFlag = true;
  tank->SaveData();
  ASSERT_TRUE(manager->AreAllTasksCompleted());

  manager->DeliverTank();
  EXPECT_EQ(data->playerData.playerCash, 1500);
  EXPECT_EQ(cash->text, "1500");
  EXPECT_EQ(instruction->text, "Tank Delivered");
  EXPECT_EQ(engine_.settings().GetInt("process0", -1), 0);
  EXPECT_FALSE(engine_.settings().dirty());
  EXPECT_FALSE(tank->isinProcessing);
  EXPECT_FALSE(SerializationManager::IsFileSaved(engine_, tank->SaveFileName()));
  EXPECT_FALSE(tank->gameObject().activeSelf());
  EXPECT_FALSE(manager->tankIsSpawned);
  for (const auto& part : tank->tankParts) {
    SCOPED_TRACE(part->partProperties.partName);
    EXPECT_EQ(part->currentTaskIndex, 0);
    EXPECT_FALSE(part->isReapiredFlag);
    EXPECT_FALSE(part->allTasksCompleted());
    EXPECT_FALSE(part->sandingCompleted() || part->paintingCompleted());
    EXPECT_TRUE(ColliderOn(part.get()));
    EXPECT_EQ(Look(part.get()), part->partProperties.partName + ".worn");
    EXPECT_FALSE(part->rust() || part->paint() || part->isSandingCompleteforLoop() ||
                 part->isPaintingCompleteforLoop());
  }
  EXPECT_EQ(manager->TotalTanks[2].get(), paintable);
  EXPECT_TRUE(Logged("Changed"));
}

TEST_F(TankManagerTest, DeliveryWithFewerThanThreeTanksKeepsTheList) {
  MakeTank("Tank0", 11, 300);
  MakeTank("Tank1", 12, 300);
  StartWorkshop();
  manager->PaintableTank = MakeTank("Paintable");
  manager->randomGenerateNumber = 1;
  manager->ActiveTank(true, 1);
  const int cashBefore = data->playerData.playerCash;
  manager->DeliverTank();
  EXPECT_EQ(data->playerData.playerCash, cashBefore + 300);
  EXPECT_EQ(manager->TotalTanks.size(), 2u);
  EXPECT_FALSE(Logged("Changed"));
}

TEST_F(TankManagerTest, DeliveryOfAnOrderOutsideTheTankListChangesNothing) {
  ThreeTanks();
  StartWorkshop();
  manager->ActiveTank(true, 0);
  const int cashBefore = data->playerData.playerCash;
  manager->randomGenerateNumber = 3;
  manager->DeliverTank();
  EXPECT_EQ(data->playerData.playerCash, cashBefore);
  EXPECT_TRUE(manager->tankIsSpawned);
  EXPECT_TRUE(Logged(
      "DeliverTank: the current order's tank 3 is not a tank of the workshop; nothing delivered"));
}

// Delivery forgets the registrations of the delivered tank's parts, so a second order for the
// same tank in the same visit registers them afresh, without duplicate warnings.
TEST_F(TankManagerTest, SecondOrderForTheSameTankRegistersItsPartsAfresh) {
  ThreeTanks();
  StartWorkshop();
  Tank* tank = tanks[1];
  TankPart* hatch = tank->tankParts[0].get();
  manager->randomGenerateNumber = 1;
  manager->ActiveTank(true, 1);
  player->DisasmblingTool();
  hatch->OnInteract();
  Frames(1);
  ASSERT_EQ(manager->RegisteredPart(101), hatch);
  for (const auto& part : tank->tankParts) Finish(part.get());
  hatch->gameObject().SetActive(true);
  manager->DeliverTank();
  EXPECT_EQ(manager->RegisteredPart(101), nullptr);

  manager->ActiveTank(true, 1);
  hatch->OnInteract();
  EXPECT_EQ(manager->RegisteredPart(101), hatch);
  EXPECT_FALSE(Logged("Trying to add duplicate part ID: 101"));
}
