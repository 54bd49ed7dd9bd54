/*
 * Runs a real manager inside a stepped engine, with a scripted local HTTP server or a table file
 * as its source, and checks what it stores, logs, looks up and tells its listeners. A fetch
 * settles as fetched or failed: a good table is stored and applied, while a bad answer first tells
 * the failure listener and then falls back on the stored copy. Selecting a language takes effect
 * at once for lookups, but registered texts follow in a refresh spread over frames. Further
 * selections are refused until that refresh ends, so most tests let the engine settle between two
 * selections. Settings and the stored table live outside the manager, so values put there before
 * it is created act like those of an earlier run.
 */
#include "game/localization/LocalizationManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/localization/LocalizationFixture.h"
#include "game/localization/LocalizeText.h"
#include "game/persistence/SerializationManager.h"
#include "game/shell/GameManager.h"
#include "support/LocalHttpServer.h"

using game::BundledLanguageTableUrl;
using game::GameManager;
using game::LocalizationManager;
using game::LocalizeText;
using game::SerializationManager;

namespace {

using loctest::kArabicNewMail;
using loctest::kArabicNoCash;
using loctest::kSmallTable;
using testing::ElementsAre;
using testing::HasSubstr;
using testsupport::LocalHttpServer;
using testsupport::RefusingPort;
using testsupport::ScriptedResponse;
using Status = LocalizationManager::LocalizationDataStatus;

class LocalizationManagerTest : public loctest::LocalizationTest {
 protected:
  // Returns an optional, so comparing the result with a table also proves that a copy exists: an
  // absent copy equals no string.
  std::optional<std::string> StoredTable() {
    return SerializationManager::Load<std::string>(engine_, "Localization");
  }
};

// The single scripted answer is a good table, so this is the whole path from request to stored
// copy without any fallback.
TEST_F(LocalizationManagerTest, FetchesTheTableOverHttpAndAppliesIt) {
  LocalHttpServer server({ScriptedResponse::Ok(kSmallTable)});
  LocalizationManager* manager = MakeManager(server.Url("/languages.tsv"));
  int uiUpdates = 0;
  int failures = 0;
  // Both listeners go in before the engine is first stepped, so neither outcome can pass
  // uncounted.
  manager->RegisterUIUpdateCallback([&] { ++uiUpdates; });
  manager->RegisterFailedCallback([&] { ++failures; });
  EXPECT_EQ(manager->GetLanguagesList(), nullptr);
  EXPECT_EQ(manager->LocalizeText("new mail received"), "");

  ASSERT_TRUE(RunUntilSettled(manager));
  EXPECT_EQ(manager->GetDataStatus(), Status::fetched);
  EXPECT_THAT(server.requests(), ElementsAre("GET /languages.tsv HTTP/1.1"));
  ASSERT_NE(manager->GetLanguagesList(), nullptr);
  EXPECT_THAT(*manager->GetLanguagesList(), ElementsAre("Key", "English", "Arabic"));
  // The header writes this column as "Arabic -1". The suffix marks a right-to-left language and is
  // cut off, so both lists hold the bare name.
  EXPECT_THAT(manager->arabicStyleLanguages, ElementsAre("Arabic"));
  // Column 0 is selected by default, so the lookup returns the key as the table spells it. The
  // English cell would read "New mail received".
  EXPECT_EQ(manager->LocalizeText("new mail received"), "New Mail Received");
  EXPECT_EQ(uiUpdates, 1);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(StoredTable(), kSmallTable);
  // The column count includes the key column: Key, English and Arabic make 3.
  EXPECT_TRUE(engine_.log().Contains("Localization table loaded: 3 columns, 2 keys"));

  // Once loaded, further calls neither fetch again nor tell the listener again.
  manager->InitializeLocalization();
  // A few more frames give a second request time to show up, if the call had started one.
  engine_.Run(5);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(uiUpdates, 1);
}

TEST_F(LocalizationManagerTest, FetchesTheBundledTableThroughAFileAddressByDefault) {
  // The assets root has to be known before the manager is created, because its address is compared
  // with the bundled one before any frame runs.
  engine_.SetAssetsRoot(TW_ASSETS_DIR);
  LocalizationManager* manager = MakeManager("");
  EXPECT_EQ(manager->localizationDataUrl, BundledLanguageTableUrl(engine_));
  EXPECT_THAT(manager->localizationDataUrl, testing::StartsWith("file:///"));
  ASSERT_TRUE(RunUntilSettled(manager));
  EXPECT_EQ(manager->GetDataStatus(), Status::fetched);
  // The key and its English text differ only in letter case, so the lower-case "cash" in the
  // result shows that column 1 is being read.
  manager->OnUpdateLocalization(1, false);
  EXPECT_EQ(manager->LocalizeText("Not Enough Cash"), "Not enough cash");
}

TEST_F(LocalizationManagerTest, AddressSettingReplacesTheComponentsAddress) {
  LocalHttpServer server({ScriptedResponse::Ok(kSmallTable)});
  // The setting is in place before the manager exists. Had the component's own address been used
  // instead, the server would have seen no request at all.
  engine_.settings().SetString("localizationDataUrl", server.Url("/from-settings"));
  LocalizationManager* manager = MakeManager("http://127.0.0.1:9/never");
  ASSERT_TRUE(RunUntilSettled(manager));
  EXPECT_EQ(manager->GetDataStatus(), Status::fetched);
  EXPECT_THAT(server.requests(), ElementsAre("GET /from-settings HTTP/1.1"));
}

// A fetch that goes wrong in one of many ways, after an earlier run stored a good table and the
// player chose Arabic.
struct FailedFetch {
  const char* name;
  ScriptedResponse response;
  // Only a part of the line is compared, because the full text holds the server's address and, for
  // broken connections, a reason that is not spelled out here.
  const char* logged;  // part of the error line
  // Long enough not to matter for answers that come promptly. The hanging case shortens it to 0.5,
  // so that the test itself does not wait ten seconds.
  double timeoutSeconds = 10;
};

class FetchFailureTest : public LocalizationManagerTest,
                         public testing::WithParamInterface<FailedFetch> {};

TEST_P(FetchFailureTest, KeepsTheLastGoodTableAndLanguageAndReportsTheFailure) {
  // The stored table and the language go in before the manager is made, so it finds them as it
  // would after a restart.
  ASSERT_TRUE(SerializationManager::Save(engine_, kSmallTable, "Localization"));
  engine_.settings().SetInt("Language", 2);
  LocalHttpServer server({GetParam().response});
  LocalizationManager* manager = MakeManager(server.Url("/table"), GetParam().timeoutSeconds);
  int failures = 0;
  // Starts as a value other than fetched, so the later inequality says something only together
  // with the check that the listener ran exactly once.
  Status statusWhenTold = Status::waiting;
  manager->RegisterFailedCallback([&] {
    ++failures;
    statusWhenTold = manager->GetDataStatus();
  });

  ASSERT_TRUE(RunUntilSettled(manager, 20));
  EXPECT_EQ(failures, 1);
  // The listener runs before the stored copy is applied. It therefore still sees an unfinished
  // state, although the manager ends up as fetched a moment later.
  EXPECT_NE(statusWhenTold, Status::fetched);
  EXPECT_TRUE(engine_.log().ContainsSubstring(GetParam().logged)) << GetParam().name;
  EXPECT_TRUE(engine_.log().Contains("Using the stored copy of the last localization table"));

  // A table from the stored copy counts as fetched, so callers can't tell from the status alone
  // that the network failed. The failure listener and the log carry that.
  EXPECT_EQ(manager->GetDataStatus(), Status::fetched);
  EXPECT_EQ(manager->curSelectedLanguage, 2);
  EXPECT_EQ(manager->GetSelectedLanguage(), "Arabic");
  EXPECT_TRUE(manager->IsArabicStyleLanguage());
  EXPECT_EQ(manager->LocalizeText("Not Enough Cash"), kArabicNoCash);
  EXPECT_EQ(StoredTable(), kSmallTable);  // the bad answer never replaces the good copy
}

// Builds a body with the PNG signature, a zero byte and control bytes. It also holds tabs and line
// feeds, so it could be cut into rows and cells and has to be refused for not being text.
std::string BinaryBody() {
  std::string body = "\x89PNG\r\n\x1a\n";
  // The zero byte is pushed on its own: a string built from a literal pointer ends at the first
  // zero, so one inside the literal would cut the body short.
  body.push_back('\0');
  body += "\x01\x02\t\xff\n\x03";
  return body;
}

// The cases cover connection errors, HTTP error statuses, limits of time and size, and complete
// answers whose content is unusable. The size limit is 4 * 1024 * 1024 = 4194304 bytes, which
// stops a body that never ends. The names become part of the test names, so each must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Localization, FetchFailureTest,
    testing::Values(
        FailedFetch{"ClosedWithoutAnswer", ScriptedResponse::CloseConnection(),
                    "Fetching the localization table from"},
        FailedFetch{"ServerError", ScriptedResponse::Status(500), "failed: HTTP status 500"},
        FailedFetch{"NotFound", ScriptedResponse::Status(404), "failed: HTTP status 404"},
        FailedFetch{"TimeOut", ScriptedResponse::HangForever(),
                    "failed: no complete response within 0.5 seconds", 0.5},
        FailedFetch{"Truncated", ScriptedResponse::TruncatedBody(kSmallTable.substr(0, 20), 500),
                    "Fetching the localization table from"},
        FailedFetch{"Endless", ScriptedResponse::EndlessChunkedBody(),
                    "failed: the response is larger than 4194304 bytes"},
        FailedFetch{"Binary", ScriptedResponse::Ok(BinaryBody()),
                    "The localization table is not usable: The language table is not text"},
        FailedFetch{"HeaderOnly", ScriptedResponse::Ok("Key\tEnglish\tArabic -1\n"),
                    "The localization table is not usable: The language table has a header but "
                    "no rows"},
        FailedFetch{"Empty", ScriptedResponse::Ok(""), "The localization table is not usable"}),
    [](const testing::TestParamInfo<FailedFetch>& info) { return info.param.name; });

TEST_F(LocalizationManagerTest, OfflineTheStoredCopyServes) {
  ASSERT_TRUE(SerializationManager::Save(engine_, kSmallTable, "Localization"));
  // Stands for being offline: the connection itself is refused, so no HTTP status is ever
  // received.
  RefusingPort port;
  LocalizationManager* manager = MakeManager(port.Url("/table"));
  int failures = 0;
  int uiUpdates = 0;
  manager->RegisterFailedCallback([&] { ++failures; });
  manager->RegisterUIUpdateCallback([&] { ++uiUpdates; });
  ASSERT_TRUE(RunUntilSettled(manager));
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(uiUpdates, 1);  // the drop-down of languages is filled from the copy
  // The line is compared up to "failed: " only, which leaves the wording of the connection error
  // open.
  EXPECT_TRUE(engine_.log().ContainsSubstring("Fetching the localization table from " +
                                              port.Url("/table") + " failed: "));
  EXPECT_EQ(manager->GetDataStatus(), Status::fetched);
  ASSERT_NE(manager->GetLanguagesList(), nullptr);
  // The copy is a full replacement for a fetched table: its columns can be selected and its rows
  // looked up.
  manager->OnUpdateLocalization(1, false);
  EXPECT_EQ(manager->LocalizeText("new mail received"), "New mail received");
}

TEST_F(LocalizationManagerTest, WithoutAStoredCopyAFailureLeavesLookupsEmptyUntilARetry) {
  // The answers are given in order, so the first fetch fails with 503 and the retry receives the
  // table.
  LocalHttpServer server({ScriptedResponse::Status(503), ScriptedResponse::Ok(kSmallTable)});
  LocalizationManager* manager = MakeManager(server.Url("/table"));
  int failures = 0;
  int uiUpdates = 0;
  manager->RegisterFailedCallback([&] { ++failures; });
  manager->RegisterUIUpdateCallback([&] { ++uiUpdates; });
  ASSERT_TRUE(RunUntilSettled(manager));
  EXPECT_EQ(manager->GetDataStatus(), Status::failed);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(manager->GetLanguagesList(), nullptr);
  EXPECT_EQ(manager->LocalizeText("new mail received"), "");
  // A failed fetch must not leave a file behind, or the next run would take it for a good copy.
  EXPECT_FALSE(SerializationManager::IsFileSaved(engine_, "Localization"));
  EXPECT_TRUE(engine_.log().Contains(
      "No stored copy of the localization table to fall back on; texts stay as written"));

  // While failed, a language change ends at once without refreshing anything.
  int refreshed = 0;
  manager->RegisterCallback([&] { ++refreshed; });
  // The second argument asks for a refresh even when the language stays the same, yet without a
  // table there is nothing to refresh the texts from.
  manager->OnUpdateLocalization(1, true);
  engine_.Run(3);
  EXPECT_EQ(refreshed, 0);
  EXPECT_FALSE(manager->IsUpdatingTexts());

  // From the failed state this call starts a new fetch. After a successful one the same call does
  // nothing.
  manager->InitializeLocalization();
  ASSERT_TRUE(RunUntilSettled(manager));
  EXPECT_EQ(manager->GetDataStatus(), Status::fetched);
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(uiUpdates, 1);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(refreshed, 1);  // the table's arrival refreshes the registered texts
}

TEST_F(LocalizationManagerTest, AFailureListenerThatRetriesGetsTheNewFetch) {
  LocalHttpServer server({ScriptedResponse::Status(500), ScriptedResponse::Ok(kSmallTable)});
  // The stored table has its own language and its own key, so any use of it would show up in the
  // checks below.
  ASSERT_TRUE(
      SerializationManager::Save(engine_, std::string("Key\tOld\nold\tOld"), "Localization"));
  LocalizationManager* manager = MakeManager(server.Url("/table"));
  // The retry begins inside the failure callback, before the manager has turned to the stored
  // copy. The new fetch must win: if the fallback still went on afterwards, it would put the old
  // table in place under a running request.
  manager->RegisterFailedCallback([&] { manager->InitializeLocalization(); });
  ASSERT_TRUE(RunUntilSettled(manager));
  EXPECT_EQ(manager->GetDataStatus(), Status::fetched);
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_THAT(manager->languages, ElementsAre("Key", "English", "Arabic"));
  // Later tables add rows without removing earlier ones, so an applied copy would still answer for
  // "old". The empty result shows that it was never read in.
  EXPECT_EQ(manager->LocalizeText("old"), "");
}

TEST_F(LocalizationManagerTest, ACorruptStoredCopyIsReportedAndIgnored) {
  // A single line without a line feed is taken as the header, which leaves no rows and makes the
  // copy unusable.
  ASSERT_TRUE(SerializationManager::Save(engine_, std::string("Key only"), "Localization"));
  LocalHttpServer server({ScriptedResponse::Status(500)});
  LocalizationManager* manager = MakeManager(server.Url("/table"));
  ASSERT_TRUE(RunUntilSettled(manager));
  EXPECT_EQ(manager->GetDataStatus(), Status::failed);
  EXPECT_TRUE(engine_.log().ContainsSubstring(
      "The stored copy of the localization table is not usable: The language table has a header "
      "but no rows"));
  // The unusable copy is left as it is and is neither deleted nor overwritten.
  EXPECT_EQ(StoredTable(), "Key only");
}

TEST_F(LocalizationManagerTest, TheLanguageChoiceSurvivesARestart) {
  const std::string url = TableFile(kSmallTable);
  LocalizationManager* first = MakeManager(url);
  ASSERT_TRUE(RunUntilSettled(first));
  first->OnUpdateLocalization(2, false);
  ASSERT_TRUE(RunUntilSettled(first));
  EXPECT_EQ(engine_.settings().GetInt("Language", -1), 2);
  engine_.Quit();  // flushes the stored settings
  // The instance pointer is static and so shared by both engines. The first manager has to be gone
  // before the second is created, or the second would give way to it. Destruction takes effect in
  // the following step.
  engine_.Destroy(&first->gameObject());
  engine_.Step(1.0 / 60.0);
  ASSERT_FALSE(LocalizationManager::instance);

  // Opened on the same directory, so the settings flushed by the first engine are read back.
  engine::Engine restarted(MakeOptions(dir_));
  LocalizationManager* manager = nullptr;
  {
    // Holds back Awake until the scope closes, so the component wakes with its address already
    // set.
    engine::Engine::DeferAwakeScope scope(restarted);
    manager =
        restarted.CreateGameObject("LocalizationManager")->AddComponent<LocalizationManager>();
    manager->localizationDataUrl = url;
  }
  EXPECT_EQ(LocalizationManager::instance.get(), manager);
  // The column number is restored while the manager wakes. Its name needs the table's header and
  // stays empty until the table is read.
  EXPECT_EQ(manager->curSelectedLanguage, 2);
  // The second engine is stepped by hand, for at most 600 frames of 1/60 second, which is ten
  // seconds of game time. A name that is no longer empty means the table has arrived.
  for (int frame = 0; frame < 600 && manager->GetSelectedLanguage().empty(); ++frame) {
    restarted.Step(1.0 / 60.0);
  }
  EXPECT_EQ(manager->GetSelectedLanguage(), "Arabic");
  EXPECT_EQ(manager->LocalizeText("new mail received"), kArabicNewMail);
}

TEST_F(LocalizationManagerTest, AStoredLanguageTheTableLacksFallsBackToTheComponentsLanguage) {
  // The small table has columns 0 to 2, so column 9 can't be used. That becomes known only once
  // the table is read.
  engine_.settings().SetInt("Language", 9);
  // The deferral scope closes when the lambda returns, so the component wakes with both its
  // address and its own language set. The latter is what the fallback needs.
  LocalizationManager* manager = [&] {
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* m = engine_.CreateGameObject("LocalizationManager")->AddComponent<LocalizationManager>();
    m->localizationDataUrl = TableFile(kSmallTable);
    m->curSelectedLanguage = 1;
    return m;
  }();
  ASSERT_TRUE(RunUntilSettled(manager));
  EXPECT_EQ(manager->curSelectedLanguage, 1);
  EXPECT_EQ(manager->GetSelectedLanguage(), "English");
  EXPECT_TRUE(
      engine_.log().Contains("Language column 9 is not in the localization table; using column 1"));
}

TEST_F(LocalizationManagerTest, ASecondManagerDestroysItselfWithoutFetching) {
  LocalHttpServer server({ScriptedResponse::Ok(kSmallTable)});
  LocalizationManager* first = MakeManager(server.Url("/table"));
  LocalizationManager* second = MakeManager(server.Url("/other"));
  // The second manager is about to be destroyed, which would leave the raw pointer dangling. The
  // reference turns empty instead and can be tested.
  engine::Ref<LocalizationManager> secondRef(second);
  ASSERT_TRUE(RunUntilSettled(first));
  engine_.Run(2);
  EXPECT_EQ(LocalizationManager::instance.get(), first);
  EXPECT_FALSE(secondRef);
  // One request for the first address and none for "/other": the duplicate gives up before it
  // starts a fetch.
  EXPECT_THAT(server.requests(), ElementsAre("GET /table HTTP/1.1"));
  EXPECT_TRUE(first->gameObject().keepAlive());
}

// Selections and lookups on the table of the examples: Key, English, Arabic -1.
class LanguageSelectionTest : public loctest::LocalizationTest {};

TEST_F(LanguageSelectionTest, ColumnsSelectLanguagesAndLookupsIgnoreLetterCase) {
  LocalizationManager* manager = LoadedManager();
  EXPECT_THAT(manager->languages, ElementsAre("Key", "English", "Arabic"));

  manager->OnUpdateLocalization(2, false);
  EXPECT_TRUE(manager->IsArabicStyleLanguage());
  // Looked up without stepping the engine: the selection holds for lookups at once, and only the
  // registered texts have to wait for the refresh.
  EXPECT_EQ(manager->LocalizeText("NEW MAIL RECEIVED"), kArabicNewMail);
  EXPECT_EQ(manager->LocalizeText("not enough cash"), kArabicNoCash);
  // The refresh has to end before the next selection, which would otherwise be refused.
  ASSERT_TRUE(RunUntilSettled(manager));

  manager->OnUpdateLocalization(1, false);
  EXPECT_FALSE(manager->IsArabicStyleLanguage());
  EXPECT_EQ(manager->LocalizeText("New Mail Received"), "New mail received");
  ASSERT_TRUE(RunUntilSettled(manager));

  manager->OnUpdateLocalization(0, false);  // the key column: keys as the table writes them
  EXPECT_EQ(manager->LocalizeText("new mail received"), "New Mail Received");
  EXPECT_EQ(manager->LocalizeText("NOT ENOUGH CASH"), "Not Enough Cash");
  EXPECT_EQ(manager->LocalizeText("Not in the table"), "");
  EXPECT_EQ(manager->LocalizeText(""), "");
}

TEST_F(LanguageSelectionTest, RightToLeftNeedsAnExactNameAndASelection) {
  // Two names differ only in the case of the first letter, and just "Arabic" carries the suffix.
  // Languages are compared exactly, unlike keys.
  LocalizationManager* manager = LoadedManager("Key\tEnglish\tArabic -1\tarabic\nk\ta\tb\tc");
  EXPECT_THAT(manager->arabicStyleLanguages, ElementsAre("Arabic"));
  manager->OnUpdateLocalization(3, false);
  EXPECT_EQ(manager->GetSelectedLanguage(), "arabic");
  EXPECT_FALSE(manager->IsArabicStyleLanguage());
}

TEST_F(LanguageSelectionTest, AColumnTheTableLacksKeepsTheLanguageButStillRefreshes) {
  LocalizationManager* manager = LoadedManager();
  manager->OnUpdateLocalization(1, false);
  ASSERT_TRUE(RunUntilSettled(manager));
  int refreshed = 0;
  manager->RegisterCallback([&] { ++refreshed; });

  // The table has columns 0 to 2, so this tries a number far outside, the first one past the end
  // and one below zero.
  for (int column : {7, 3, -1}) {
    manager->OnUpdateLocalization(column, false);
    EXPECT_EQ(manager->curSelectedLanguage, 1) << column;
    EXPECT_EQ(manager->GetSelectedLanguage(), "English") << column;
    EXPECT_TRUE(engine_.log().Contains("Language column " + std::to_string(column) +
                                       " is not in the localization table; keeping column 1"));
    // Even a refused column starts a refresh, and the next turn of the loop has to find the
    // manager idle. Three columns therefore give three refreshes.
    ASSERT_TRUE(RunUntilSettled(manager));
  }
  EXPECT_EQ(refreshed, 3);
}

TEST_F(LanguageSelectionTest, TheSameLanguageRefreshesOnlyForASceneUpdate) {
  LocalizationManager* manager = LoadedManager();
  manager->OnUpdateLocalization(2, false);
  ASSERT_TRUE(RunUntilSettled(manager));
  int refreshed = 0;
  manager->RegisterCallback([&] { ++refreshed; });

  manager->OnUpdateLocalization(2, false);
  // Choosing the current language again without the scene flag does not even start a refresh, so
  // the manager never becomes busy.
  EXPECT_FALSE(manager->IsUpdatingTexts());
  engine_.Run(3);
  EXPECT_EQ(refreshed, 0);

  manager->OnUpdateLocalization(2, true);
  ASSERT_TRUE(RunUntilSettled(manager));
  EXPECT_EQ(refreshed, 1);
}

TEST_F(LanguageSelectionTest, ASelectionDuringARefreshIsRefused) {
  LocalizationManager* manager = LoadedManager();
  // A frame refreshes 20 texts, so 30 callbacks keep the refresh running beyond its first batch.
  for (int i = 0; i < 30; ++i) manager->RegisterCallback([] {});
  manager->OnUpdateLocalization(2, false);
  EXPECT_TRUE(manager->IsUpdatingTexts());
  manager->OnUpdateLocalization(1, false);
  EXPECT_EQ(manager->curSelectedLanguage, 2);
  ASSERT_TRUE(RunUntilSettled(manager));
  manager->OnUpdateLocalization(1, false);
  EXPECT_EQ(manager->curSelectedLanguage, 1);
  // The setting follows the last accepted selection, so the refused one leaves no trace there.
  EXPECT_EQ(engine_.settings().GetInt("Language", -1), 1);
}

TEST_F(LanguageSelectionTest, ARefreshAskedForDuringTheFetchWaitsForTheTable) {
  // The delay keeps the fetch open after the first step, which leaves time to ask for a refresh
  // before any table exists.
  LocalHttpServer server({ScriptedResponse::Delayed(std::chrono::milliseconds(200), kSmallTable)});
  LocalizationManager* manager = MakeManager(server.Url("/table"));
  std::vector<std::string> seen;
  manager->RegisterCallback([&] { seen.push_back(manager->LocalizeText("new mail received")); });
  engine_.Step(1.0 / 60.0);
  ASSERT_EQ(manager->GetDataStatus(), Status::fetching);

  manager->OnUpdateLocalization(0, true);
  // The manager is busy from the moment of the request, although no callback runs until the table
  // is there.
  EXPECT_TRUE(manager->IsUpdatingTexts());
  engine_.Run(3);
  EXPECT_TRUE(seen.empty());
  ASSERT_TRUE(RunUntilSettled(manager));
  // Refreshed once, with the table in place: the table's arrival starts no second refresh.
  EXPECT_THAT(seen, ElementsAre("New Mail Received"));
}

TEST_F(LanguageSelectionTest, AColumnChosenBeforeAnyTableIsRefused) {
  LocalHttpServer server({ScriptedResponse::Delayed(std::chrono::milliseconds(200), kSmallTable)});
  LocalizationManager* manager = MakeManager(server.Url("/table"));
  engine_.Step(1.0 / 60.0);
  // Column 2 exists in the table on its way, but columns are checked against the table at hand.
  // The choice is refused and not remembered for later.
  manager->OnUpdateLocalization(2, false);
  EXPECT_EQ(manager->curSelectedLanguage, 0);
  // Column 0 is selected but has no name before a header is read. Once the table arrives, the same
  // column reads as "Key".
  EXPECT_EQ(manager->GetSelectedLanguage(), "");
  EXPECT_FALSE(manager->IsArabicStyleLanguage());
  EXPECT_TRUE(engine_.log().Contains(
      "Language column 2 is not in the localization table; keeping column 0"));
  ASSERT_TRUE(RunUntilSettled(manager));
  EXPECT_EQ(manager->GetSelectedLanguage(), "Key");
}

TEST_F(LanguageSelectionTest, CarriageReturnsStayAtTheEndOfTheLastColumn) {
  // Rows are split at line feeds only, so with CRLF endings the carriage return belongs to the
  // last cell. The header's last name becomes "Arabic\r" once " -1" is cut out, and it still
  // matches because the right-to-left list holds the same string.
  LocalizationManager* manager =
      LoadedManager("Key\tEnglish\tArabic -1\r\nNot Enough Cash\tNot enough cash\tA\r\n");
  manager->OnUpdateLocalization(2, false);
  EXPECT_EQ(manager->LocalizeText("not enough cash"), "A\r");
  EXPECT_EQ(manager->GetSelectedLanguage(), "Arabic\r");
  EXPECT_TRUE(manager->IsArabicStyleLanguage());
  manager->OnUpdateLocalization(1, false);
  ASSERT_TRUE(RunUntilSettled(manager));
  manager->OnUpdateLocalization(1, true);
  // Cells before the last one are not touched by the line ending.
  EXPECT_EQ(manager->LocalizeText("not enough cash"), "Not enough cash");
}

TEST_F(LanguageSelectionTest, ShortRowsAndDuplicateKeys) {
  // All three keys are equal once lowered, so the first row wins and "Second" and "Third" are
  // never shown. That first row has two cells for three columns.
  LocalizationManager* manager = LoadedManager(
      "Key\tEnglish\tArabic -1\n"
      "Tank Delivered\tTank delivered\n"
      "TANK DELIVERED\tSecond\tSecond\n"
      "tank delivered\tThird\tThird");
  manager->OnUpdateLocalization(1, false);
  EXPECT_EQ(manager->LocalizeText("tank delivered"), "Tank delivered");
  ASSERT_TRUE(RunUntilSettled(manager));
  manager->OnUpdateLocalization(2, false);
  // The short row has no Arabic cell: it reads as its English text.
  EXPECT_EQ(manager->LocalizeText("tank delivered"), "Tank delivered");
  EXPECT_TRUE(engine_.log().ContainsSubstring("repeat an earlier key"));
  EXPECT_TRUE(engine_.log().ContainsSubstring("fewer cells than the header"));
}

TEST_F(LanguageSelectionTest, AnUntranslatedCellReadsAsTheEnglishColumn) {
  // English is not the first language here: the fallback finds it by name.
  LocalizationManager* manager = LoadedManager(
      "Key\tFrançais\tEnglish\tDeutsch\n"
      "Play\tJouer\tPlay now\t\n"
      "Close\t\tClose it\tSchließen\n"
      "Home\t\t\t\n");
  // In column 3 the cell for "play" is empty, so its text comes from column 2, named English.
  // "close" has a German cell and uses it.
  manager->OnUpdateLocalization(3, false);
  EXPECT_EQ(manager->LocalizeText("play"), "Play now");
  EXPECT_EQ(manager->LocalizeText("close"), "Schließen");
  ASSERT_TRUE(RunUntilSettled(manager));
  manager->OnUpdateLocalization(1, false);
  EXPECT_EQ(manager->LocalizeText("close"), "Close it");
  // No text in any column, and no row at all: the caller keeps its key.
  EXPECT_EQ(manager->LocalizeText("home"), "");
  EXPECT_EQ(manager->LocalizeText("not in the table"), "");
}

TEST_F(LanguageSelectionTest, TextsBuiltAtRunTimeMatchARowWithAPlaceholder) {
  LocalizationManager* manager = LoadedManager(
      "Key\tEnglish\tFrançais\n"
      "Task completed for part: {0}\tTask completed for part: {0}\tTâche terminée : {0}\n"
      "Reward: {0}\tReward: {0}\t{0} de récompense\n"
      "Ad In: {0} s\tAd In: {0} s\t\n"
      "Reward\tReward\tRécompense\n"
      "Scout Hatch\tScout Hatch\tTrappe du Scout\n");
  manager->OnUpdateLocalization(2, false);
  // A text without an exact row is held against the rows with {0}: what stands before and after
  // the placeholder must match, and the rest is the value. "Reward: 380" leaves "380", which goes
  // into the French cell. "Ad In: s" has 8 characters, but "Ad In: " and " s" need 9 together, so
  // it does not match.
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"Task completed for part: Left Track", "Tâche terminée : Left Track"},
      {"task completed for part: Turret", "Tâche terminée : Turret"},  // key case ignored
      // A value that is a key itself reads in the language of the text around it.
      {"Task completed for part: Scout Hatch", "Tâche terminée : Trappe du Scout"},
      {"Reward: 380", "380 de récompense"},
      {"Reward: ", " de récompense"},
      {"Reward", "Récompense"},      // an exact row wins
      {"Ad In: 5 s", "Ad In: 5 s"},  // untranslated: English with the value
      {"Ad In: s", ""},              // prefix and suffix may not overlap
      {"Rewards: 380", ""},
      {"Task completed", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(manager->LocalizeText(c.text), c.shown) << c.text;
}

TEST_F(LanguageSelectionTest, DesignerNamesAreTheirOwnKeysAndOneWithoutARowIsReportedOnce) {
  LocalizationManager* manager =
      MakeManager(TableFile("Key\tEnglish\tFrançais\n"
                            "Scout Hull\tScout Hull\tCaisse du Scout\n"
                            "Scout Hatch\tScout Hatch\t\n"));
  // No table yet is a normal state: names read as written and nothing is reported.
  EXPECT_EQ(manager->LocalizeName("Gearbox Cover"), "Gearbox Cover");
  EXPECT_FALSE(engine_.log().ContainsSubstring("no row for the name"));
  ASSERT_TRUE(RunUntilSettled(manager));
  ASSERT_EQ(manager->GetDataStatus(), Status::fetched);
  manager->OnUpdateLocalization(2, false);
  EXPECT_EQ(manager->LocalizeName("Scout Hull"), "Caisse du Scout");
  EXPECT_EQ(manager->LocalizeName("SCOUT HULL"), "Caisse du Scout");
  EXPECT_EQ(manager->LocalizeName("Scout Hatch"), "Scout Hatch") << "untranslated: its English";
  // Names are asked for again and again while they are on show. The repeats prove that each
  // missing name is logged once, separately from the other one.
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(manager->LocalizeName("Gearbox Cover"), "Gearbox Cover");
    EXPECT_EQ(manager->LocalizeName("Antenna"), "Antenna");
  }
  EXPECT_EQ(engine_.log().Count("The language table has no row for the name \"Gearbox Cover\"; "
                                "it reads as the designer data writes it"),
            1);
  EXPECT_EQ(engine_.log().Count("The language table has no row for the name \"Antenna\"; it "
                                "reads as the designer data writes it"),
            1);
  // A row with an empty cell still counts as a row, so the English fallback is not reported as
  // missing.
  EXPECT_FALSE(engine_.log().ContainsSubstring("\"Scout Hatch\""));
}

TEST_F(LanguageSelectionTest, ALaterTableOnlyAddsAndABadOneChangesNothing) {
  LocalizationManager* manager = LoadedManager();
  int failures = 0;
  int uiUpdates = 0;
  manager->RegisterFailedCallback([&] { ++failures; });
  manager->RegisterUIUpdateCallback([&] { ++uiUpdates; });

  // Applied directly over a loaded table. The header's languages are replaced, the right-to-left
  // names are added to, and a key already known keeps its first text. With false as the second
  // argument the UI listener is not told.
  manager->SortLanguagesData("Key\tEnglish\tFarsi -1\nNot Enough Cash\tChanged\tChanged\nnew\tN\tM",
                             false);
  EXPECT_THAT(manager->languages, ElementsAre("Key", "English", "Farsi"));
  EXPECT_THAT(manager->arabicStyleLanguages, ElementsAre("Arabic", "Farsi"));
  manager->OnUpdateLocalization(1, false);
  EXPECT_EQ(manager->LocalizeText("not enough cash"), "Not enough cash");
  EXPECT_EQ(manager->LocalizeText("NEW"), "N");
  EXPECT_EQ(uiUpdates, 0);

  // A second parse of a right-to-left name does not list it twice.
  manager->SortLanguagesData("Key\tEnglish\tFarsi -1\nx\ty\tz", true);
  EXPECT_THAT(manager->arabicStyleLanguages, ElementsAre("Arabic", "Farsi"));
  EXPECT_EQ(uiUpdates, 1);

  // A header without rows is refused as a whole: languages, status and stored copy stay as they
  // were. With a usable table in place, the failure listener isn't called either.
  manager->SortLanguagesData("Only\tA\tHeader -1\n", true);
  EXPECT_EQ(manager->GetDataStatus(), Status::fetched);
  EXPECT_THAT(manager->languages, ElementsAre("Key", "English", "Farsi"));
  EXPECT_THAT(manager->arabicStyleLanguages, ElementsAre("Arabic", "Farsi"));
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(uiUpdates, 1);
  // The copy is the last usable table that was passed with true.
  EXPECT_EQ(SerializationManager::Load<std::string>(engine_, "Localization"),
            "Key\tEnglish\tFarsi -1\nx\ty\tz");
}

TEST_F(LanguageSelectionTest, AHeaderOnlyTableBeforeAnyTableTellsTheListenerFirst) {
  LocalizationManager* manager = MakeManager(TableFile("Key\tEnglish\n"));
  std::vector<Status> told;
  manager->RegisterFailedCallback([&] { told.push_back(manager->GetDataStatus()); });
  ASSERT_TRUE(RunUntilSettled(manager));
  // The listener is told while the status is still fetching, and failed is set only afterwards. A
  // listener that needs the final state can't read it from inside the callback.
  EXPECT_THAT(told, ElementsAre(Status::fetching));
  EXPECT_EQ(manager->GetDataStatus(), Status::failed);
  EXPECT_EQ(manager->GetLanguagesList(), nullptr);
}

// The refresh of every registered text, 20 per frame.
class TextRefreshTest : public loctest::LocalizationTest {};

TEST_F(TextRefreshTest, FortyFiveTextsAreRefreshedOverThreeFrames) {
  LocalizationManager* manager = LoadedManager();
  std::vector<long> frames;
  // 45 callbacks at 20 per frame make batches of 20, 20 and 5. Each one notes the frame in which
  // it ran.
  for (int i = 0; i < 45; ++i) {
    manager->RegisterCallback([&] { frames.push_back(engine_.time().frameCount); });
  }
  manager->OnUpdateLocalization(2, false);
  ASSERT_TRUE(RunUntilSettled(manager));
  ASSERT_EQ(frames.size(), 45u);
  // Frames are counted from the first callback, so the test does not depend on how many frames
  // loading took.
  const long first = frames.front();
  EXPECT_EQ(std::count(frames.begin(), frames.end(), first), 20);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), first + 1), 20);
  EXPECT_EQ(std::count(frames.begin(), frames.end(), first + 2), 5);
}

TEST_F(TextRefreshTest, RunsBehindTheLoadingScreenWithALocalizedTip) {
  LocalizationManager* manager =
      LoadedManager("Key\tEnglish\tArabic -1\tFrançais\nLoading...\tLoading...\tA\tChargement...");
  engine::Image* panel = nullptr;
  engine::Text* tip = nullptr;
  {
    // The references to the panel and the tip have to be set before the GameManager wakes, so all
    // objects are built while Awake is held back.
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* object = engine_.CreateGameObject("GameManager");
    auto* gameManager = object->AddComponent<GameManager>();
    panel =
        engine_.CreateGameObject("Loading", &object->transform())->AddComponent<engine::Image>();
    auto* tipObject = engine_.CreateGameObject("Tip", &panel->transform());
    tip = tipObject->AddComponent<engine::Text>();
    tipObject->AddComponent<LocalizeText>();
    gameManager->loadingPanel = panel;
    gameManager->loadingIns = tip;
    gameManager->gameTips = {"Loading..."};
  }
  // After one step the panel is hidden, which is the starting point needed to see the refresh show
  // it.
  engine_.Step(1.0 / 60.0);
  ASSERT_FALSE(panel->gameObject().activeSelf());

  std::vector<bool> shownDuring;
  // More callbacks than fit into one frame, so the panel is observed in the second batch as well
  // as in the first.
  for (int i = 0; i < 25; ++i) {
    manager->RegisterCallback([&] { shownDuring.push_back(panel->gameObject().activeSelf()); });
  }
  manager->OnUpdateLocalization(3, false);
  // The panel is up before the call returns, ahead of the first refreshed text.
  EXPECT_TRUE(panel->gameObject().activeSelf());
  ASSERT_TRUE(RunUntilSettled(manager));
  EXPECT_EQ(shownDuring, std::vector<bool>(25, true));
  EXPECT_FALSE(panel->gameObject().activeSelf());
  EXPECT_EQ(tip->text, "Chargement...");
}

TEST_F(TextRefreshTest, CallbacksRunInRegistrationOrderWithGrowingIds) {
  LocalizationManager* manager = LoadedManager();
  std::vector<int> order;
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 4; ++i)
    ids.push_back(manager->RegisterCallback([&, i] { order.push_back(i); }));
  EXPECT_THAT(ids, ElementsAre(1, 2, 3, 4));
  manager->UnRegisterCallback(2);
  // An id that was never given out is ignored.
  manager->UnRegisterCallback(42);
  EXPECT_EQ(manager->RegisterCallback({}), 5);  // an empty callback is skipped by the refresh
  manager->OnUpdateLocalization(1, false);
  ASSERT_TRUE(RunUntilSettled(manager));
  EXPECT_THAT(order, ElementsAre(0, 2, 3));
}

TEST_F(TextRefreshTest, RemovingTextsDuringARefreshSkipsNoOtherText) {
  LocalizationManager* manager = LoadedManager();
  // One counter per text, so a text that is skipped and one that is refreshed twice both show.
  std::vector<int> calls(50, 0);
  std::vector<std::int64_t> ids(50);
  for (int i = 0; i < 50; ++i) {
    ids[i] = manager->RegisterCallback([&, i] {
      ++calls[i];
      // Runs within the first batch of 20. Removing entries 1 and 3 shifts the later ones forward,
      // so a refresh that merely counted positions would pass over texts. Entry 30 belongs to the
      // second batch and is gone before its turn, so its counter stays 0.
      if (i == 3) {
        manager->UnRegisterCallback(ids[1]);   // already refreshed
        manager->UnRegisterCallback(ids[3]);   // itself
        manager->UnRegisterCallback(ids[30]);  // a later one
      }
      // Registered in the second batch and appended at the end, so the same refresh still reaches
      // it. Its push makes the 51st element.
      if (i == 25) manager->RegisterCallback([&] { calls.push_back(1); });
    });
  }
  manager->OnUpdateLocalization(2, false);
  ASSERT_TRUE(RunUntilSettled(manager));
  for (int i = 0; i < 50; ++i) EXPECT_EQ(calls[i], i == 30 ? 0 : 1) << i;
  EXPECT_EQ(calls.size(), 51u);  // registered during the refresh: reached as well
}

TEST_F(TextRefreshTest, AFailingTextIsLoggedAndTheRefreshGoesOn) {
  LocalizationManager* manager = LoadedManager();
  int after = 0;
  // The exception is caught for this one callback and its message logged, so the callback after it
  // still runs.
  manager->RegisterCallback([] { throw std::runtime_error("label gone"); });
  manager->RegisterCallback([&] { ++after; });
  manager->OnUpdateLocalization(2, false);
  ASSERT_TRUE(RunUntilSettled(manager));
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(engine_.log().Contains("A text refresh failed: label gone"));
  manager->OnUpdateLocalization(1, false);  // the failed refresh did not leave the manager busy
  EXPECT_EQ(manager->curSelectedLanguage, 1);
}

}  // namespace
