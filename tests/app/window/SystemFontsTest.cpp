/*
 * Checks the font search and the atlas loading against three sets of fonts: those of the machine,
 * one Latin font alone, and none. The first test takes the machine as it is, while the other two
 * point fontconfig at a folder inside the fixture's temporary folder, so the search sees only what
 * the test put there. The file list and the flag for missing Arabic letters come from one search,
 * and the first and last tests pass that list on to an atlas.
 */
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/window/FontAtlas.h"

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

namespace fs = std::filesystem;

// The fonts fontconfig offers while FONTCONFIG_FILE names a configuration that only knows the
// given folder; the variable is restored afterwards.
class OnlyFontsIn {
 public:
  explicit OnlyFontsIn(const fs::path& root) {
    if (const char* old = std::getenv("FONTCONFIG_FILE")) old_ = old;
    fs::create_directories(root / "fonts");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the variable names it.
    std::ofstream(root / "fonts.conf")
        << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << (root / "fonts").string()
        << "</dir><cachedir>" << (root / "cache").string() << "</cachedir></fontconfig>\n";
    ::setenv("FONTCONFIG_FILE", (root / "fonts.conf").c_str(), 1);
  }
  ~OnlyFontsIn() {
    if (old_)
      ::setenv("FONTCONFIG_FILE", old_->c_str(), 1);
    else
      ::unsetenv("FONTCONFIG_FILE");
  }

 private:
  // Empty means the variable was not set at all, which the destructor must tell apart from an
  // empty value.
  std::optional<std::string> old_;
};

class SystemFontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so it needs a string it can write to.
    std::string t = (fs::temp_directory_path() / "tw-fonts-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(t.data()));
    root_ = t;
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(SystemFontsTest, TheInstalledFontsGiveLatinFirstAndArabicLetters) {
  // tools/install-deps installs DejaVu and Noto.
  const auto fonts = app::FontAtlas::FindSystemFonts();
  ASSERT_FALSE(fonts.files.empty());
  EXPECT_THAT(fonts.files.front(), EndsWith("DejaVuSans.ttf"));
  EXPECT_FALSE(fonts.arabicMissing);
  app::FontAtlas atlas;
  std::string error;
  ASSERT_TRUE(atlas.Load(fonts.files, error)) << error;
  // The lam-alef ligature the shaped Arabic text uses has a glyph of its own.
  EXPECT_GT(atlas.GlyphFor(0xFEFB).advance, 0);
  // A positive advance alone would also fit a blank glyph, so the box must have a width too.
  EXPECT_GT(atlas.GlyphFor(0xFEFB).x1, atlas.GlyphFor(0xFEFB).x0);
}

TEST_F(SystemFontsTest, AFontWithoutArabicIsUsedAndTheGapReported) {
  // The search for the installed font has to come before `config`, which hides the machine's fonts
  // from fontconfig.
  std::string latinOnly;
  for (const auto& f : app::FontAtlas::FindSystemFonts().files)
    if (f.ends_with("NotoSans-Regular.ttf")) latinOnly = f;
  if (latinOnly.empty()) GTEST_SKIP() << "Noto Sans is not installed";
  OnlyFontsIn config(root_);
  fs::create_symlink(latinOnly, root_ / "fonts" / "NotoSans-Regular.ttf");
  const auto fonts = app::FontAtlas::FindSystemFonts();
  ASSERT_EQ(fonts.files.size(), 1u);
  EXPECT_THAT(fonts.files[0], EndsWith("NotoSans-Regular.ttf"));
  EXPECT_TRUE(fonts.arabicMissing);
  EXPECT_THAT(app::FontAtlas::kArabicMissingMessage, HasSubstr("fonts-noto-core"));
}

TEST_F(SystemFontsTest, NoFontAtAllIsAClearError) {
  OnlyFontsIn config(root_);
  const auto fonts = app::FontAtlas::FindSystemFonts();
  EXPECT_TRUE(fonts.files.empty());
  EXPECT_TRUE(fonts.arabicMissing);
  app::FontAtlas atlas;
  std::string error;
  EXPECT_FALSE(atlas.Load(fonts.files, error));
  EXPECT_THAT(error, HasSubstr("install the fonts-dejavu-core package"));
  EXPECT_THAT(error, Not(HasSubstr("can be read")));
}

}  // namespace
