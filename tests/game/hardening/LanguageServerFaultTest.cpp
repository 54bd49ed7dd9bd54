// A player chose Arabic over a good table; at the next start the language-table server refuses
// the connection, sends its answer so slowly that the time-out passes, or the network answers
// with a login page instead of the table. The game comes up in
// Arabic from the stored copy, with the failure logged, and the stored copy stays the good one.
// (Error statuses, hangs, truncated, binary and endless bodies are covered by the localization
// manager's own tests.)
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/ui/Text.h"
#include "game/localization/LocalizationFixture.h"
#include "game/localization/LocalizeText.h"
#include "game/persistence/SerializationManager.h"
#include "support/LocalHttpServer.h"

using game::LocalizationManager;
using game::LocalizeText;
using game::SerializationManager;

namespace {

using loctest::kArabicNoCash;
using loctest::kSmallTable;
using testsupport::LocalHttpServer;
using testsupport::RefusingPort;
using testsupport::ScriptedResponse;
using Status = LocalizationManager::LocalizationDataStatus;

struct ServerFault {
  enum class Kind { Refuse, Dribble, Portal };
  const char* name;
  const char* logged;  // part of the error line
  Kind kind;
};

// What a hotel's or a train's network answers, with 200, before its login is done.
const std::string kPortalPage =
    "<!DOCTYPE html>\n<html>\n<head><title>Wi-Fi</title></head>\n<body>\n\t<p>Please log "
    "in</p>\n</body>\n</html>\n";

// One start of the game on the data folder: a localization manager and a localized label.
struct Session {
  LocalizationManager* manager = nullptr;
  engine::Text* label = nullptr;
  int failures = 0;

  Session(engine::Engine& engine, const std::string& url, double timeoutSeconds) {
    engine::Engine::DeferAwakeScope scope(engine);
    manager = engine.CreateGameObject("LocalizationManager")->AddComponent<LocalizationManager>();
    manager->localizationDataUrl = url;
    manager->fetchTimeoutSeconds = timeoutSeconds;
    manager->RegisterFailedCallback([this] { ++failures; });
    engine::GameObject* text = engine.CreateGameObject("Label");
    label = text->AddComponent<engine::Text>();
    label->text = "Not Enough Cash";
    text->AddComponent<LocalizeText>();
  }

  bool Settle(engine::Engine& engine, double realSeconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(realSeconds * 1000));
    while (manager->GetDataStatus() == Status::waiting ||
           manager->GetDataStatus() == Status::fetching || manager->IsUpdatingTexts() ||
           manager->GetSelectedLanguage().empty()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine.Step(1.0 / 60.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

class LanguageServerFaultTest : public loctest::LocalizationTest,
                                public ::testing::WithParamInterface<ServerFault> {};

TEST_P(LanguageServerFaultTest, TheNextStartKeepsTheLastGoodLanguage) {
  {
    LocalHttpServer good({ScriptedResponse::Ok(kSmallTable)});
    Session first(engine_, good.Url("/table"), 5);
    ASSERT_TRUE(first.Settle(engine_));
    first.manager->OnUpdateLocalization(2, false);
    ASSERT_TRUE(first.Settle(engine_));
    ASSERT_EQ(first.label->text, kArabicNoCash);
    engine_.Quit();
    engine_.Destroy(&first.manager->gameObject());
    engine_.Step(1.0 / 60.0);
    ASSERT_FALSE(LocalizationManager::instance);
  }

  const std::string lateTable = kSmallTable + "\nLate Row\tLate\tمتأخر";
  std::unique_ptr<RefusingPort> refusing;
  std::unique_ptr<LocalHttpServer> server;
  std::string url;
  if (GetParam().kind == ServerFault::Kind::Refuse) {
    refusing = std::make_unique<RefusingPort>();
    url = refusing->Url("/table");
  } else {
    server = std::make_unique<LocalHttpServer>(std::vector<ScriptedResponse>{
        GetParam().kind == ServerFault::Kind::Dribble
            ? ScriptedResponse::DribbledBody(lateTable, std::chrono::milliseconds(20))
            : ScriptedResponse::Ok(kPortalPage)});
    url = server->Url("/table");
  }

  engine::Engine restarted(MakeOptions(dir_));
  restarted.log().StartCapture();
  Session second(restarted, url, 0.5);
  ASSERT_TRUE(second.Settle(restarted)) << GetParam().name;
  EXPECT_EQ(second.failures, 1);
  EXPECT_TRUE(restarted.log().ContainsSubstring("Fetching the localization table from " + url));
  EXPECT_TRUE(restarted.log().ContainsSubstring(GetParam().logged)) << GetParam().name;
  EXPECT_TRUE(restarted.log().Contains("Using the stored copy of the last localization table"));
  EXPECT_EQ(second.manager->GetDataStatus(), Status::fetched);
  EXPECT_EQ(second.manager->GetSelectedLanguage(), "Arabic");
  EXPECT_TRUE(second.manager->IsArabicStyleLanguage());
  EXPECT_EQ(second.label->text, kArabicNoCash);
  EXPECT_EQ(second.manager->LocalizeText("Late Row"), "");
  EXPECT_EQ(SerializationManager::Load<std::string>(restarted, "Localization"), kSmallTable);

  // The game goes on in that language.
  restarted.Run(120);
  EXPECT_EQ(second.label->text, kArabicNoCash);
}

INSTANTIATE_TEST_SUITE_P(
    Hardening, LanguageServerFaultTest,
    ::testing::Values(ServerFault{"Refused", " failed: ", ServerFault::Kind::Refuse},
                      ServerFault{"BodyPastTheTimeOut",
                                  "failed: no complete response within 0.5 seconds",
                                  ServerFault::Kind::Dribble},
                      ServerFault{"LoginPageInstead",
                                  "The localization table is not usable: The language table "
                                  "names no language besides its key column",
                                  ServerFault::Kind::Portal}),
    [](const ::testing::TestParamInfo<ServerFault>& info) { return std::string(info.param.name); });

}  // namespace
