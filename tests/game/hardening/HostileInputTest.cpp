// Replays every seed and every crasher the fuzzers found through the same promises the fuzz
// targets check, and pins the faults they (and their review) turned up in the tanks-file parser.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "content/DesignerData.h"
#include "game/hardening/ArabicFixerChecks.h"
#include "game/hardening/DesignerDataChecks.h"
#include "game/hardening/LanguageTableChecks.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Binary mode hands the bytes over unchanged, which matters for malformed input. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The committed seed corpus of a fuzz target and the crashers kept for it.
std::vector<fs::path> CasesOf(const std::string& target) {
  const fs::path data = TW_TEST_DATA_DIR;
  std::vector<fs::path> files;
  for (const fs::path& dir :
       {data / ".." / ".." / "fuzz" / "corpus" / target, data / "fuzz" / target}) {
    // directory_iterator throws on a missing folder, so a target that has only one of the two
    // folders still gets its cases.
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

// The name serves twice, as the folder name CasesOf looks up and as the test's name suffix, so it
// must stay within letters, digits and underscores. The check returns "" when the text passes.
struct Target {
  const char* name;
  std::function<std::string(const std::string&)> check;
};

class FuzzCorpusReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpusReplay, EverySeedAndCrasherKeepsThePromises) {
  const std::vector<fs::path> files = CasesOf(GetParam().name);
  // Without this, a missing or misplaced corpus would let the loop run zero times and the test
  // pass.
  ASSERT_FALSE(files.empty()) << "no seed corpus for " << GetParam().name;
  for (const fs::path& file : files) {
    // EXPECT rather than ASSERT, so one failing file does not hide the ones after it.
    EXPECT_EQ(GetParam().check(ReadFile(file)), "") << file;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hardening, FuzzCorpusReplay,
    ::testing::Values(Target{"language_table",
                             [](const std::string& s) { return hardening::CheckLanguageTable(s); }},
                      Target{"arabic_fixer",
                             [](const std::string& s) {
                               return hardening::CheckArabicFixAllOptions(s);
                             }},
                      Target{"designer_data",
                             [](const std::string& s) { return hardening::CheckDesignerData(s); }}),
    [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

// The one-tank seed file with one value replaced.
std::string OneTankWith(const std::function<void(nlohmann::json&)>& change) {
  const fs::path file = fs::path(TW_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" /
                        "designer_data" / "one-tank.json";
  // An unreadable seed file arrives here as empty text, which makes parse throw, so the test fails
  // instead of working on an empty document.
  nlohmann::json doc = nlohmann::json::parse(ReadFile(file));
  change(doc);
  return doc.dump();
}

// Returns a reference into doc, so assigning through it alters the very document that OneTankWith
// dumps afterwards.
nlohmann::json& FirstPart(nlohmann::json& doc) {
  return doc["tanks"][0]["parts"][0];
}

// Each case built by OneTankWith changes a single value of a document that is otherwise accepted,
// so the refusal can be traced to that value.
TEST(HostileDesignerData, ValuesOfTheWrongKindAreRefusedNamingTheField) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  // The integer cases are picked by their low 32 bits. 4294967396 is 2^32 + 100, so cutting it to
  // 32 bits would leave a believable price of 100, and -4294967296 is -2^32, which would become a
  // reward of 0. Both must be refused before any such narrowing.
  const Case cases[] = {
      {"damaged as text", OneTankWith([](auto& d) { FirstPart(d)["damaged"] = "yes"; }),
       "part 'Scout Hull': damaged must be true or false"},
      {"yaw as text", OneTankWith([](auto& d) { d["tanks"][0]["yaw"] = "north"; }),
       "tank 'Scout': yaw must be a number"},
      {"mesh as number", OneTankWith([](auto& d) { FirstPart(d)["shape"]["mesh"] = 3; }),
       "part 'Scout Hull': mesh must be a text"},
      {"rust amount as text", OneTankWith([](auto& d) { FirstPart(d)["rust"]["amount"] = "a"; }),
       "part 'Scout Hull': amount must be a number"},
      {"size beyond a float", OneTankWith([](auto& d) {
         // 1e300 fits a double but not a float, whose largest value is about 3.4e38. The braces
         // become a JSON array of three numbers, so only the range is wrong, not the shape.
         FirstPart(d)["shape"]["size"] = {1e300, 1, 1};
       }),
       "part 'Scout Hull': size must be three numbers"},
      {"position beyond a float", OneTankWith([](auto& d) {
         // The same limit on the negative side and in the middle component: -1e39 lies just beyond
         // the lowest float.
         d["tanks"][0]["position"] = {0, -1e39, 0};
       }),
       "tank 'Scout': position must be three numbers"},
      {"price that wraps around",
       OneTankWith([](auto& d) { FirstPart(d)["price"] = 4294967396ull; }),
       "part 'Scout Hull': price must be an integer"},
      {"reward below an int", OneTankWith([](auto& d) { d["tanks"][0]["reward"] = -4294967296ll; }),
       "tank 'Scout': reward must be an integer"},
      {"format as number", OneTankWith([](auto& d) { d["format"] = 7; }), "not a tanks file"},
      // Written out by the crasher file: dumping it here would recurse as deep as it nests.
      {"deeply nested task",
       ReadFile(fs::path(TW_TEST_DATA_DIR) / "fuzz" / "designer_data" / "deeply-nested-task.json"),
       "part 'Scout Hull': unknown task array"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    EXPECT_FALSE(content::ParseTanks(c.text, "tanks.json", errors)) << c.what;
    // ASSERT because errors.front() below is undefined on an empty vector.
    ASSERT_FALSE(errors.empty()) << c.what;
    // Contains lets other messages accompany the expected one, in any order.
    EXPECT_THAT(errors, ::testing::Contains(HasSubstr(c.message))) << c.what;
    EXPECT_EQ(errors.front().rfind("tanks.json", 0), 0u) << c.what;
  }
}

// The control for the cases above: the seed, parsed and dumped again with no change, must be
// accepted. If it were not, those refusals could come from the seed and prove nothing about the
// replaced values.
TEST(HostileDesignerData, TheSeedFileItselfIsSound) {
  std::vector<std::string> errors;
  EXPECT_TRUE(content::ParseTanks(OneTankWith([](auto&) {}), "tanks.json", errors))
      << (errors.empty() ? "" : errors.front());
}

}  // namespace
