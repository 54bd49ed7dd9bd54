/*
 * Follows an order from its delayed arrival to its payment. StartWorkshop schedules the first
 * mail, and after initialSpawnDelay seconds an entry for one tank appears in the mail list. The
 * tank's index is shared by the display, the manager's randomGenerateNumber and the stored
 * "randomNumber", which is why several tests compare all three. Accepting brings the tank in and
 * stores "process" plus its index as 1; delivering needs finished parts, pays, sets that back to 0
 * and starts the wait for the next mail. Stored settings must be written before StartWorkshop,
 * which restores an order from them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/ui/HudFixture.h"

using game::MailEntryTemplate;
using game::Tank;
using game::TankPart;

using hudtest::kRemovable;

// The order mail: when it comes, which tank it names, and its accept and deliver buttons,
// pressed by finger taps on the mail entry the template builds.
class MailTest : public hudtest::Hud {
 protected:
  // Three tanks with one removable part each.
  void ThreeTanks() {
    for (int i = 0; i < 3; ++i) {
      // The last argument is the pay on delivery: 500, 501 and 502, so the amount tells which tank
      // was paid for.
      Tank* tank = MakeTank("Tank" + std::to_string(i), 100 + i, 500 + i);
      parts.push_back(AddPart(tank, "Part" + std::to_string(i), 10 + i, kRemovable));
    }
  }
  // Starts the workshop and waits for the first mail.
  void StartAndWaitForMail() {
    StartWorkshop();
    Seconds(ui->initialSpawnDelay);
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // with its next line.
    ASSERT_NE(Mail(), nullptr);
  }
  // A part counts as done once its task index equals the number of its tasks, one past the last
  // task.
  void FinishTankParts(int tank) {
    for (const auto& part : tanks[tank]->tankParts) {
      part->currentTaskIndex = static_cast<int>(part->partProperties.Tasks.size());
    }
  }

  std::vector<TankPart*> parts;
};

TEST_F(MailTest, DuringTheTutorialTheFirstMailIsTankZeroAfterTheDelayWithoutAMessage) {
  ThreeTanks();
  // A leftover number that the tutorial must ignore: the first order is tank 0, and 0 is also
  // written over the stored 2.
  engine_.settings().SetInt("randomNumber", 2);
  StartWorkshop();
  Seconds(ui->initialSpawnDelay - 0.5);
  EXPECT_EQ(Mail(), nullptr);
  EXPECT_EQ(MailCount(), 0);
  // 0.5 seconds were left, so 0.6 ends 0.1 seconds after the mail is due.
  Seconds(0.6);
  ASSERT_NE(Mail(), nullptr);
  EXPECT_EQ(MailCount(), 1);
  EXPECT_EQ(Mail()->transform().parent(), &mailList->transform());
  EXPECT_EQ(ui->currentMailTank(), 0);
  EXPECT_EQ(manager->randomGenerateNumber, 0);
  EXPECT_EQ(engine_.settings().GetInt("randomNumber", -1), 0);
  EXPECT_EQ(MailTankName(), "Tank0");
  EXPECT_EQ(LabelText(ChildOf(Mail(), MailEntryTemplate::kDetails)), "Restore the Tank0");
  EXPECT_FALSE(PlateShown()) << "no message during the tutorial";
  EXPECT_EQ(instruction->text, "");
}

TEST_F(MailTest, AfterTheTutorialTheOrderIsARandomOtherTankAndItIsAnnounced) {
  ThreeTanks();
  engine_.settings().SetInt("Tutorial", 1);
  // The number that must not be drawn again, so with three tanks only 0 and 2 remain.
  ui->lastNumber = 1;
  StartAndWaitForMail();
  const int tank = ui->currentMailTank();
  EXPECT_NE(tank, 1);
  EXPECT_EQ(manager->randomGenerateNumber, tank);
  EXPECT_EQ(ui->lastNumber, tank);
  EXPECT_EQ(engine_.settings().GetInt("randomNumber", -1), tank);
  EXPECT_EQ(MailTankName(), "Tank" + std::to_string(tank));
  EXPECT_TRUE(PlateShown());
  EXPECT_EQ(instruction->text, "new mail received");
}

TEST_F(MailTest, EachDrawDiffersFromThePreviousAndEveryOtherTankComesUp) {
  ThreeTanks();
  StartWorkshop();
  std::set<int> seen;
  int previous = ui->lastNumber;
  // Sixty draws leave practically no chance that a random pick among three tanks misses one, so
  // the count of three at the end does not depend on luck.
  for (int i = 0; i < 60; ++i) {
    const int drawn = ui->GenerateRandomNumber();
    ASSERT_GE(drawn, 0);
    ASSERT_LT(drawn, 3);
    EXPECT_NE(drawn, previous);
    EXPECT_EQ(manager->randomGenerateNumber, drawn);
    seen.insert(drawn);
    previous = drawn;
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(MailTest, WithOneTankTheDrawReturnsThatTank) {
  MakeTank("Only");
  StartWorkshop();
  // The previous number is the only possible one. The rule against repeats has to give way here,
  // since waiting for a different number would never end.
  ui->lastNumber = 0;
  EXPECT_EQ(ui->GenerateRandomNumber(), 0);
  EXPECT_EQ(ui->GenerateRandomNumber(), 0);
  EXPECT_EQ(manager->randomGenerateNumber, 0);
}

TEST_F(MailTest, AcceptRequestsAnAdBringsTheTankInAndMarksItInProcessOnce) {
  ThreeTanks();
  StartAndWaitForMail();
  ASSERT_FALSE(manager->tankIsSpawned);
  ArmInterstitial();
  const int clicks = Clicks();
  Tap(*AcceptButton());
  EXPECT_TRUE(InterstitialRequested());
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_TRUE(manager->tankIsSpawned);
  EXPECT_EQ(manager->currentActiveTank.get(), tanks[0]);
  EXPECT_TRUE(tanks[0]->gameObject().activeSelf());
  EXPECT_TRUE(tanks[0]->isinProcessing);
  EXPECT_EQ(engine_.settings().GetInt("process0", 0), 1);
  EXPECT_FALSE(AcceptButton()->GetComponent<engine::Button>()->interactable);
  EXPECT_EQ(Mail(), ChildOf(mailList, 0)) << "the entry stays";

  // A second tap, and a click raised by hand, do nothing more.
  ArmInterstitial();
  Tap(*AcceptButton());
  // Raised on the button's event directly, so it does not depend on the tap being turned away by
  // the disabled button. The handler itself has to ignore it, without a click, an ad or a message.
  AcceptButton()->GetComponent<engine::Button>()->onClick.Invoke();
  EXPECT_FALSE(InterstitialRequested());
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_NE(instruction->text, "Tank is Already Spawned, Go to workShop");
}

TEST_F(MailTest, ARestoredOrderShowsItsTanksMailAndAcceptSaysItIsAlreadyThere) {
  ThreeTanks();
  engine_.settings().SetInt("Tutorial", 1);
  // Together these describe an order accepted earlier: "process1" says tank 1 is being worked on,
  // and the number names it as the mail's tank.
  engine_.settings().SetInt("process1", 1);
  engine_.settings().SetInt("randomNumber", 1);
  StartWorkshop();
  ASSERT_TRUE(manager->tankIsSpawned);
  Seconds(ui->initialSpawnDelay);
  ASSERT_NE(Mail(), nullptr);
  EXPECT_EQ(ui->currentMailTank(), 1);
  EXPECT_FALSE(PlateShown()) << "not a new mail";
  // The entry is newly built, so its button can be pressed although the order was accepted before.
  // The press then only reports that the tank is there.
  EXPECT_TRUE(AcceptButton()->GetComponent<engine::Button>()->interactable);

  Tap(*AcceptButton());
  EXPECT_EQ(instruction->text, "Tank is Already Spawned, Go to workShop");
  EXPECT_EQ(manager->currentActiveTank.get(), tanks[1]);
  EXPECT_TRUE(tanks[1]->gameObject().activeSelf());
  EXPECT_EQ(engine_.settings().GetInt("process1", 0), 1);
}

// The order for tank 2 (here restored from an earlier visit) shows the footprints to the tools,
// unless a tool pickup has dismissed them for good.
class FootprintsTest : public MailTest, public testing::WithParamInterface<int> {};

TEST_P(FootprintsTest, AcceptingTankTwoShowsThemUnlessDismissed) {
  const int dismissed = GetParam();
  ThreeTanks();
  engine_.settings().SetInt("Tutorial", 1);
  engine_.settings().SetInt("toolFootStep", dismissed);
  engine_.settings().SetInt("process2", 1);
  engine_.settings().SetInt("randomNumber", 2);
  StartAndWaitForMail();
  ASSERT_EQ(ui->currentMailTank(), 2);
  EXPECT_FALSE(footprints->activeSelf()) << "hidden at start";
  Tap(*AcceptButton());
  // With 0 stored the footprints appear on accepting; with 1 they stay hidden.
  EXPECT_EQ(footprints->activeSelf(), dismissed == 0);
}

INSTANTIATE_TEST_SUITE_P(Mail, FootprintsTest, testing::Values(0, 1));

TEST_F(MailTest, DeliverIsRefusedUntilEveryPartIsDoneThenPaysAndTheNextMailFollows) {
  ThreeTanks();
  StartAndWaitForMail();
  Tap(*AcceptButton());
  data->playerData.playerCash = 1000;

  // Two attempts, to show that a refusal costs nothing and leaves the button working for the
  // delivery that follows.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Tap(*DeliverButton());
    EXPECT_EQ(instruction->text, "Not all tasks are completed.") << attempt;
    EXPECT_EQ(data->playerData.playerCash, 1000);
    EXPECT_NE(Mail(), nullptr);
  }

  FinishTankParts(0);
  ArmInterstitial();
  const int clicks = Clicks();
  Tap(*DeliverButton());
  EXPECT_EQ(Clicks(), clicks + 1);
  // 1000 in cash plus the 500 that tank 0 pays.
  EXPECT_EQ(data->playerData.playerCash, 1500);
  EXPECT_EQ(cash->text, "1500");
  EXPECT_EQ(engine_.settings().GetInt("process0", -1), 0);
  EXPECT_FALSE(manager->tankIsSpawned);
  EXPECT_TRUE(InterstitialRequested());
  EXPECT_EQ(Mail(), nullptr) << "the delivered mail is gone";
  EXPECT_EQ(MailCount(), 0);

  // The next mail: initialSpawnDelay seconds of game time later, held while paused.
  Seconds(ui->initialSpawnDelay - 5);
  // Five seconds of the delay are left. The ten under pause do not count, 4.8 more leave 0.2, and
  // the last 0.4 carry it past the end.
  ui->OnPressPause();
  Seconds(10);
  EXPECT_EQ(Mail(), nullptr);
  ui->OnPressResume();
  Seconds(4.8);
  EXPECT_EQ(Mail(), nullptr);
  Seconds(0.4);
  ASSERT_NE(Mail(), nullptr);
  EXPECT_EQ(MailCount(), 1);
}

TEST_F(MailTest, DeliverWithNoTankEverBroughtInIsRefused) {
  MakeTank("T34");
  MakeManager();
  Frames(1);
  // Called directly, since no mail entry has been built whose button could be tapped.
  ui->OnDeliverButtonClicked();
  EXPECT_EQ(instruction->text, "Not all tasks are completed.");
  EXPECT_TRUE(Logged("No active tank found."));
}

TEST_F(MailTest, AMailWithoutTanksOrWithoutATemplateIsAnErrorNotACrash) {
  MakeTank("NoMail")->mailPrefab = nullptr;
  StartWorkshop();
  ui->InstantiateMailUIPrefab();
  EXPECT_TRUE(
      LoggedAt(engine::LogLevel::Error, "InstantiateMailUIPrefab: tank NoMail has no mail"));
  EXPECT_EQ(Mail(), nullptr);
  manager->TotalTanks.clear();
  // During the tutorial the order is fixed to tank 0 without a draw, so it has to be finished for
  // the draw to meet the empty list.
  engine_.settings().SetInt("Tutorial", 1);
  ui->InstantiateMailUIPrefab();
  EXPECT_TRUE(LoggedAt(engine::LogLevel::Error, "GenerateRandomNumber: no tanks to order"));
  EXPECT_EQ(Mail(), nullptr);
}
