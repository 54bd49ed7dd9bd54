#include "platform/painting/RustPattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/painting/PaintableTexture.h"

namespace platform::painting {
namespace {

using engine::Vector2;

const SurfaceProjection kCube = SurfaceProjection::Box({1.0f, 1.0f, 1.0f});

RustStyle Style(float amount, RustLook look) {
  RustStyle style;
  style.amount = amount;
  style.look = look;
  style.patchSize = 0.3f;
  return style;
}

int CountRusted(const RustPattern& p) {
  int n = 0;
  for (std::uint8_t r : p.rust) n += r >= 128 ? 1 : 0;
  return n;
}

TEST(RustPattern, SameInputsGiveTheSamePatternAndOtherSeedsAnother) {
  RustPattern a = RustPattern::Generate(Style(0.4f, RustLook::Blotches), 42, 96, 64, &kCube);
  RustPattern b = RustPattern::Generate(Style(0.4f, RustLook::Blotches), 42, 96, 64, &kCube);
  RustPattern c = RustPattern::Generate(Style(0.4f, RustLook::Blotches), 43, 96, 64, &kCube);
  EXPECT_EQ(a.rust, b.rust);
  EXPECT_EQ(a.tone, b.tone);
  int differ = 0;
  for (std::size_t i = 0; i < a.rust.size(); ++i) {
    differ += (a.rust[i] >= 128) != (c.rust[i] >= 128) ? 1 : 0;
  }
  EXPECT_GT(differ, static_cast<int>(a.rust.size()) / 5);
}

TEST(RustPattern, TexturesFromTheSameSettingsStartIdentical) {
  engine::Log log;
  log.SetEcho(nullptr);
  PaintableTexture::Settings s;
  s.width = 48;
  s.height = 32;
  s.seed = 5;
  PaintableTexture a(log, s, &kCube), b(log, s, &kCube);
  EXPECT_TRUE(std::equal(a.rgba().begin(), a.rgba().end(), b.rgba().begin(), b.rgba().end()));
}

class RustAmount : public testing::TestWithParam<float> {};

TEST_P(RustAmount, StartsWithThatShareRusted) {
  const float amount = GetParam();
  RustPattern p = RustPattern::Generate(Style(amount, RustLook::Blotches), 9, 120, 80, &kCube);
  const int total = 120 * 80;
  EXPECT_NEAR(CountRusted(p) / static_cast<float>(total), amount, 2.0f / total);
}

INSTANTIATE_TEST_SUITE_P(Amounts, RustAmount, testing::Values(0.0f, 0.1f, 0.35f, 0.6f, 1.0f));

// Measures of spatial coherence over the texels of each chart of a cube mask.
struct PatchStats {
  float horizontalAgreement = 0;  // share of side-by-side pairs with the same rusted state
  float verticalAgreement = 0;
  int components = 0;  // separate rusted patches
  float meanPatchSize = 0;
};

PatchStats Measure(const RustPattern& p, const SurfaceProjection& surface) {
  const int w = p.width, h = p.height;
  auto rusted = [&](int x, int y) { return p.rust[static_cast<std::size_t>(y) * w + x] >= 128; };
  auto uv = [&](int x, int y) { return Vector2{(x + 0.5f) / w, (y + 0.5f) / h}; };
  auto sameChart = [&](int x0, int y0, int x1, int y1) {
    return surface.ChartAt(uv(x0, y0)) == surface.ChartAt(uv(x1, y1));
  };
  int hPairs = 0, hSame = 0, vPairs = 0, vSame = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (x + 1 < w && sameChart(x, y, x + 1, y)) {
        ++hPairs;
        hSame += rusted(x, y) == rusted(x + 1, y) ? 1 : 0;
      }
      if (y + 1 < h && sameChart(x, y, x, y + 1)) {
        ++vPairs;
        vSame += rusted(x, y) == rusted(x, y + 1) ? 1 : 0;
      }
    }
  }
  std::vector<int> label(static_cast<std::size_t>(w) * h, -1);
  std::vector<int> stack;
  int components = 0, rustedTexels = 0;
  for (int start = 0; start < w * h; ++start) {
    if (label[start] >= 0 || !rusted(start % w, start / w)) continue;
    label[start] = components;
    stack.push_back(start);
    while (!stack.empty()) {
      int i = stack.back();
      stack.pop_back();
      ++rustedTexels;
      int x = i % w, y = i / w;
      const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
        int j = n[1] * w + n[0];
        if (label[j] >= 0 || !rusted(n[0], n[1]) || !sameChart(x, y, n[0], n[1])) continue;
        label[j] = components;
        stack.push_back(j);
      }
    }
    ++components;
  }
  PatchStats stats;
  stats.horizontalAgreement = hSame / static_cast<float>(hPairs);
  stats.verticalAgreement = vSame / static_cast<float>(vPairs);
  stats.components = components;
  stats.meanPatchSize = components ? rustedTexels / static_cast<float>(components) : 0.0f;
  return stats;
}

class RustLooks : public testing::TestWithParam<RustLook> {};

// Independent random texels at this share would agree with a neighbour about half the time and
// form thousands of specks; rust patches agree almost everywhere and form a few large areas.
TEST_P(RustLooks, FormsPatchesNotSpeckle) {
  // 192 x 128 gives each cube face 64 x 64 square texels.
  RustPattern p = RustPattern::Generate(Style(0.4f, GetParam()), 21, 192, 128, &kCube);
  PatchStats stats = Measure(p, kCube);
  EXPECT_GT(stats.horizontalAgreement, 0.9f);
  EXPECT_GT(stats.verticalAgreement, 0.9f);
  EXPECT_GE(stats.components, 3) << "several patches, not one coat";
  EXPECT_GT(stats.meanPatchSize, 60.0f);
}

INSTANTIATE_TEST_SUITE_P(Looks, RustLooks, testing::Values(RustLook::Blotches, RustLook::Streaks),
                         [](const testing::TestParamInfo<RustLook>& info) {
                           return std::string(info.param == RustLook::Blotches ? "Blotches"
                                                                               : "Streaks");
                         });

TEST(RustPattern, StreaksRunAlongTheUpAxis) {
  // On the X faces t runs along y, on the Y faces neither axis is up: compare only the X and Z
  // faces, whose t axis is the part's up axis.
  RustPattern p = RustPattern::Generate(Style(0.4f, RustLook::Streaks), 21, 192, 128, &kCube);
  const int w = 192;
  auto rusted = [&](int x, int y) { return p.rust[static_cast<std::size_t>(y) * w + x] >= 128; };
  int hChange = 0, vChange = 0;
  // Cells (col, row) of +X, -X, +Z, -Z.
  const int cells[4][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 1}};
  for (const auto& cell : cells) {
    for (int y = cell[1] * 64; y < cell[1] * 64 + 63; ++y) {
      for (int x = cell[0] * 64; x < cell[0] * 64 + 63; ++x) {
        hChange += rusted(x, y) != rusted(x + 1, y) ? 1 : 0;
        vChange += rusted(x, y) != rusted(x, y + 1) ? 1 : 0;
      }
    }
  }
  EXPECT_LT(vChange * 2, hChange) << "streaks break up across the up axis, not along it";
}

TEST(RustPattern, PatchesRunOnAcrossFaceEdges) {
  // Along the edge where the +X face meets the +Z face, the texels on either side show the same
  // place on the part and so should mostly agree.
  RustPattern p = RustPattern::Generate(Style(0.5f, RustLook::Blotches), 4, 192, 128, &kCube);
  auto rustedAt = [&](const engine::Vector3& point, const engine::Vector3& normal) {
    Vector2 uv = kCube.ToUv(point, normal);
    int x = std::min(191, static_cast<int>(uv.x * 192)),
        y = std::min(127, static_cast<int>(uv.y * 128));
    return p.rust[static_cast<std::size_t>(y) * 192 + x] >= 128;
  };
  // Half a texel in from the edge on each face.
  const float inside = 0.5f - 0.5f / 64.0f;
  int agree = 0;
  for (int i = 0; i < 64; ++i) {
    float y = -0.5f + (i + 0.5f) / 64.0f;
    agree += rustedAt({0.5f, y, inside}, {1, 0, 0}) == rustedAt({inside, y, 0.5f}, {0, 0, 1});
  }
  EXPECT_GT(agree, 56);
}

}  // namespace
}  // namespace platform::painting
