#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/EngineFixture.h"
#include "game/localization/LanguageTableAddress.h"
#include "game/localization/LocalizationManager.h"

namespace loctest {

using game::FileUrl;
using game::LocalizationManager;

// Arabic texts of the small test table.
inline const std::string kArabicNewMail = "وصلت رسالة جديدة";
inline const std::string kArabicNoCash = "لا يوجد مال كافٍ";

// Key, English and Arabic, as the server would send it.
inline const std::string kSmallTable =
    "Key\tEnglish\tArabic -1\n"
    "New Mail Received\tNew mail received\t" +
    kArabicNewMail +
    "\n"
    "Not Enough Cash\tNot enough cash\t" +
    kArabicNoCash;

// A fresh engine, and a localization manager on a kept-alive object whose fields are set before
// it wakes up.
class LocalizationTest : public enginetest::EngineTest {
 protected:
  using Status = LocalizationManager::LocalizationDataStatus;

  LocalizationManager* MakeManager(const std::string& url, double timeoutSeconds = 5) {
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* object = engine_.CreateGameObject("LocalizationManager");
    auto* manager = object->AddComponent<LocalizationManager>();
    manager->localizationDataUrl = url;
    manager->fetchTimeoutSeconds = timeoutSeconds;
    return manager;
  }

  // A table written into the test's folder, fetched through a file: address.
  std::string TableFile(const std::string& contents, const std::string& name = "table.tsv") {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << contents;
    return FileUrl(path);
  }

  // Runs frames, with real time passing between them for the HTTP transfer, until `done` holds.
  bool RunUntil(const std::function<bool()>& done, double realSeconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(realSeconds * 1000));
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine_.Step(1.0 / 60.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Until the fetch has ended and the refresh it started (if any) is over.
  bool RunUntilSettled(LocalizationManager* manager, double realSeconds = 10) {
    return RunUntil(
        [&] {
          return manager->GetDataStatus() != Status::waiting &&
                 manager->GetDataStatus() != Status::fetching && !manager->IsUpdatingTexts();
        },
        realSeconds);
  }

  LocalizationManager* LoadedManager(const std::string& table = kSmallTable) {
    LocalizationManager* manager = MakeManager(TableFile(table));
    EXPECT_TRUE(RunUntilSettled(manager));
    EXPECT_EQ(manager->GetDataStatus(), Status::fetched);
    return manager;
  }
};

}  // namespace loctest
