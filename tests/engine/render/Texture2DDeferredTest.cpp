#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "engine/render/Texture2D.h"

namespace {

using engine::Color32;
using engine::Texture2D;

// A deferred texture's content is worked out exactly once, by whichever use comes first, and
// any write that replaces the whole image drops a fill still pending.
TEST(Texture2DDeferredTest, TheFirstUseRunsTheFillOnce) {
  struct Case {
    std::string use;
    void (*touch)(Texture2D&);
  };
  const std::vector<Case> cases = {
      {"pixels", [](Texture2D& t) { (void)t.pixels(); }},
      {"GetPixel", [](Texture2D& t) { (void)t.GetPixel(1, 1); }},
      {"SetPixel",
       [](Texture2D& t) {
         t.SetPixel(0, 0, {9, 9, 9, 9});
       }},
      {"EditPixels", [](Texture2D& t) { (void)t.EditPixels(); }},
  };
  for (const Case& c : cases) {
    int runs = 0;
    auto texture = Texture2D::CreateDeferred(3, 2, "lazy", [&runs](std::span<Color32> px) {
      ++runs;
      ASSERT_EQ(px.size(), 6u);
      for (Color32& p : px) p = {1, 2, 3, 4};
    });
    EXPECT_EQ(texture->width(), 3);
    EXPECT_TRUE(texture->contentDeferred()) << c.use;
    c.touch(*texture);
    c.touch(*texture);
    EXPECT_EQ(runs, 1) << c.use;
    EXPECT_FALSE(texture->contentDeferred()) << c.use;
    EXPECT_EQ(texture->GetPixel(2, 1), (Color32{1, 2, 3, 4})) << c.use;
  }
}

TEST(Texture2DDeferredTest, ReplacingTheImageDropsThePendingFill) {
  bool ran = false;
  auto texture =
      Texture2D::CreateDeferred(2, 2, "lazy", [&ran](std::span<Color32>) { ran = true; });
  texture->Fill({5, 5, 5, 5});
  EXPECT_EQ(texture->pixels()[3], (Color32{5, 5, 5, 5}));

  texture->DeferContent([&ran](std::span<Color32>) { ran = true; });
  ASSERT_TRUE(texture->SetPixels(std::vector<Color32>(4, Color32{7, 7, 7, 7})));
  EXPECT_EQ(texture->pixels()[0], (Color32{7, 7, 7, 7}));

  texture->DeferContent([&ran](std::span<Color32>) { ran = true; });
  texture->Reinitialize(1, 1, {8, 8, 8, 8});
  EXPECT_EQ(texture->pixels().size(), 1u);
  EXPECT_FALSE(ran);
}

// Deferring again lets the memory go and counts as a change, so a renderer uploads the new
// content once it has been worked out.
TEST(Texture2DDeferredTest, DeferringAgainLetsTheMemoryGoAndMovesTheVersion) {
  int fills = 0;
  auto fill = [&fills](std::span<Color32> px) {
    ++fills;
    for (Color32& p : px) p = {static_cast<std::uint8_t>(fills), 0, 0, 255};
  };
  auto texture = Texture2D::CreateDeferred(4, 4, "lazy", fill);
  EXPECT_EQ(texture->pixels()[0].r, 1);
  const auto version = texture->version();
  texture->DeferContent(fill);
  EXPECT_GT(texture->version(), version);
  EXPECT_EQ(texture->pixels()[15].r, 2);
  EXPECT_EQ(fills, 2);
}

}  // namespace
