// settings.json of any shape: what loads, what is refused with a line, what is moved aside, and
// what the previous version gives back.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/SettingsChecks.h"
#include "engine/core/StoredSettings.h"
#include "engine/io/AsideFiles.h"

namespace {

namespace fs = std::filesystem;
using asidefiles::DamagedCopiesOf;
using asidefiles::Slurp;
using engine::StoredSettings;
using ::testing::HasSubstr;

// The sections text must begin with a comma, as it is pasted straight after the version:
// ,"int":{"a":1} gives a complete file with one integer. An empty text gives a valid file without
// values.
std::string Settings(const std::string& sections) {
  return "{\"format\":\"tankworks-settings\",\"version\":1" + sections + "}";
}

// Leaving both kept and refusals empty describes a file refused as a whole: it yields no values
// and no line for a single entry.
struct DecodeCase {
  const char* name;
  std::string bytes;
  StoredSettings::Values kept;
  std::vector<std::string> refusals;  // one part of each refusal line, in order
};

class StoredSettingsDecode : public ::testing::TestWithParam<DecodeCase> {};

// The sizes are compared first, so an extra refusal fails the case and the loop can't index past
// the end. Each part is then looked for at its own position, which makes the order of refusals
// count. The last check puts the same bytes through the general promises, including writing the
// kept values and reading them back.
TEST_P(StoredSettingsDecode, KeepsWhatIsUsableAndRefusesEachOtherEntryOnce) {
  const DecodeCase& c = GetParam();
  StoredSettings::Decoded d = StoredSettings::Decode(c.bytes);
  EXPECT_EQ(d.values, c.kept);
  ASSERT_EQ(d.refused.size(), c.refusals.size()) << ::testing::PrintToString(d.refused);
  for (std::size_t i = 0; i < c.refusals.size(); ++i) {
    EXPECT_THAT(d.refused[i], HasSubstr(c.refusals[i]));
  }
  EXPECT_EQ(settingschecks::CheckSettingsDecode(c.bytes), "");
}

// The integer case sits on both edges: 2147483647 and -2147483648 are kept, one step further is
// refused. The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int.
// The thirty-digit number is too big for any 64-bit integer and is reported as fractional. In the
// UTF-8 case, ff can't occur at all, ed a0 80 encodes a surrogate and c0 af is an overlong form;
// the refused key is shown with the replacement character. An array 100000 levels deep costs just
// its own entry, whereas 1e400 makes the whole file unusable.
INSTANTIATE_TEST_SUITE_P(
    Shapes, StoredSettingsDecode,
    ::testing::Values(
        DecodeCase{"Clean",
                   Settings(R"(,"int":{"Sound":0,"process0":1},"float":{"f":0.5},)"
                            R"("string":{"s":"é"})"),
                   {{"Sound", 0}, {"process0", 1}, {"f", 0.5f}, {"s", std::string("é")}},
                   {}},
        DecodeCase{"IntegersOutsideThirtyTwoBits",
                   Settings(R"(,"int":{"a":2147483647,"b":2147483648,"c":-2147483648,)"
                            R"("d":-2147483649,"e":18446744073709551615,)"
                            R"("f":123456789012345678901234567890})"),
                   {{"a", 2147483647}, {"c", -2147483647 - 1}},
                   {"\"int.b\" refused: 2147483648 is outside the 32-bit range",
                    "\"int.d\" refused: -2147483649 is outside the 32-bit range",
                    "\"int.e\" refused: 18446744073709551615 is outside the 32-bit range",
                    "\"int.f\" refused: is a fractional number, not an integer"}},
        DecodeCase{
            "WrongTypesForEveryKind",
            Settings(R"(,"int":{"n":null,"t":"7","a":[1],"o":{},"b":true,"x":1.5,"i":3},)"
                     R"("float":{"s":"1","big":1e39,"f":2},"string":{"i5":5,"v":"v"})"),
            {{"i", 3}, {"f", 2.0f}, {"v", std::string("v")}},
            // Sections and keys in the order the file's object sorts them.
            {"\"float.big\" refused: 1e+39 is outside the float range",
             "\"float.s\" refused: is a text", "\"int.a\" refused: is an array",
             "\"int.b\" refused: is a boolean", "\"int.n\" refused: is null",
             "\"int.o\" refused: is an object", "\"int.t\" refused: is a text",
             "\"int.x\" refused: is a fractional number", "\"string.i5\" refused: is an integer"}},
        DecodeCase{
            "WrongSectionsAndUnknownEntries",
            R"({"format":"tankworks-settings","version":"1","int":[1],"float":null,)"
            R"("string":{"s":"kept"},"extra":{}})",
            {{"s", std::string("kept")}},
            {"\"extra\" refused: not a part of the settings format",
             "\"float\" refused: is null, not an object",
             "\"int\" refused: is an array, not an object", "\"version\" refused: is a text"}},
        DecodeCase{"InvalidUtf8",
                   Settings(","
                            "\"string\":{\"bad\xff\":\"a\",\"t\":\"caf\xc3\xa9\","
                            "\"u\":\"\xed\xa0\x80\",\"v\":\"\xc0\xaf\"}"),
                   {{"t", std::string("caf\xc3\xa9")}},
                   {"\"string.bad\xef\xbf\xbd\" refused: the key is not UTF-8",
                    "\"string.u\" refused: the text is not UTF-8",
                    "\"string.v\" refused: the text is not UTF-8"}},
        DecodeCase{"DeepNesting",
                   Settings(",\"int\":{\"deep\":" + std::string(100000, '[') +
                            std::string(100000, ']') + ",\"ok\":3}"),
                   {{"ok", 3}},
                   {"\"int.deep\" refused: is an array"}},
        DecodeCase{"NotTheFormat", R"({"format": 5, "int": {"a": 1}})", {}, {}},
        DecodeCase{"Null", "null", {}, {}}, DecodeCase{"Array", "[1,2]", {}, {}},
        DecodeCase{"Truncated", Settings(R"(,"int":{"a":1)"), {}, {}},
        DecodeCase{"NumberBeyondDouble", Settings(R"(,"int":{"a":1e400})"), {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class SettingsFile : public enginetest::EngineTest {
 protected:
  std::string Path() const { return dir_ + "/hostile-settings.json"; }
  // The temporary stream closes at the end of the statement, so the bytes are on file when Put
  // returns. Binary mode keeps them unchanged.
  void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  // A store saved twice, so that the file and its backup both hold an order in progress.
  void SaveTwice() {
    // The second save turns the first into the backup, so completeIndex tells the two apart: 7 is
    // in the file and 6 in the .bak. Tests rely on these numbers to see where a value came from.
    StoredSettings s(engine_.log(), Path());
    s.SetInt("process1", 1);
    s.SetInt("completeIndex", 6);
    s.SetInt("randomNumber", 1);
    ASSERT_TRUE(s.Save());
    s.SetInt("completeIndex", 7);
    ASSERT_TRUE(s.Save());
  }
  StoredSettings Loaded() {
    // A new store each time, so its values can come from disk alone. Loading a damaged file also
    // changes the disk: it is moved aside and the recovered settings are written, which a second
    // call can confirm.
    StoredSettings s(engine_.log(), Path());
    s.Load();
    return s;
  }
};

TEST_F(SettingsFile, DamagedFileKeepsTheOrderAndTutorialStepFromItsBackup) {
  // Each entry spoils the settings file alone and leaves the backup whole. The damage ranges from
  // bad content to a path that is no longer a regular file.
  struct Damage {
    const char* name;
    std::function<void(const std::string&)> apply;
  } damages[] = {
      {"truncated", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
      {"format a number", [&](const std::string& p) { Put(p, R"({"format": 5})"); }},
      {"null", [&](const std::string& p) { Put(p, "null"); }},
      {"too large",
       [&](const std::string& p) { Put(p, std::string(StoredSettings::kMaxFileBytes + 1, ' ')); }},
      {"a folder",
       [](const std::string& p) {
         // The path must be free first, as a directory can't be created over an existing file.
         fs::remove(p);
         fs::create_directory(p);
       }},
      {"a named pipe",
       [](const std::string& p) {
         fs::remove(p);
         // Opening a pipe for reading normally blocks until a writer comes, so a load that did so
         // would hang here.
         ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
       }},
      {"a link",
       [](const std::string& p) {
         fs::remove(p);
         // Reading /dev/zero never reaches an end, so a load that followed the link and read to
         // the end would not return.
         fs::create_symlink("/dev/zero", p);
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    // Clears the previous round's file, backup and moved copy, otherwise the check for exactly one
    // copy would count old ones. remove_all is needed because a round may leave a folder behind.
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename().string().rfind("hostile-settings", 0) == 0) {
        fs::remove_all(entry.path());
      }
    }
    SaveTwice();
    d.apply(Path());
    // symlink_status looks at the link itself, so the link counts as not regular. The bytes are
    // read before the load moves the file, and for regular files only: reading the pipe or the
    // link's target would not end.
    const bool regular = fs::is_regular_file(fs::symlink_status(Path()));
    const std::string damaged = regular ? Slurp(Path()) : std::string();
    // Without this, a message from the previous round could satisfy the log check below.
    engine_.log().ClearCapture();

    StoredSettings s = Loaded();
    EXPECT_EQ(s.GetInt("process1"), 1);
    EXPECT_EQ(s.GetInt("completeIndex"), 6) << "the previous version's step";
    EXPECT_EQ(s.GetInt("randomNumber"), 1);
    auto aside = DamagedCopiesOf(Path());
    ASSERT_EQ(aside.size(), 1u);
    if (regular) {
      EXPECT_EQ(Slurp(aside[0]), damaged) << "moved aside byte for byte";
    }
    EXPECT_TRUE(engine_.log().ContainsSubstring("moved to " + aside[0] +
                                                "; starting from its backup " + Path() + ".bak"));
    // What was recovered is back in place at once.
    EXPECT_EQ(Loaded().GetInt("completeIndex"), 6);
  }
}

TEST_F(SettingsFile, PartlyDamagedFileKeepsItsGoodValuesAndTakesTheRefusedOnesFromItsBackup) {
  SaveTwice();
  // One good value among two bad ones: process1 is a text and randomNumber exceeds 32 bits. The 8
  // was never saved by SaveTwice, so finding it proves that it came from this file and not from
  // the backup, which has 6.
  const std::string partly =
      Settings(R"(,"int":{"process1":"one","completeIndex":8,"randomNumber":99999999999})");
  Put(Path(), partly);
  StoredSettings s = Loaded();
  EXPECT_EQ(s.GetInt("completeIndex"), 8) << "the newer good value stays";
  EXPECT_EQ(s.GetInt("process1"), 1) << "refused here, taken from the backup";
  EXPECT_EQ(s.GetInt("randomNumber"), 1);
  // Counted and not merely searched for, so that a refusal logged twice fails.
  EXPECT_EQ(engine_.log().Count("Settings file " + Path() +
                                ": \"int.process1\" refused: is a text, not an integer"),
            1);
  EXPECT_TRUE(
      engine_.log().ContainsSubstring("\"int.randomNumber\" refused: 99999999999 is "
                                      "outside the 32-bit range"));
  auto aside = DamagedCopiesOf(Path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(Slurp(aside[0]), partly);
  EXPECT_EQ(Loaded().GetInt("process1"), 1) << "the repaired settings were written back";
}

// A flipped bit in a key's name ("process1" no longer UTF-8) loses that key by name: the keys of
// its kind that the backup has and the damaged file lacks come back from the backup, so the order
// in progress survives; keys the file does hold keep their newer values.
TEST_F(SettingsFile, KeyWithADamagedNameIsTakenFromTheBackup) {
  SaveTwice();
  // The letter o is 6f, and setting its top bit gives ef, which opens a three-byte sequence that
  // the plain c after it breaks. The byte stands in a literal of its own because a hex escape
  // would swallow the c and e of "cess1" as further digits.
  const std::string flipped = Settings(std::string(R"(,"int":{"pr)") + "\xef" +
                                       R"(cess1":1,"completeIndex":7,"randomNumber":1})");
  Put(Path(), flipped);
  StoredSettings s = Loaded();
  // The fallback of -1 differs from the stored 1, so a lost key can't pass for a recovered one.
  EXPECT_EQ(s.GetInt("process1", -1), 1) << "the order in progress, from the backup";
  EXPECT_EQ(s.GetInt("completeIndex"), 7) << "the newer value stays";
  EXPECT_TRUE(engine_.log().ContainsSubstring("refused: the key is not UTF-8"));
  EXPECT_TRUE(
      engine_.log().Contains("Setting \"process1\" taken from the previous version of the "
                             "settings"));
  auto aside = DamagedCopiesOf(Path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(Slurp(aside[0]), flipped);
}

TEST_F(SettingsFile, DamagedFileWithoutABackupStartsEmptyAndIsKept) {
  // Nothing was saved before, so there is no backup to fall back on. The text breaks off after the
  // colon and is not valid JSON.
  Put(Path(), "{\"format\":");
  StoredSettings s = Loaded();
  EXPECT_FALSE(s.HasKey("process1"));
  auto aside = DamagedCopiesOf(Path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(Slurp(aside[0]), "{\"format\":");
  EXPECT_TRUE(engine_.log().ContainsSubstring("; starting from defaults"));
}

// Every committed seed and kept crasher of the settings fuzz target, through its promises.
TEST(SettingsFuzzCorpus, EverySeedAndCrasherKeepsThePromises) {
  const fs::path data = TW_TEST_DATA_DIR;
  int files = 0;
  for (const fs::path& dir : {data / ".." / ".." / "fuzz" / "corpus" / "settings_loader",
                              data / "fuzz" / "settings_loader"}) {
    // A folder that does not exist is skipped, so either one alone is enough; the count at the end
    // fails the test if neither gave a file.
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      ++files;
      // The check returns the first broken promise as text, so a failure prints the reason next to
      // the file's path.
      EXPECT_EQ(settingschecks::CheckSettingsDecode(Slurp(entry.path())), "") << entry.path();
    }
  }
  EXPECT_GT(files, 0) << "no seed corpus";
}

}  // namespace
