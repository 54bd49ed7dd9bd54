#include "game/localization/LocalizedTextsMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using game::LanguageTableText;
using game::LocalizedTexts;
using game::LocalizedTextsMap;

namespace {

// A row whose one cell reads `text`, kept by `owner`.
LocalizedTexts RowOf(const std::string& text) {
  auto owner = std::make_shared<LanguageTableText>();
  owner->text = text;
  owner->bounds = {0, static_cast<std::uint32_t>(text.size())};
  LocalizedTexts row;
  row.texts = LocalizedTexts::Cells(owner, 0, 1);
  return row;
}

// Rows stay where they are while the map grows far past its first size (the language manager
// keeps pointers to rows), keys are the map's own copies, and rows come back in the order they
// were added.
TEST(LocalizedTextsMap, RowsStayPutAndInOrderWhileTheMapGrows) {
  LocalizedTextsMap map;
  std::vector<const LocalizedTexts*> where;
  for (int i = 0; i < 3000; ++i) {
    std::string key = "key " + std::to_string(i * 7919 % 3001);
    auto [it, added] = map.try_emplace(key, RowOf("text " + std::to_string(i)));
    ASSERT_TRUE(added) << key;
    key.assign(key.size(), '#');  // the map kept a copy of the key
    where.push_back(&it->second);
  }
  EXPECT_EQ(map.size(), 3000u);
  int i = 0;
  for (const auto& [key, row] : map) {
    EXPECT_EQ(key, "key " + std::to_string(i * 7919 % 3001));
    EXPECT_EQ(&row, where[static_cast<std::size_t>(i)]);
    EXPECT_EQ(row.Text(0), "text " + std::to_string(i));
    ++i;
  }
  EXPECT_EQ(i, 3000);
  for (int k = 0; k < 3000; k += 37) {
    auto it = map.find("key " + std::to_string(k * 7919 % 3001));
    ASSERT_NE(it, map.end());
    EXPECT_EQ(&it->second, where[static_cast<std::size_t>(k)]);
  }
  EXPECT_EQ(map.find("key 3001"), map.end());
  EXPECT_EQ(map.find(""), map.end());
  EXPECT_FALSE(map.contains("key"));
}

TEST(LocalizedTextsMap, AKeyKeepsItsFirstRow) {
  LocalizedTextsMap map;
  map.reserve(2, 8);
  auto [first, added] = map.try_emplace("", RowOf("empty key"));
  EXPECT_TRUE(added);
  auto [again, addedAgain] = map.try_emplace("", RowOf("second"));
  EXPECT_FALSE(addedAgain);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->second.Text(0), "empty key");
  EXPECT_EQ(map.size(), 1u);
}

// A copy has rows and keys of its own; clear() empties the map for new rows.
TEST(LocalizedTextsMap, CopiesAndClearedMapsStandAlone) {
  auto map = std::make_unique<LocalizedTextsMap>();
  for (int i = 0; i < 100; ++i) map->try_emplace("k" + std::to_string(i), RowOf(std::to_string(i)));
  const LocalizedTextsMap copy = *map;
  map.reset();
  ASSERT_EQ(copy.size(), 100u);
  EXPECT_EQ(copy.find("k42")->second.Text(0), "42");
  EXPECT_EQ(copy.begin()->first, "k0");

  LocalizedTextsMap other = copy;
  other.clear();
  EXPECT_TRUE(other.empty());
  EXPECT_EQ(other.find("k42"), other.end());
  other.try_emplace("k42", RowOf("new"));
  EXPECT_EQ(other.find("k42")->second.Text(0), "new");
  EXPECT_EQ(copy.find("k42")->second.Text(0), "42");
}

}  // namespace
