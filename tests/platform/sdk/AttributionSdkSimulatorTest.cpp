/*
 * Tests the attribution simulator, whose sessions and events end up as JSON lines in an outbox
 * file. Each test gets its own folder and a captured log, builds a simulator with Make, sends
 * through the shared instance and calls Advance to have the sends processed. The results are then
 * read back from the file, the delivered lines, the call record or the log.
 */
#include "platform/sdk/AttributionSdkSimulator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "SdkTestScripts.h"
#include "engine/core/Log.h"

namespace platform::sdk {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

class AttributionSim : public ::testing::Test {
 protected:
  // The test name keeps the folders of different tests apart, and clearing first removes what an
  // interrupted run left behind. The folder is not created here, so the simulator has to do that
  // before its first write.
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tw_attribution_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    log.SetEcho(nullptr);
    log.StartCapture();
  }
  void TearDown() override { fs::remove_all(dir); }

  // Every simulator made in one test writes to the same outbox file. It also keeps a pointer to
  // the fixture's log, so it must not outlive the fixture.
  std::unique_ptr<AttributionSdkSimulator> Make(const char* script) {
    AttributionSdkSimulatorOptions options;
    options.delivery = SdkDelivery::Manual;
    options.script = sdk_test::Attribution(script);
    options.outboxFile = dir / "outbox.jsonl";
    options.log = &log;
    return std::make_unique<AttributionSdkSimulator>(std::move(options));
  }

  // A missing file gives an empty list, because the stream fails to open and the loop never
  // starts. A line that is not valid JSON makes parse throw and fails the test.
  std::vector<nlohmann::json> Outbox() const {
    std::vector<nlohmann::json> lines;
    std::ifstream in(dir / "outbox.jsonl");
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  fs::path dir;
  engine::Log log;
};

TEST_F(AttributionSim, SharedInstanceKeepsTheKeyOfTheFirstRequest) {
  auto sim = Make("{}");
  auto first = sim->GetInstance("android-key");
  auto second = sim->GetInstance("other-key");
  EXPECT_EQ(first, second);
  EXPECT_EQ(sim->InstancesCreated(), 1);
  EXPECT_EQ(sim->InstanceApiKey(), "android-key");
}

TEST_F(AttributionSim, SessionsAndEventsReachTheOutboxOneLineEachInOrder) {
  auto sim = Make(R"({"latencyMs": 30})");
  auto tenjin = sim->GetInstance("android-key");
  tenjin->SetAppStoreType(AppStoreType::GooglePlay);
  tenjin->Connect();
  tenjin->SendEvent("");
  // Quotes and a line break in the name must be escaped in the file, or one event would spread
  // over two lines and Outbox could not parse it.
  tenjin->SendEvent("level \"1\"\n done");
  EXPECT_TRUE(Outbox().empty());  // nothing is sent inside the call
  sim->Advance(30);
  const auto lines = Outbox();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["type"], "session");
  EXPECT_EQ(lines[0]["appStore"], "GooglePlay");
  EXPECT_EQ(lines[1]["type"], "event");
  EXPECT_EQ(lines[1]["name"], "");
  EXPECT_EQ(lines[2]["name"], "level \"1\"\n done");
  // The number counts sessions and events together: the session is 1 and the two events are 2 and
  // 3.
  EXPECT_EQ(lines[2]["seq"], 3);
  EXPECT_EQ(sim->DeliveredLines().size(), 3u);
}

TEST_F(AttributionSim, TheApiKeyIsWrittenNowhere) {
  auto sim = Make("{}");
  auto tenjin = sim->GetInstance("very-secret-key");
  tenjin->Connect();
  tenjin->SendEvent("e");
  sim->Advance(0);
  for (const auto& line : sim->DeliveredLines())
    EXPECT_EQ(line.find("very-secret-key"), std::string::npos);
  for (const auto& line : sim->calls().Timeline())
    EXPECT_EQ(line.find("very-secret-key"), std::string::npos);
  EXPECT_FALSE(log.ContainsSubstring("very-secret-key"));
}

TEST_F(AttributionSim, NetworkErrorsAreKeptAndSentBeforeTheNextSendThatGetsThrough) {
  // Sends 1 and 2 meet a network error and are kept, while send 3 is rejected and dropped, so two
  // are waiting. The list is then used up and "send" applies: send 4 gets through and the file
  // reads 1, 2, 4, with the waiting ones first.
  auto sim = Make(R"({"sends": ["networkError", "networkError", "rejected"], "send": "ok"})");
  auto tenjin = sim->GetInstance("key");
  tenjin->Connect();
  tenjin->SendEvent("a");
  tenjin->SendEvent("dropped");
  sim->Advance(0);
  EXPECT_TRUE(Outbox().empty());
  EXPECT_EQ(sim->WaitingCount(), 2);
  EXPECT_TRUE(log.ContainsSubstring("network error"));
  tenjin->Connect();
  sim->Advance(0);
  const auto lines = Outbox();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["seq"], 1);
  EXPECT_EQ(lines[1]["name"], "a");
  EXPECT_EQ(lines[2]["seq"], 4);
  EXPECT_EQ(sim->WaitingCount(), 0);
}

TEST_F(AttributionSim, WithoutAKeyEverySendIsRejected) {
  auto sim = Make("{}");
  auto tenjin = sim->GetInstance("");
  tenjin->Connect();
  sim->Advance(0);
  EXPECT_TRUE(sim->DeliveredLines().empty());
  EXPECT_TRUE(log.ContainsSubstring("no API key"));
}

TEST_F(AttributionSim, OutboxGrowsAcrossRuns) {
  // Each round destroys its simulator and the next one opens the same file, which must be appended
  // to and not overwritten.
  for (int run = 0; run < 2; ++run) {
    auto sim = Make("{}");
    sim->GetInstance("key")->Connect();
    sim->Advance(0);
  }
  EXPECT_EQ(Outbox().size(), 2u);
}

TEST_F(AttributionSim, RecordsTheCallsInOrder) {
  auto sim = Make("{}");
  auto tenjin = sim->GetInstance("key");
  tenjin->SetAppStoreType(AppStoreType::GooglePlay);
  tenjin->Connect();
  tenjin->SendEvent("x");
  EXPECT_THAT(sim->calls().Calls(),
              ElementsAre("GetInstance(<redacted 3 chars>)", "SetAppStoreType(GooglePlay)",
                          "Connect()", "SendEvent(x)"));
}

}  // namespace
}  // namespace platform::sdk
