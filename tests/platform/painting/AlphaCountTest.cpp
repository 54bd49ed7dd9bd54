#include "platform/painting/AlphaCount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace platform::painting {
namespace {

using Path = AlphaCount::Path;

// What the count means, one texel at a time.
std::size_t Oracle(const std::vector<std::uint8_t>& rgba) {
  std::size_t n = 0;
  for (std::size_t i = 3; i < rgba.size(); i += 4) n += rgba[i] >= 128;
  return n;
}

std::vector<Path> AvailablePaths() {
  std::vector<Path> paths;
  for (Path p : {Path::Portable, Path::Sse2, Path::Avx2, Path::Neon})
    if (AlphaCount::Available(p)) paths.push_back(p);
  return paths;
}

TEST(AlphaCountTest, PortableIsAlwaysThereAndBestIsAvailable) {
  EXPECT_TRUE(AlphaCount::Available(Path::Portable));
  EXPECT_TRUE(AlphaCount::Available(AlphaCount::Best()));
#if defined(__x86_64__)
  // Every x86-64 processor has SSE2, so the portable loop is never the one taken there.
  EXPECT_NE(AlphaCount::Best(), Path::Portable);
#endif
}

// Every path against the oracle on random masks, the sizes chosen around the block widths (16
// and 32 texels) so every tail length is met, and at the mask sizes the game uses.
TEST(AlphaCountTest, EveryPathAgreesWithTheOracleOnRandomMasks) {
  std::mt19937 rng(5);
  std::vector<std::size_t> sizes;
  for (std::size_t t = 0; t <= 70; ++t) sizes.push_back(t);
  for (std::size_t t : {127u, 255u, 256u * 256u, 256u * 256u + 17u, 333u * 211u, 1024u * 1024u})
    sizes.push_back(t);
  for (std::size_t texels : sizes) {
    // Bytes uniformly random, then masks mostly opaque and mostly clear: runs of equal high
    // bits are where a lane could overflow or a mask bit be dropped.
    for (int density : {50, 0, 100, 97}) {
      std::vector<std::uint8_t> rgba(texels * 4);
      std::bernoulli_distribution opaque(density / 100.0);
      for (std::size_t i = 0; i < rgba.size(); ++i) {
        const auto noise = static_cast<std::uint8_t>(rng());
        rgba[i] = i % 4 == 3 ? static_cast<std::uint8_t>((noise & 0x7f) | (opaque(rng) ? 0x80 : 0))
                             : noise;
      }
      const std::size_t want = Oracle(rgba);
      for (Path path : AvailablePaths())
        ASSERT_EQ(AlphaCount::Count(rgba, path), want)
            << AlphaCount::Name(path) << ", " << texels << " texels, density " << density;
      ASSERT_EQ(AlphaCount::Count(rgba), want) << texels << " texels";
    }
  }
}

// The colour bytes' high bits must never count, whatever they hold.
TEST(AlphaCountTest, OnlyTheAlphaByteCounts) {
  std::vector<std::uint8_t> rgba(4 * 100, 0xff);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0x7f;
  for (Path path : AvailablePaths()) EXPECT_EQ(AlphaCount::Count(rgba, path), 0u);
}

// A partial texel at the end (a span not a multiple of 4) is not read as a texel.
TEST(AlphaCountTest, APartialTexelAtTheEndIsIgnored) {
  std::vector<std::uint8_t> rgba(4 * 40 + 3, 0xff);
  for (Path path : AvailablePaths()) EXPECT_EQ(AlphaCount::Count(rgba, path), 40u);
}

}  // namespace
}  // namespace platform::painting
