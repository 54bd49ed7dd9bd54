#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "content/DesignerData.h"
#include "game/localization/LanguageTable.h"
#include "game/localization/LanguageTableAddress.h"
#include "game/localization/LocalizationFixture.h"
#include "game/localization/LocalizationKey.h"
#include "platform/text/Utf8.h"

using game::BundledLanguageTableUrl;
using game::FileUrl;
using game::kBundledLanguageTable;
using game::LanguageTableParse;
using game::LocalizationManager;
using game::LowerCaseKey;
using game::ParseLanguageTable;

namespace {

using testing::Contains;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

LanguageTableParse BundledTable() {
  return ParseLanguageTable(
      ReadFile(std::string(TW_ASSETS_DIR) + "/" + std::string(kBundledLanguageTable)));
}

// Every message the game shows the player as a key of the table.
const char* const kPlayerMessages[] = {
    "Player needs Disassembly Mode to perform this task.",
    "Player needs Assembly Mode to perform this task.",
    "Player needs Sanding Tool to perform this task.",
    "Player needs Painting Gun to perform this task.",
    "Player needs Replacement Tool to perform this task.",
    "Pre-requisite parts need to be disassembled first.",
    "First remove rust",
    "No Tank is in workshop",
    "Tank is ready you can deliver it!",
    "Tank Delivered",
    "item already picked",
    "Disassembly Mode Active",
    "Assembly Mode Active",
    "new mail received",
    "Tank is Already Spawned, Go to workShop",
    "Not all tasks are completed.",
    "Not Enough Cash",
    "Reparing",
    "Reward Received!",
    "Rewarded Video Closed Early!",
    "Rewarded Ad Not Loaded!",
    "Failed To display Rewarded Ad!",
    "Reward Receive SuccessFully!",
    "AD Closed Early!",
    "Rewarded AD Not Readdy!",
    "Failed To Display AD!",
    "Reward Earned!",
    "Reward Failed!",
    "Failed To Load Ad!",
    "Failed To Show Ad!",
    // The first hint's line about the controls, for a desktop and for a touch screen.
    "W A S D or the arrow keys walk, the mouse with its right button held looks around, the left "
    "button or Space sprays, E interacts, J jumps, Esc pauses.",
    "The joystick on the left walks, a drag on the right looks around, holding Remove Rust or "
    "Paint sprays, the round button interacts, Jump jumps, II pauses.",
};

const std::string kArabicName = "العربية";

// The table's Arabic column (the number of languages when it has none).
std::size_t ArabicColumn(const LanguageTableParse& parse) {
  const auto& languages = parse.table.languages;
  return static_cast<std::size_t>(std::find(languages.begin(), languages.end(), kArabicName) -
                                  languages.begin());
}

TEST(BundledLanguageTable, IsACompleteTableWithArabicRightToLeft) {
  const LanguageTableParse parse = BundledTable();
  ASSERT_TRUE(parse.ok()) << parse.error;
  EXPECT_TRUE(parse.warnings.empty()) << testing::PrintToString(parse.warnings);
  const std::vector<std::string>& languages = parse.table.languages;
  ASSERT_GE(languages.size(), 5u);  // the key column, English, Arabic and at least two more
  EXPECT_EQ(languages[0], "Key");
  EXPECT_EQ(languages[1], "English");
  // Each language is named in its own script and words: the header names are the drop-down's.
  EXPECT_EQ(std::vector<std::string>(languages.begin() + 1, languages.end()),
            (std::vector<std::string>{"English", kArabicName, "Français", "Español", "Deutsch"}));
  EXPECT_EQ(parse.table.arabicStyleLanguages, std::vector<std::string>{kArabicName});

  for (const auto& [key, row] : parse.table.localizedTexts) {
    ASSERT_EQ(row.texts.size(), languages.size()) << key;
    for (std::size_t column = 0; column < languages.size(); ++column) {
      EXPECT_FALSE(row.texts[column].empty()) << key << " has no " << languages[column];
      EXPECT_TRUE(platform::Utf8::IsValid(row.texts[column])) << key;
    }
  }
  for (const char* message : kPlayerMessages) {
    auto row = parse.table.localizedTexts.find(LowerCaseKey(message));
    ASSERT_NE(row, parse.table.localizedTexts.end()) << message;
    EXPECT_EQ(row->second.Text(0), message);  // keys are written exactly as the game says them
  }
}

TEST(BundledLanguageTable, ArabicTextsAreInArabicScript) {
  const LanguageTableParse parse = BundledTable();
  ASSERT_TRUE(parse.ok());
  const std::size_t arabic = ArabicColumn(parse);
  ASSERT_LT(arabic, parse.table.languages.size());
  for (const auto& [key, row] : parse.table.localizedTexts) {
    const std::string_view text = row.Text(arabic);
    // Every Arabic letter of the basic block is encoded with a lead byte of 0xD8 to 0xDB.
    const bool hasArabicLetter = std::any_of(text.begin(), text.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte >= 0xD8 && byte <= 0xDB;
    });
    EXPECT_TRUE(hasArabicLetter) << key;
  }
}

// Every name the player reads from the designer data (each part of every shipped tank, on the
// name plate and in the storage list, and each mail's sender, subject and tank) is a row of the
// table, translated into every language besides English (a tank's name may stay as it is).
TEST(BundledLanguageTable, TranslatesEveryNameOfTheShippedTanks) {
  const LanguageTableParse parse = BundledTable();
  ASSERT_TRUE(parse.ok());
  std::vector<std::string> problems;
  const auto tanks = content::LoadTanks(std::string(TW_ASSETS_DIR) + "/tanks.json", problems);
  ASSERT_TRUE(tanks) << testing::PrintToString(problems);
  std::vector<std::string> names = {"Sanding Tool", "Painting Gun", "Computer", "done", "{0} %"};
  std::vector<content::TankData> all = tanks->tanks;
  all.push_back(tanks->paintableTank);
  for (const content::TankData& tank : all) {
    const auto row = parse.table.localizedTexts.find(LowerCaseKey(tank.name));
    // The mail's title: a tank's name, written the same in some languages.
    ASSERT_NE(row, parse.table.localizedTexts.end()) << tank.name;
    EXPECT_EQ(row->second.Text(0), tank.name);
    names.push_back(tank.mail.from);
    names.push_back(tank.mail.subject);
    for (const content::PartData& part : tank.parts) names.push_back(part.name);
  }
  ASSERT_GT(names.size(), 50u);
  const auto& languages = parse.table.languages;
  for (const std::string& name : names) {
    auto row = parse.table.localizedTexts.find(LowerCaseKey(name));
    ASSERT_NE(row, parse.table.localizedTexts.end()) << name;
    EXPECT_EQ(row->second.Text(0), name);
    EXPECT_EQ(row->second.Text(1), name) << "the English text is the designer's name";
    for (std::size_t column = 2; column < languages.size(); ++column) {
      if (name == "Computer" || name == "{0} %") continue;  // the same word or form in some
      EXPECT_NE(row->second.Text(column), name)
          << name << " is not translated into " << languages[column];
    }
  }
}

// The shaper takes a line's direction from its first letter: an Arabic text that starts with a
// Latin one ("W A S D ...") would be laid out left to right, its words out of order once wrapped.
TEST(BundledLanguageTable, EveryArabicTextStartsWithAnArabicLetter) {
  const LanguageTableParse parse = BundledTable();
  ASSERT_TRUE(parse.ok());
  const std::size_t arabic = ArabicColumn(parse);
  ASSERT_LT(arabic, parse.table.languages.size());
  const auto isArabicLetter = [](char32_t c) {
    return (c >= 0x0620 && c <= 0x064A) || (c >= 0x066E && c <= 0x06D3) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC);
  };
  const auto isLatinLetter = [](char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0xC0 && c <= 0x24F);
  };
  for (const auto& [key, row] : parse.table.localizedTexts) {
    const std::string_view text = row.Text(arabic);
    char32_t first = 0;
    for (std::size_t pos = 0; pos < text.size();) {
      char32_t c = 0;
      bool valid = false;
      pos += platform::Utf8::DecodeOne(text, pos, c, valid);
      if (isArabicLetter(c) || isLatinLetter(c)) {
        first = c;
        break;
      }
    }
    EXPECT_TRUE(first == 0 || isArabicLetter(first)) << key << ": " << text;
  }
}

TEST(FileUrl, EncodesEverythingButUnreservedCharactersAndSlashes) {
  struct Case {
    const char* path;
    const char* url;
  };
  const Case cases[] = {
      {"/usr/share/tankworks/table.tsv", "file:///usr/share/tankworks/table.tsv"},
      {"/tables/a b/t~_-.tsv", "file:///tables/a%20b/t~_-.tsv"},
      {"/data/é/%#?.tsv", "file:///data/%C3%A9/%25%23%3F.tsv"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileUrl(c.path), c.url) << c.path;
}

class FileAddressTest : public loctest::LocalizationTest {};

TEST_F(FileAddressTest, ATableInAFolderWithSpacesAndAccentsIsFetched) {
  const std::filesystem::path folder = std::filesystem::path(dir_) / "my tables é #1";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "table.tsv").string();
  std::ofstream(path, std::ios::binary) << loctest::kSmallTable;
  LocalizationManager* manager = MakeManager(FileUrl(path));
  ASSERT_TRUE(RunUntilSettled(manager));
  EXPECT_EQ(manager->GetDataStatus(), LocalizationManager::LocalizationDataStatus::fetched);
  EXPECT_EQ(manager->languages.size(), 3u);
}

TEST_F(FileAddressTest, WithoutAnAssetsFolderThereIsNoBundledAddress) {
  EXPECT_EQ(BundledLanguageTableUrl(engine_), "");
  LocalizationManager* manager = MakeManager("");
  ASSERT_TRUE(RunUntilSettled(manager));
  EXPECT_EQ(manager->GetDataStatus(), LocalizationManager::LocalizationDataStatus::failed);
  EXPECT_TRUE(engine_.log().ContainsSubstring(
      "Fetching the localization table from (no address set) failed: "));
}

}  // namespace
