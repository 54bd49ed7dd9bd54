// The layering of src/: every include points down (engine and nrbf <- platform <- game <- content
// <- app), and the folders of src/game include each other without a circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What each top folder of src/ may include besides itself.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"engine", {}},
    {"nrbf", {}},
    {"platform", {"engine"}},
    {"game", {"platform", "engine", "nrbf"}},
    {"content", {"game", "platform", "engine", "nrbf"}},
    {"app", {"content", "game", "platform", "engine", "nrbf"}},
};

struct Include {
  std::string from;  // the including file, relative to the root
  std::string to;    // the included path as written
};

std::vector<Include> IncludesUnder(const fs::path& root) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::vector<Include> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".in")) continue;
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_search(line, m, kInclude))
        found.push_back({fs::relative(entry.path(), root).generic_string(), m[1].str()});
  }
  return found;
}

std::vector<std::string> Parts(const std::string& path) {
  std::vector<std::string> parts;
  for (const auto& p : fs::path(path)) parts.push_back(p.string());
  return parts;
}

// Every include of a file under `root` (a src/ tree) that breaks the layering: one line each,
// and one line per circle between the folders of game/.
std::vector<std::string> LayerViolations(const fs::path& root) {
  std::vector<std::string> problems;
  std::map<std::string, std::set<std::string>> gameEdges;
  for (const Include& inc : IncludesUnder(root)) {
    const auto from = Parts(inc.from);
    const auto to = Parts(inc.to);
    // Includes without a folder are the file's neighbours or the system's.
    if (to.size() < 2 || !kMayInclude.contains(to[0])) continue;
    const auto allowed = kMayInclude.find(from[0]);
    if (allowed == kMayInclude.end()) continue;
    if (to[0] != from[0] && !allowed->second.contains(to[0]))
      problems.push_back(inc.from + " includes " + inc.to + ": " + from[0] + " is below " + to[0]);
    if (from[0] == "game" && to[0] == "game" && from.size() > 2 && to.size() > 2 &&
        from[1] != to[1])
      gameEdges[from[1]].insert(to[1]);
  }
  // A circle is a folder that reaches itself.
  std::set<std::string> reported;
  for (const auto& [start, next] : gameEdges) {
    std::vector<std::vector<std::string>> paths = {{start}};
    std::set<std::string> seen;
    while (!paths.empty()) {
      std::vector<std::string> path = paths.back();
      paths.pop_back();
      for (const std::string& folder : gameEdges[path.back()]) {
        if (folder == start) {
          std::string circle;
          for (const auto& f : path) circle += f + " -> ";
          circle += start;
          auto members = path;
          std::sort(members.begin(), members.end());
          std::string key;
          for (const auto& f : members) key += f + " ";
          if (reported.insert(key).second) problems.push_back("circle in game/: " + circle);
        } else if (seen.insert(folder).second) {
          auto longer = path;
          longer.push_back(folder);
          paths.push_back(longer);
        }
      }
    }
  }
  return problems;
}

fs::path SourceRoot() {
  return fs::path(TW_TEST_DATA_DIR) / ".." / ".." / "src";
}

TEST(LayerIncludes, EveryIncludeOfTheSourcesPointsDownAndGameFoldersFormNoCircle) {
  ASSERT_TRUE(fs::is_directory(SourceRoot() / "game")) << SourceRoot();
  const auto problems = LayerViolations(SourceRoot());
  std::string all;
  for (const auto& p : problems) all += p + "\n";
  EXPECT_TRUE(problems.empty()) << all;
}

// The check itself, on small trees of its own: each case adds one include to a clean tree.
TEST(LayerIncludes, FindsIncludesThatPointUpAndCirclesBetweenGameFolders) {
  struct Case {
    const char* file;
    const char* include;
    const char* expected;  // part of the problem line, or "" for none
  };
  const Case cases[] = {
      {"engine/core/A.h", "game/shell/B.h", "engine/core/A.h includes game/shell/B.h"},
      {"platform/x/A.h", "content/B.h", "platform is below content"},
      {"game/ui/A.cpp", "app/lib/B.h", "game is below app"},
      {"nrbf/A.h", "engine/core/B.h", "nrbf is below engine"},
      {"game/restoration/A.cpp", "game/ui/B.h", "circle in game/: "},
      {"game/restoration/A.cpp", "game/player/B.h", "circle in game/: "},
      {"content/A.cpp", "game/ui/B.h", ""},
      {"game/ui/A.cpp", "game/restoration/B.h", ""},
      {"app/lib/A.cpp", "Neighbour.h", ""},
  };
  for (const Case& c : cases) {
    const fs::path root = fs::temp_directory_path() / "tw-layers";
    fs::remove_all(root);
    const auto write = [&root](const std::string& file, const std::string& text) {
      fs::create_directories((root / file).parent_path());
      std::ofstream(root / file) << text;
    };
    // The clean tree: ui over player over restoration.
    write("game/ui/Ui.cpp", "#include \"game/player/Player.h\"\n#include \"engine/core/E.h\"\n");
    write("game/player/Player.h", "#include \"game/restoration/Part.h\"\n");
    write("game/restoration/Part.h", "#include <vector>\n");
    ASSERT_TRUE(LayerViolations(root).empty()) << c.file;
    write(c.file, std::string("#include \"") + c.include + "\"\n");
    const auto problems = LayerViolations(root);
    if (*c.expected == '\0') {
      EXPECT_TRUE(problems.empty()) << c.file << " -> " << c.include << ": " << problems.front();
    } else {
      ASSERT_EQ(problems.size(), 1u) << c.file << " -> " << c.include;
      EXPECT_NE(problems.front().find(c.expected), std::string::npos) << problems.front();
    }
    fs::remove_all(root);
  }
}

}  // namespace
