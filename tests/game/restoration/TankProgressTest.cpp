/*
 * Checks that a tank's progress survives being written to a file and read back, and that the parts
 * are rebuilt from it. A record holds a part's task index and repaired flag and is matched to the
 * part by its position in the tank's list, not by its ID. Loading copies the records into the
 * parts; a separate initialisation, spread over frames in batches of 21, then derives looks,
 * colliders, animators and storage entries from them. Tests of the file call the tank directly,
 * while tests of the rebuilt scene go through StartWorkshop or start the coroutine themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/restoration/WorkshopFixture.h"

using game::SaveableTankProperties;
using game::SerializationManager;
using game::Tank;
using game::TankPart;
using game::TaskState;

using workshoptest::kRemovable;
using workshoptest::kSurface;

// The gun of a tank: taken off, repaired, put back, then sanded and painted on the tank; and a
// road wheel that is replaced after all that.
const std::vector<TaskState> kRemovableThenSurface = {
    TaskState::Disassembling, TaskState::Assembling, TaskState::Sanding, TaskState::Painting};
// With five tasks, position 4 still leaves the replacement to do, whereas the same position in the
// four-task list above is the end. The restore table uses both to show that the length of the list
// decides whether a part is done.
const std::vector<TaskState> kRemovableThenSurfaceThenReplaced = {
    TaskState::Disassembling, TaskState::Assembling, TaskState::Sanding, TaskState::Painting,
    TaskState::Replacement};

// Helpers to find and read the save file a tank writes, independently of the tank's own loading
// code.
class TankProgressTest : public workshoptest::Workshop {
 protected:
  std::string SaveFilePath(const Tank* tank) {
    return SerializationManager::FilePath(engine_, tank->SaveFileName());
  }
  // A file that cannot be loaded gives an empty list, so a test should check the size before it
  // indexes the result.
  std::vector<SaveableTankProperties> SavedRecords(const Tank* tank) {
    auto loaded = SerializationManager::Load<std::vector<SaveableTankProperties>>(
        engine_, tank->SaveFileName());
    return loaded ? *loaded : std::vector<SaveableTankProperties>{};
  }
};

// Every row of the restore table: what a part looks like after a workshop start from its saved
// task position and repaired flag.
TEST_F(TankProgressTest, PartsAreRebuiltFromSavedProgress) {
  // The saved pair is the input and the fields after it are the expected outcome. The look is the
  // suffix of the material name, and registered means that the manager knows the part by its ID as
  // one taken off its tank.
  const struct {
    const char* what;
    std::vector<TaskState> tasks;
    SaveableTankProperties saved;
    bool active;
    const char* look;
    bool collider;
    bool registered;
    bool animatorOn;
    bool assemblyTrigger;
    bool done;
  } rows[] = {
      {"removable, untouched",
       kRemovable,
       {0, false},
       true,
       "worn",
       true,
       false,
       false,
       false,
       false},
      {"removable, in storage",
       kRemovable,
       {1, false},
       false,
       "worn",
       true,
       true,
       true,
       false,
       false},
      {"removable, repaired",
       kRemovable,
       {1, true},
       true,
       "painted",
       true,
       false,
       true,
       true,
       false},
      {"removable, assembled",
       kRemovable,
       {2, true},
       true,
       "painted",
       false,
       false,
       false,
       false,
       true},
      // Put back with work left (sanding and painting, then a replacement): still targetable.
      {"removable, put back, sanding left",
       kRemovableThenSurface,
       {2, true},
       true,
       "painted",
       true,
       false,
       false,
       false,
       false},
      {"removable, painted, replacement left",
       kRemovableThenSurfaceThenReplaced,
       {4, true},
       true,
       "painted",
       true,
       false,
       false,
       false,
       false},
      {"removable, put back and painted",
       kRemovableThenSurface,
       {4, true},
       true,
       "painted",
       false,
       false,
       false,
       false,
       true},
      {"surface, rusty", kSurface, {0, false}, true, "worn", true, false, false, false, false},
      {"surface, sanded", kSurface, {1, false}, true, "cleaned", true, false, false, false, false},
      {"surface, painted", kSurface, {2, false}, true, "painted", false, false, false, false, true},
  };
  Tank* tank = MakeTank("Tiger");
  std::vector<TankPart*> parts;
  std::vector<SaveableTankProperties> saved;
  // The row number serves as the part's name suffix, its ID and its record's position, so a mix-up
  // between parts shows as a mismatch in the row concerned.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    parts.push_back(AddPart(tank, "P" + std::to_string(i), static_cast<int>(i), rows[i].tasks));
    saved.push_back(rows[i].saved);
  }
  // The file has to be on disk before StartWorkshop, which loads it before it initialises the
  // parts.
  SaveProgress(tank, saved);
  StartWorkshop();

  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row.what);
    TankPart* part = parts[i];
    EXPECT_EQ(part->currentTaskIndex, row.saved.currentTaskIndex);
    EXPECT_EQ(part->isReapiredFlag, row.saved.isRepaired);
    EXPECT_EQ(part->gameObject().activeSelf(), row.active);
    EXPECT_EQ(Look(part), part->partProperties.partName + "." + row.look);
    EXPECT_EQ(ColliderOn(part), row.collider);
    // Comparing with the part itself gives false both for an ID without an entry and for an entry
    // that belongs to another part.
    EXPECT_EQ(manager->RegisteredPart(static_cast<int>(i)) == part, row.registered);
    EXPECT_EQ(part->anim->enabled(), row.animatorOn);
    EXPECT_EQ(part->anim->IsTriggerSet("Assembly"), row.assemblyTrigger);
    EXPECT_EQ(part->allTasksCompleted(), row.done);
  }
  // Restored sanding counts as finished surface work: no rust watcher starts again.
  EXPECT_TRUE(parts[8]->rust());
  // Row 8 is the sanded surface part. InitializeTaskCompletionFlags leaves an idle watcher idle,
  // so the finished stage seen here depends on the full workshop start.
  EXPECT_TRUE(parts[8]->isSandingCompleteforLoop());
  EXPECT_TRUE(parts[8]->sandingCompleted());
  EXPECT_FALSE(parts[8]->paintingCompleted());
  EXPECT_TRUE(parts[3]->disassemblingCompleted() && parts[3]->assemblingCompleted());
  // Row 3 has no sanding in its list; being done with its tasks does not set flags for work it
  // never had.
  EXPECT_FALSE(parts[3]->sandingCompleted());
  // The one part off its tank is listed in storage.
  EXPECT_EQ(StorageEntries(), 1);
  EXPECT_TRUE(Logged("Tank part properties loaded."));
}

// The three parts are given different progress, so records written in the wrong order would not
// match. The second part keeps index 0, which shows that untouched parts are written too and not
// left out.
TEST_F(TankProgressTest, SavingWritesOneRecordPerPartInPartOrder) {
  Tank* tank = MakeTank("Panther");
  TankPart* a = AddPart(tank, "A", 1, kRemovable);
  TankPart* b = AddPart(tank, "B", 2, kRemovable);
  TankPart* c = AddPart(tank, "C", 3, kSurface);
  a->currentTaskIndex = 1;
  a->isReapiredFlag = true;
  c->currentTaskIndex = 2;
  b->isReapiredFlag = false;
  tank->SaveData();

  EXPECT_TRUE(Logged("Saved Files Path: " + SaveFilePath(tank)));
  const auto records = SavedRecords(tank);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].currentTaskIndex, 1);
  EXPECT_TRUE(records[0].isRepaired);
  EXPECT_EQ(records[1].currentTaskIndex, 0);
  EXPECT_FALSE(records[1].isRepaired);
  EXPECT_EQ(records[2].currentTaskIndex, 2);
  EXPECT_FALSE(records[2].isRepaired);
}

TEST_F(TankProgressTest, PausingOrQuittingSavesTheTankInTheWorkshop) {
  Tank* tank = MakeTank("Panther");
  TankPart* part = AddPart(tank, "A", 1, kRemovable);
  Frames(1);
  part->currentTaskIndex = 1;
  // Pause(false) is the return from a pause and must not write a file; the save belongs to
  // Pause(true).
  engine_.Pause(false);
  EXPECT_FALSE(SerializationManager::IsFileSaved(engine_, tank->SaveFileName()));
  engine_.Pause(true);
  ASSERT_EQ(SavedRecords(tank).size(), 1u);
  EXPECT_EQ(SavedRecords(tank)[0].currentTaskIndex, 1);

  // The index is moved on to 2 so that the record written on quitting can be told from the one the
  // pause left behind.
  part->currentTaskIndex = 2;
  engine_.Quit();
  EXPECT_EQ(SavedRecords(tank)[0].currentTaskIndex, 2);
}

// Two records meet three parts. The records present are still applied in order, and the part
// without one keeps what it had.
TEST_F(TankProgressTest, ShortFileSetsTheFirstPartsAndLogsInvalidSaving) {
  Tank* tank = MakeTank("Panther");
  std::vector<TankPart*> parts = {AddPart(tank, "A", 1, kRemovable),
                                  AddPart(tank, "B", 2, kRemovable),
                                  AddPart(tank, "C", 3, kRemovable)};
  // A value other than the default 0 is needed here, since a part wrongly reset to the start would
  // otherwise go unnoticed.
  parts[2]->currentTaskIndex = 1;  // its scene value
  SaveProgress(tank, {{2, true}, {1, false}});
  engine_.log().ClearCapture();
  tank->LoadTankPartProperties();

  EXPECT_EQ(parts[0]->currentTaskIndex, 2);
  EXPECT_TRUE(parts[0]->isReapiredFlag);
  EXPECT_EQ(parts[1]->currentTaskIndex, 1);
  EXPECT_FALSE(parts[1]->isReapiredFlag);
  EXPECT_EQ(parts[2]->currentTaskIndex, 1);
  // Compares the whole log, order included: the warning comes first and the load is still reported
  // as done. This works because the capture was cleared just before loading.
  EXPECT_EQ(engine_.log().CapturedTexts(),
            (std::vector<std::string>{"Invalid Saving!", "Tank part properties loaded."}));
}

// A missing file and an unreadable one both leave the index at 1, but the missing one passes
// without the loaded message, while the unreadable one is reported and moved away.
TEST_F(TankProgressTest, MissingOrUnreadableFileLeavesThePartsAsTheyAre) {
  Tank* tank = MakeTank("Panther");
  TankPart* part = AddPart(tank, "A", 1, kRemovable);
  part->currentTaskIndex = 1;
  tank->LoadTankPartProperties();
  EXPECT_EQ(part->currentTaskIndex, 1);
  EXPECT_FALSE(Logged("Tank part properties loaded."));

  // Plain text in place of the expected format makes the load fail after the file was found. Its
  // old path is free afterwards, and the log names the new path, which begins with the old one.
  std::ofstream(SaveFilePath(tank), std::ios::binary) << "not an object stream";
  tank->LoadTankPartProperties();
  EXPECT_EQ(part->currentTaskIndex, 1);
  EXPECT_TRUE(Logged("Failed to load Data"));
  EXPECT_FALSE(Logged("Tank part properties loaded."));
  EXPECT_FALSE(std::filesystem::exists(SaveFilePath(tank))) << "moved aside as damaged";
  EXPECT_TRUE(engine_.log().ContainsSubstring(SaveFilePath(tank) + ".damaged-"));
}

// For a two-task list the positions 0 to 2 are valid, 2 meaning that both tasks are done. Records
// 3 and -1 fall outside; the third record is still applied, so one bad record does not stop the
// rest.
TEST_F(TankProgressTest, RecordThatCannotBelongToThePartIsSkippedWithAWarning) {
  Tank* tank = MakeTank("Panther");
  TankPart* a = AddPart(tank, "A", 1, kRemovable);
  TankPart* b = AddPart(tank, "B", 2, kRemovable);
  TankPart* c = AddPart(tank, "C", 3, kRemovable);
  SaveProgress(tank, {{3, true}, {-1, false}, {2, true}});
  tank->LoadTankPartProperties();
  EXPECT_EQ(a->currentTaskIndex, 0);
  // The rejected record said repaired, so a record is skipped as a whole and its flag is not taken
  // over alone.
  EXPECT_FALSE(a->isReapiredFlag);
  EXPECT_EQ(b->currentTaskIndex, 0);
  EXPECT_EQ(c->currentTaskIndex, 2);
  EXPECT_TRUE(c->isReapiredFlag);
  EXPECT_TRUE(
      Logged("Saved task index 3 of part 0 of Panther is out of range; part left as it is"));
  EXPECT_TRUE(Logged("Tank part properties loaded."));
}

TEST_F(TankProgressTest, DeletingRemovesTheFileAndIsQuietWithoutOne) {
  Tank* tank = MakeTank("Panther");
  AddPart(tank, "A", 1, kRemovable);
  // Must pass without a file to delete; the save afterwards provides one for the second call.
  tank->DeleteData();  // nothing saved yet
  tank->SaveData();
  ASSERT_TRUE(std::filesystem::exists(SaveFilePath(tank)));
  tank->DeleteData();
  EXPECT_FALSE(std::filesystem::exists(SaveFilePath(tank)));
}

// 21 parts a frame: the 22nd one frame later.
TEST_F(TankProgressTest, PartsAreInitialisedTwentyOneAFrame) {
  Tank* tank = MakeTank("KV2");
  std::vector<TankPart*> parts;
  std::vector<SaveableTankProperties> saved;
  // Position 2 of the two-task surface list means painted. Such a part loses its collider when it
  // is initialised, which makes the progress of the batches visible from outside.
  for (int i = 0; i < 22; ++i) {
    parts.push_back(AddPart(tank, "P" + std::to_string(i), i, kSurface));
    saved.push_back({2, false});
  }
  SaveProgress(tank, saved);
  RunFirstFrame();
  tank->LoadTankPartProperties();
  // The first batch runs inside StartCoroutine itself, up to its first wait, so indices 0 to 20
  // can be checked before another frame is stepped.
  tank->StartCoroutine(tank->InitializeParts());
  // A painted part's initialisation turns its collider off.
  for (int i = 0; i < 21; ++i) EXPECT_FALSE(ColliderOn(parts[i])) << i;
  EXPECT_TRUE(ColliderOn(parts[21]));
  Frames(1);
  EXPECT_FALSE(ColliderOn(parts[21]));
}

// The tank manager deactivates every tank one frame after it started their initialisation; the
// batch after the first 21 parts still runs and rebuilds everything.
TEST_F(TankProgressTest, ATankOfMoreThanTwentyOnePartsEndsFullyInitialised) {
  Tank* tank = MakeTank("KV2");
  std::vector<TankPart*> parts;
  std::vector<SaveableTankProperties> saved;
  // Indices 0 to 20 fill the first batch; 21 and 22 fall into the second, which runs around the
  // time the tank is deactivated.
  for (int i = 0; i < 23; ++i) {
    parts.push_back(AddPart(tank, "P" + std::to_string(i), i, i < 21 ? kSurface : kRemovable));
    saved.push_back(i < 21 ? SaveableTankProperties{2, false} : SaveableTankProperties{1, false});
  }
  // The list is lengthened before the records are loaded. Index 3 is then the end of a three-task
  // list; with the two tasks of kRemovable it would be refused as out of range.
  parts[22]->partProperties.Tasks = {TaskState::Disassembling, TaskState::Assembling,
                                     TaskState::Sanding};
  saved[22] = {3, true};
  SaveProgress(tank, saved);
  StartWorkshop();

  // Confirms the condition the test is about: the tank really has been put away, and the checks
  // below still hold.
  EXPECT_FALSE(tank->gameObject().activeSelf());
  for (int i = 0; i < 21; ++i) {
    EXPECT_TRUE(parts[i]->allTasksCompleted()) << i;
    EXPECT_FALSE(ColliderOn(parts[i])) << i;
  }
  // Part 21: off the tank, registered and listed in storage.
  EXPECT_FALSE(parts[21]->gameObject().activeSelf());
  EXPECT_EQ(manager->RegisteredPart(21), parts[21]);
  EXPECT_EQ(StorageEntries(), 1);
  // Part 22: assembled and sanded, every task done, so its collider is off although its tank
  // was already put away.
  EXPECT_FALSE(ColliderOn(parts[22]));
  // The list contains no painting, yet the look is the painted one: for a removable part it
  // follows from the repaired flag.
  EXPECT_EQ(Look(parts[22]), "P22.painted");
}
