/*
 * Checks the tank file's loader and parser from two sides: the shipped file must load and be
 * playable, and small generated texts with one defect each must be refused with a helpful message.
 * The generated texts come from one template whose defaults are valid, so a refusal can be traced
 * to the argument that was changed. Failures are reported through an error list that the caller
 * passes in.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "content/DesignerData.h"
#include "game/persistence/PlayerData.h"

using game::TaskState;

using ::testing::HasSubstr;

namespace {

// A valid file of one order tank and the paint tank, each with eight parts; the arguments break it.
std::string Sample(
    const std::string& partOverride = "",
    const std::string& palette =
        R"({"worn": "#111111", "unused": "#222222", "cleaned": "#333333", "painted": "#444444"})") {
  // Builds one tank with part ids base to base + 7, so A holds 100 to 107 and B 200 to 207 without
  // a clash. A non-empty `first` replaces part 0 as a whole, id included.
  auto tank = [&](const std::string& name, int base, const std::string& first) {
    std::string parts;
    for (int i = 0; i < 8; ++i) {
      std::string p = i == 0 && !first.empty()
                          ? first
                          : R"({"id": )" + std::to_string(base + i) + R"(, "name": ")" + name +
                                " P" + std::to_string(i) +
                                R"(", "tasks": ["Sanding", "Painting"], "shape": {"mesh": "box"}})";
      parts += (i ? "," : "") + p;
    }
    return R"({"name": ")" + name + R"(", "id": 1, "reward": 100, "order": "o", "mail": {},)" +
           R"("palette": )" + palette + R"(, "parts": [)" + parts + "]}";
  };
  // The part override reaches tank A only, while the palette is captured by the lambda and so goes
  // into both tanks.
  return R"({"format": "tankworks-tanks", "tanks": [)" + tank("A", 100, partOverride) +
         R"(], "paintableTank": )" + tank("B", 200, "") + "}";
}

}  // namespace

TEST(DesignerData, TheShippedTanksLoadAndHoldTheirPromises) {
  std::vector<std::string> errors;
  auto data = content::LoadTanks(std::string(TW_ASSETS_DIR) + "/tanks.json", errors);
  ASSERT_TRUE(data) << (errors.empty() ? "" : errors.front());
  // Also guards the tanks[0] access further down.
  ASSERT_GE(data->tanks.size(), 3u);
  bool replacement = false, damaged = false;
  for (const auto& t : data->tanks) {
    EXPECT_GE(t.parts.size(), 8u) << t.name;
    EXPECT_LE(t.parts.size(), 30u) << t.name;
    // These two start afresh for each tank, so every tank in the list needs both kinds of part.
    // The replacement and damaged flags above gather over the whole list, where one part anywhere
    // is enough.
    bool removable = false, surface = false;
    for (const auto& p : t.parts) {
      // The first task decides the kind of part: one that starts with Disassembling comes off, one
      // that starts with Sanding is worked on in place. Calling front() relies on the parser
      // refusing empty task lists.
      removable |= p.tasks.front() == TaskState::Disassembling;
      surface |= p.tasks.front() == TaskState::Sanding;
      for (auto task : p.tasks) replacement |= task == TaskState::Replacement;
      damaged |= p.damaged;
    }
    EXPECT_TRUE(removable && surface) << t.name << " mixes removable and surface parts";
  }
  EXPECT_TRUE(replacement);
  EXPECT_TRUE(damaged);
  // Mirrored parts sit on the other side.
  const auto& scout = data->tanks[0].parts;
  auto left = std::find_if(scout.begin(), scout.end(),
                           [](auto& p) { return p.name == "Scout Left Track"; });
  auto right = std::find_if(scout.begin(), scout.end(),
                            [](auto& p) { return p.name == "Scout Right Track"; });
  // Stops the test before a missing name would make the lines below dereference the end iterator.
  ASSERT_TRUE(left != scout.end() && right != scout.end());
  EXPECT_EQ(right->shape.position.x, -left->shape.position.x);
  EXPECT_EQ(right->id, 1006);
}

// A player pays for every removable part's repair from the cash at hand and cannot earn more
// before the tank is delivered, so an order whose repairs cost more than a player can hold stalls
// for good. The tutorial's order starts from a new player's cash; every later order starts with at
// least what the tutorial leaves, as long as no order pays less than its repairs cost.
TEST(DesignerData, EveryShippedOrderCanBePaidForWithTheCashAPlayerHasByThen) {
  std::vector<std::string> errors;
  auto data = content::LoadTanks(std::string(TW_ASSETS_DIR) + "/tanks.json", errors);
  ASSERT_TRUE(data) << (errors.empty() ? "" : errors.front());
  // Adds up prices only for parts whose first task is Disassembling; a price on any other part
  // doesn't count.
  auto repairs = [](const content::TankData& t) {
    int sum = 0;
    for (const auto& p : t.parts)
      if (p.tasks.front() == TaskState::Disassembling) sum += p.price;
    return sum;
  };
  const int start = game::PlayerData{}.playerCash;
  const auto& tutorial = data->tanks.front();
  ASSERT_LE(repairs(tutorial), start) << tutorial.name;
  // With a start of 500, repairs of 300 and a reward of 400, for example, 600 would be left. The
  // assertion above makes sure the subtraction can't go below zero.
  const int afterTutorial = start - repairs(tutorial) + tutorial.reward;
  std::vector<const content::TankData*> orders;
  for (const auto& t : data->tanks) orders.push_back(&t);
  // The paintable tank is stored apart from the list, so it has to be added by hand to be checked
  // as an order.
  orders.push_back(&data->paintableTank);
  for (const content::TankData* t : orders) {
    EXPECT_LE(repairs(*t), afterTutorial)
        << t->name << "'s repairs cost more than the " << afterTutorial << " the tutorial leaves";
    // This keeps afterTutorial a valid lower bound: if no order loses money, cash never falls
    // below it between orders, and the order in which they come doesn't matter.
    EXPECT_GE(t->reward, repairs(*t)) << t->name << " pays less than its repairs cost";
  }
}

TEST(DesignerData, BrokenEntriesAreRefusedNamingFileAndEntry) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  // Left open after a trailing comma so that each case can append its own task list and closing
  // brace. Its id 100 is that of the part it replaces, so it causes no duplicate error of its own.
  const std::string part = R"({"id": 100, "name": "Bad", "shape": {"mesh": "box"}, )";
  const Case cases[] = {
      {"empty task list", Sample(part + R"("tasks": []})"),
       "part 'Bad': the task list must not be empty"},
      {"None task", Sample(part + R"("tasks": ["None"]})"),
       "part 'Bad': a task list may not hold None"},
      {"Completed task", Sample(part + R"("tasks": ["Sanding", "Completed"]})"),
       "may not hold Completed"},
      {"unknown task", Sample(part + R"("tasks": ["Welding"]})"), "unknown task \"Welding\""},
      {"duplicate id", Sample(R"({"id": 101, "name": "Bad", "tasks": ["Sanding"], "shape": {}})"),
       "duplicate part id 101"},
      {"three looks", Sample("", R"({"worn": "#111111"})"), "four looks"},
      {"not json", "{", "not valid JSON"},
      {"foreign file", R"({"format": "other"})", "not a tanks file"},
  };
  // Each case needs a null result, the file name in the first error and the expected message in at
  // least one error, since a text may produce several.
  for (const auto& c : cases) {
    std::vector<std::string> errors;
    EXPECT_FALSE(content::ParseTanks(c.text, "tanks.json", errors)) << c.what;
    // Must stop the test here, because errors.front() below needs an entry.
    ASSERT_FALSE(errors.empty()) << c.what;
    EXPECT_THAT(errors.front(), HasSubstr("tanks.json")) << c.what;
    bool found = std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
      return e.find(c.message) != std::string::npos;
    });
    EXPECT_TRUE(found) << c.what << ": " << errors.front();
  }
  std::vector<std::string> errors;
  // The control: the unchanged template parses, so the refusals above are not caused by the
  // template itself.
  EXPECT_TRUE(content::ParseTanks(Sample(), "tanks.json", errors))
      << (errors.empty() ? "" : errors[0]);
}
