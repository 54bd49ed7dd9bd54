/*
 * Checks how the tank manager brings an order's tank into the workshop, registers parts taken off
 * it, judges whether the work is done and delivers it. Orders pass through the settings: `process`
 * plus an index marks an accepted order and `randomNumber` holds the current one, and
 * StartWorkshop reads both, so tests store them beforehand. Within a visit, ActiveTank brings a
 * tank in, while randomGenerateNumber tells DeliverTank which order is meant. The last tests
 * replace the manager to act out further visits and see what the settings carry over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/restoration/RestorationEvents.h"
#include "game/restoration/WorkshopFixture.h"

using game::SerializationManager;
using game::Tank;
using game::TankManager;
using game::TankPart;
using game::TaskState;

using workshoptest::kRemovable;
using workshoptest::kSurface;

// The helpers give parts predictable ids and let a test skip the restoration work itself.
class TankManagerTest : public workshoptest::Workshop {
 protected:
  // Three tanks with ids 11, 12, 13, two parts each (a removable and a surface part).
  void ThreeTanks() {
    // The loop index is also the order index: tank i has id 11 + i, a hatch with id 100 + i and a
    // plate with id 200 + i, and pays 500.
    for (int i = 0; i < 3; ++i) {
      Tank* tank = MakeTank("Tank" + std::to_string(i), 11 + i, 500);
      AddPart(tank, "Hatch" + std::to_string(i), 100 + i, kRemovable);
      AddPart(tank, "Plate" + std::to_string(i), 200 + i, kSurface);
    }
  }
  // Puts the index one past the last task and derives the flags from it, so the part counts as
  // finished at once. Looks and watchers are left as they were.
  void Finish(TankPart* part) {
    part->currentTaskIndex = static_cast<int>(part->partProperties.Tasks.size());
    part->InitializeTaskCompletionFlags();
  }
};

TEST_F(TankManagerTest, RestartRestoresTheTankOfAnAcceptedUndeliveredOrder) {
  // Both values have to be stored before StartWorkshop, which picks the tank: the order number is
  // 1 and its mark is `process1`.
  engine_.settings().SetInt("process1", 1);
  engine_.settings().SetInt("randomNumber", 1);
  ThreeTanks();
  StartWorkshop();
  EXPECT_EQ(manager->randomGenerateNumber, 1);
  EXPECT_FALSE(tanks[0]->gameObject().activeSelf());
  EXPECT_TRUE(tanks[1]->gameObject().activeSelf());
  EXPECT_FALSE(tanks[2]->gameObject().activeSelf());
  EXPECT_TRUE(manager->tankIsSpawned);
  // The spawned id is the tank's own id and not its index: 11 + 1 = 12.
  EXPECT_EQ(manager->spawnedTankId, 12);
  EXPECT_EQ(manager->currentActiveTank.get(), tanks[1]);
  EXPECT_TRUE(tanks[1]->isinProcessing);
  EXPECT_FALSE(tanks[0]->isinProcessing);
}

TEST_F(TankManagerTest, WithoutAnOrderInProcessNoTankStandsInTheWorkshop) {
  engine_.settings().SetInt("process1", 0);
  engine_.settings().SetInt("process2", 2);  // only 1 counts as in process
  // The order number alone must not bring a tank in; its mark `process1` is 0 here.
  engine_.settings().SetInt("randomNumber", 1);
  ThreeTanks();
  for (Tank* tank : tanks) tank->gameObject().SetActive(false);  // as the workshop lays them out
  StartWorkshop();
  for (Tank* tank : tanks) EXPECT_FALSE(tank->gameObject().activeSelf());
  EXPECT_FALSE(manager->tankIsSpawned);
  EXPECT_EQ(manager->spawnedTankId, 0);
  EXPECT_EQ(manager->currentActiveTank.get(), nullptr) << "no tank was brought in";
  // Parts of a tank that was not brought in must not have run, since running starts timed work
  // such as the replacement of damaged parts.
  for (Tank* tank : tanks)
    for (const auto& part : tank->tankParts)
      EXPECT_FALSE(part->started()) << "a part first runs when its tank is brought in";
  EXPECT_FALSE(tanks[2]->isinProcessing);
}

TEST_F(TankManagerTest, StoredOrderOutsideTheTankListRestoresNothing) {
  engine_.settings().SetInt("process1", 1);
  // The list has indices 0 to 2, so 5 must be caught before it is used, even though its own range
  // is never reached by a stored mark.
  engine_.settings().SetInt("randomNumber", 5);
  ThreeTanks();
  StartWorkshop();
  for (Tank* tank : tanks) EXPECT_FALSE(tank->gameObject().activeSelf());
  EXPECT_FALSE(manager->tankIsSpawned);
  EXPECT_TRUE(Logged("Stored order tank 5 is not a tank of the workshop; no tank restored"));
}

TEST_F(TankManagerTest, PartsOffTheirTankAreListedInRegistryOrderAfterARestart) {
  ThreeTanks();
  // Progress is saved for tank 2 before tank 0, yet the list must come out as 100 and then 102, so
  // the order follows the tanks and not the saving. The plates 200 and 202 are not listed.
  SaveProgress(tanks[2], {{1, false}, {0, false}});
  SaveProgress(tanks[0], {{1, false}, {1, false}});
  StartWorkshop();
  ASSERT_EQ(manager->tankPartsById.size(), 2u);
  EXPECT_EQ(manager->tankPartsById[0].first, 100);
  EXPECT_EQ(manager->tankPartsById[1].first, 102);
  ASSERT_EQ(StorageEntries(), 2);
  // The label sits two levels down, on the first child of the entry's first child. A changed entry
  // layout would break this lookup before any name is compared.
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
  // The frame lets the second manager's destruction take effect, after which its object can no
  // longer be found by name.
  Frames(1);
  EXPECT_EQ(TankManager::instance.get(), first);
  EXPECT_EQ(engine_.Find("TankManager2"), nullptr);
}

TEST_F(TankManagerTest, DuplicatePartIdKeepsTheFirstAndStillListsTheSecond) {
  Tank* tank = MakeTank("Tank0");
  // Both hatches get id 7 on purpose.
  TankPart* a = AddPart(tank, "HatchA", 7, kRemovable);
  TankPart* b = AddPart(tank, "HatchB", 7, kRemovable);
  StartWorkshop();
  manager->ActiveTank(true, 0);
  // The disassembling tool has to be in hand before OnInteract, or the hatches would not come off
  // and register.
  player->DisasmblingTool();
  a->OnInteract();
  b->OnInteract();
  EXPECT_EQ(manager->RegisteredPart(7), a);
  EXPECT_EQ(manager->tankPartsById.size(), 1u);
  EXPECT_EQ(LogCount("Trying to add duplicate part ID: 7"), 1);
  // The registry keeps one part per id but the storage list still shows both, so neither hatch is
  // lost to the player.
  EXPECT_EQ(StorageEntries(), 2);

  // Removing an unknown id logs a line and leaves the registration of 7 alone, which the next
  // removal then proves.
  manager->RemoveFromDictionary(8);
  EXPECT_TRUE(Logged("Part ID not found: 8"));
  manager->RemoveFromDictionary(7);
  EXPECT_EQ(manager->RegisteredPart(7), nullptr);
}

TEST_F(TankManagerTest, WholeTankCheck) {
  MakeManager();
  // With no active tank the check answers false, so nothing can be taken for ready before a tank
  // is in the workshop.
  EXPECT_FALSE(manager->AreAllTasksCompleted());
  EXPECT_TRUE(Logged("No active tank found."));

  ThreeTanks();
  Tank* empty = MakeTank("Empty");
  // The manager was made before the tanks, so its list is filled by hand. The tank without parts
  // goes to index 3.
  manager->TotalTanks = {tanks[0], tanks[1], tanks[2], empty};
  Frames(1);
  manager->ActiveTank(true, 0);
  EXPECT_FALSE(manager->AreAllTasksCompleted());
  // One finished part of two is not enough; the answer turns true after the second.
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
  // The extras bring the tank to four parts. One is finished below, which leaves three to outline
  // and so three timed calls.
  AddPart(tank, "Extra1", 300, kSurface);
  AddPart(tank, "Extra2", 301, kSurface);
  manager->ActiveTank(true, 0);
  Frames(1);
  TankPart* finished = tank->tankParts[1].get();
  Finish(finished);
  // Other timed calls may already be waiting, so the test compares the difference and not the
  // total.
  const std::size_t pendingBefore = engine_.timedCalls().pending();
  manager->checkAfterEveryPart();
  EXPECT_EQ(engine_.timedCalls().pending(), pendingBefore + 3) << "one turn-off per part";
  for (const auto& part : tank->tankParts) EXPECT_EQ(OutlineOn(part.get()), part.get() != finished);

  // The waits end at 1.9 s and 2.1 s, on either side of the 2 s for which the outlines stay on.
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
  // A clean settings store means the mark is already on disk, so an accepted order survives the
  // game closing right after.
  EXPECT_FALSE(engine_.settings().dirty()) << "written to disk at once";

  // An index past the end and a negative one both have to be refused with a message before the
  // list is touched.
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
  // Brings each part into the state of finished work, with painted look, collider off and both
  // watchers finished, so that the checks after delivery show real resets and not untouched
  // defaults.
  for (const auto& part : tank->tankParts) {
    Finish(part.get());
    part->ApplyMaterial(3);
    part->FirstCollider()->setEnabled(false);
    part->sandingWatch = part->paintingWatch = TankPart::WatchStage::Finished;
  }
  tank->tankParts[0]->isReapiredFlag = true;
  // Writes a save file first, so that its absence after delivery means it was deleted.
  tank->SaveData();
  ASSERT_TRUE(manager->AreAllTasksCompleted());

  manager->DeliverTank();
  // 1000 in cash plus the tank's price of 500.
  EXPECT_EQ(data->playerData.playerCash, 1500);
  EXPECT_EQ(cash->text, "1500");
  EXPECT_EQ(instruction->text, "Tank Delivered");
  // The fallback of -1 tells a stored 0 from a missing key.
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
    // The collider, the look and the watcher stages must all be back to their start, or a later
    // order for this tank would begin with a part that cannot be hit or counts as done.
    EXPECT_TRUE(ColliderOn(part.get()));
    EXPECT_EQ(Look(part.get()), part->partProperties.partName + ".worn");
    EXPECT_FALSE(part->rust() || part->paint() || part->isSandingCompleteforLoop() ||
                 part->isPaintingCompleteforLoop());
  }
  // The paintable tank takes index 2 of the list after the delivery of another order.
  EXPECT_EQ(manager->TotalTanks[2].get(), paintable);
  EXPECT_TRUE(Logged("Changed"));
}

TEST_F(TankManagerTest, DeliveryWithFewerThanThreeTanksKeepsTheList) {
  MakeTank("Tank0", 11, 300);
  MakeTank("Tank1", 12, 300);
  StartWorkshop();
  // Created after the start, when the manager's list already holds its two tanks. There is no
  // index 2 to replace, so the size must stay at 2.
  manager->PaintableTank = MakeTank("Paintable");
  manager->randomGenerateNumber = 1;
  manager->ActiveTank(true, 1);
  const int cashBefore = data->playerData.playerCash;
  manager->DeliverTank();
  // The difference is compared because this test does not set the starting cash.
  EXPECT_EQ(data->playerData.playerCash, cashBefore + 300);
  EXPECT_EQ(manager->TotalTanks.size(), 2u);
  EXPECT_FALSE(Logged("Changed"));
}

TEST_F(TankManagerTest, DeliveryOfAnOrderOutsideTheTankListChangesNothing) {
  ThreeTanks();
  StartWorkshop();
  manager->ActiveTank(true, 0);
  const int cashBefore = data->playerData.playerCash;
  // 3 is one past the last index. Payment, reset and hiding must all be skipped, so tank 0 stays
  // in the workshop.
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
  // Taking the hatch off registers it under 100 + 1 = 101, which gives delivery something to
  // forget.
  hatch->OnInteract();
  Frames(1);
  ASSERT_EQ(manager->RegisteredPart(101), hatch);
  for (const auto& part : tank->tankParts) Finish(part.get());
  hatch->gameObject().SetActive(true);
  manager->DeliverTank();
  EXPECT_EQ(manager->RegisteredPart(101), nullptr);

  manager->ActiveTank(true, 1);
  // Were the old registration still there, this second removal would log the duplicate warning
  // that the test rules out.
  hatch->OnInteract();
  EXPECT_EQ(manager->RegisteredPart(101), hatch);
  EXPECT_FALSE(Logged("Trying to add duplicate part ID: 101"));
}

// A damaged part replaces itself 2 s after it first runs, and it first runs when its tank is
// brought in: at the workshop's start only the parts of the order's tank do, and a tank whose
// order is accepted later has its damaged part replaced 2 s after it comes in.
TEST_F(TankManagerTest, DamagedPartsReplaceThemselvesOnlyWhenTheirTankIsBroughtIn) {
  engine_.settings().SetInt("process1", 1);
  engine_.settings().SetInt("randomNumber", 1);
  std::vector<TankPart*> wheels;
  for (int i = 0; i < 3; ++i) {
    Tank* tank = MakeTank("Tank" + std::to_string(i), 11 + i, 500);
    // Replacement is the part's single task, so an index of 1 means the part is finished.
    wheels.push_back(AddPart(tank, "Wheel" + std::to_string(i), 300 + i, {TaskState::Replacement}));
    wheels.back()->IsDamaged = true;
    // The tanks start inactive, so a wheel can run just when the manager brings its tank in.
    tank->gameObject().SetActive(false);
  }
  std::vector<std::string> messages;
  auto listening = engine_.Get<game::RestorationEvents>().messageToShow.Subscribe(
      [&messages](const std::string& text) { messages.push_back(text); });
  StartWorkshop();
  // 2.5 s is past the 2 s replacement time, so the other wheels would have replaced themselves too
  // if they had been running.
  Seconds(2.5);
  EXPECT_EQ(wheels[1]->currentTaskIndex, 1) << "the order's tank is in the workshop";
  // The whole list is compared, so a message from wheel 0 or 2 would fail the test as well.
  EXPECT_EQ(messages, std::vector<std::string>{"Task completed for part: Wheel1"});
  for (int i : {0, 2}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(wheels[i]->currentTaskIndex, 0);
    EXPECT_FALSE(Logged("Replacing Wheel" + std::to_string(i)));
  }

  manager->ActiveTank(true, 2);  // the next order's tank rolls in
  // The start of the replacement is logged early while the index moves at 2 s, so 1.9 s sees the
  // first without the second.
  Seconds(1.9);
  EXPECT_TRUE(Logged("Replacing Wheel2"));
  EXPECT_EQ(wheels[2]->currentTaskIndex, 0);
  Seconds(0.2);
  EXPECT_EQ(wheels[2]->currentTaskIndex, 1);
  EXPECT_EQ(instruction->text, "Task completed for part: Wheel2");
  EXPECT_EQ(wheels[0]->currentTaskIndex, 0);
}

// After a delivery order number 2 is the PaintableTank for the rest of the visit. An order for it,
// accepted, brings it back in the next visit (the mark goes into the flush of the order's
// in-process mark); without an order in process the next visit has the scene's own tanks.
TEST_F(TankManagerTest, AnAcceptedPaintableTankOrderKeepsOrderTwoInTheNextVisit) {
  ThreeTanks();
  // Built with the plain helper and not the fixture's MakeTank, which would add it to `tanks`.
  // That list has to stay the scene's own three, because nextVisit fills each new manager from it.
  Tank* paintable = testtanks::MakeTank(engine_, "Paintable", 99, 800);
  paintable->gameObject().SetActive(false);
  StartWorkshop();
  manager->PaintableTank = paintable;
  manager->randomGenerateNumber = 0;
  manager->ActiveTank(true, 0);
  manager->IsInProceesTank(0, true);
  for (const auto& part : tanks[0]->tankParts) Finish(part.get());
  manager->DeliverTank();
  ASSERT_EQ(manager->TotalTanks[2].get(), paintable);
  EXPECT_EQ(engine_.settings().GetInt(TankManager::kPaintableSlotKey, 0), 0)
      << "no order for it yet";

  // The next visit's tank manager, over the scene's tanks.
  auto nextVisit = [&] {
    // The old manager must be gone before the new one is created, because a second manager
    // destroys itself while the first instance stands.
    engine_.Destroy(&manager->gameObject());
    Frames(1);
    // Keeps the new manager from waking until its tanks and its PaintableTank are set, since
    // waking is where it needs them.
    engine::Engine::DeferAwakeScope scope(engine_);
    manager = engine_.CreateGameObject("TankManager")->AddComponent<TankManager>();
    for (Tank* tank : tanks) manager->TotalTanks.push_back(tank);
    manager->PaintableTank = paintable;
  };
  manager->randomGenerateNumber = 2;
  // The order for index 2 is accepted while the paintable tank holds that place, so the slot's
  // mark is stored together with `process2`.
  manager->IsInProceesTank(2, true);
  EXPECT_EQ(engine_.settings().GetInt(TankManager::kPaintableSlotKey, 0), 1);
  EXPECT_FALSE(engine_.settings().dirty()) << "stored with the order's mark";
  nextVisit();
  EXPECT_EQ(manager->TotalTanks[2].get(), paintable);
  EXPECT_EQ(manager->TotalTanks[0].get(), tanks[0]);
  EXPECT_EQ(manager->TotalTanks[1].get(), tanks[1]);

  // Delivered, it leaves no order in process: the visit after has the scene's third tank, and an
  // order for that tank is for that tank.
  manager->IsInProceesTank(2, false);
  nextVisit();
  EXPECT_EQ(manager->TotalTanks[2].get(), tanks[2]);
  // Now the scene's third tank holds index 2, so accepting the same order number must leave the
  // paintable mark at 0.
  manager->IsInProceesTank(2, true);
  EXPECT_EQ(engine_.settings().GetInt(TankManager::kPaintableSlotKey, 0), 0);
  nextVisit();
  EXPECT_EQ(manager->TotalTanks[2].get(), tanks[2]);
}

// Without a PaintableTank in the scene the mark is not stored and order 2 keeps its tank.
TEST_F(TankManagerTest, DeliveryWithoutAPaintableTankStoresNoMark) {
  // PaintableTank is never set here, so the delivery of order 1 has nothing to put at index 2 and
  // must leave tanks[2] in place.
  ThreeTanks();
  StartWorkshop();
  manager->randomGenerateNumber = 1;
  manager->ActiveTank(true, 1);
  for (const auto& part : tanks[1]->tankParts) Finish(part.get());
  manager->DeliverTank();
  EXPECT_EQ(manager->TotalTanks[2].get(), tanks[2]);
  EXPECT_EQ(engine_.settings().GetInt(TankManager::kPaintableSlotKey, 0), 0);
  EXPECT_TRUE(Logged("No PaintableTank is set; order 2 keeps its tank"));
}
