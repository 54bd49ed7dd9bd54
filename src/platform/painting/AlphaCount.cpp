#include "platform/painting/AlphaCount.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TW_ALPHA_COUNT_X86 1
#endif
#if defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace platform::painting {

namespace {

std::size_t CountTail(const std::uint8_t* data, std::size_t from, std::size_t texels) {
  std::size_t count = 0;
  for (std::size_t i = from; i < texels; ++i) count += data[i * 4 + 3] >> 7;
  return count;
}

// Two texels per 64-bit word with their alpha high bits at bits 31 and 63 (little endian). Eight
// words at a time are summed into byte lanes (at most 8 each, so no carries), then widened into
// 32-bit lanes once per block.
std::size_t CountPortable(const std::uint8_t* data, std::size_t texels) {
  std::size_t i = 0;
  std::uint64_t count = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t lanes = 0;
    for (; i + 16 <= texels; i += 16) {
      std::uint64_t words[8];
      std::memcpy(words, data + i * 4, sizeof words);
      std::uint64_t block = 0;
      for (std::uint64_t word : words) block += (word >> 7) & 0x0100000001000000ULL;
      lanes += (block >> 24) & 0x000000ff000000ffULL;
    }
    count = (lanes & 0xffffffffULL) + (lanes >> 32);
  }
  return count + CountTail(data, i, texels);
}

#if TW_ALPHA_COUNT_X86
// The byte sign bits of 16 bytes (four texels) as a mask; the alpha bytes are bits 3, 7, 11, 15.
constexpr unsigned kAlphaBits16 = 0x8888u;

__attribute__((target("sse2"))) std::size_t CountSse2(const std::uint8_t* data,
                                                      std::size_t texels) {
  std::size_t i = 0;
  std::size_t count = 0;
  for (; i + 16 <= texels; i += 16) {
    const auto* p = reinterpret_cast<const __m128i*>(data + i * 4);
    const unsigned a = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(p + 0)));
    const unsigned b = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(p + 1)));
    const unsigned c = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(p + 2)));
    const unsigned d = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(p + 3)));
    // Four masks of four alpha bits each, packed into one word: one count per 16 texels.
    const std::uint32_t packed = ((a & kAlphaBits16) >> 3) | ((b & kAlphaBits16) >> 2) |
                                 ((c & kAlphaBits16) >> 1) | (d & kAlphaBits16);
    count += static_cast<std::size_t>(std::popcount(packed));
  }
  return count + CountTail(data, i, texels);
}

// 32 texels per round: four 32-byte loads whose sign-bit masks are merged so that one 64-bit
// population count covers them.
__attribute__((target("avx2,popcnt"))) std::size_t CountAvx2(const std::uint8_t* data,
                                                             std::size_t texels) {
  constexpr std::uint32_t kAlphaBits32 = 0x88888888u;
  std::size_t i = 0;
  std::size_t count = 0;
  for (; i + 32 <= texels; i += 32) {
    const auto* p = reinterpret_cast<const __m256i*>(data + i * 4);
    const auto a = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_loadu_si256(p + 0)));
    const auto b = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_loadu_si256(p + 1)));
    const auto c = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_loadu_si256(p + 2)));
    const auto d = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_loadu_si256(p + 3)));
    const std::uint64_t low = ((a & kAlphaBits32) >> 3) | ((b & kAlphaBits32) >> 2);
    const std::uint64_t high = ((c & kAlphaBits32) >> 1) | (d & kAlphaBits32);
    count += static_cast<std::size_t>(_mm_popcnt_u64(low | (high << 32)));
  }
  return count + CountSse2(data + i * 4, texels - i);
}
#endif

#if defined(__ARM_NEON)
// Sixteen texels per round: the alpha bytes of four loads are shifted down to their high bit and
// accumulated in byte lanes, widened before they can overflow.
std::size_t CountNeon(const std::uint8_t* data, std::size_t texels) {
  std::size_t i = 0;
  std::size_t count = 0;
  while (i + 16 <= texels) {
    uint8x16_t lanes = vdupq_n_u8(0);
    // At most 255 rounds per byte lane before it is widened.
    for (int round = 0; round < 255 && i + 16 <= texels; ++round, i += 16) {
      const uint8x16x4_t texel = vld4q_u8(data + i * 4);
      lanes = vaddq_u8(lanes, vshrq_n_u8(texel.val[3], 7));
    }
    count += vaddlvq_u8(lanes);
  }
  return count + CountTail(data, i, texels);
}
#endif

}  // namespace

bool AlphaCount::Available(Path path) {
  switch (path) {
    case Path::Portable:
      return true;
#if TW_ALPHA_COUNT_X86
    case Path::Sse2:
      return __builtin_cpu_supports("sse2");
    case Path::Avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#endif
#if defined(__ARM_NEON)
    case Path::Neon:
      return true;
#endif
    default:
      return false;
  }
}

AlphaCount::Path AlphaCount::Best() {
  for (Path path : {Path::Avx2, Path::Neon, Path::Sse2})
    if (Available(path)) return path;
  return Path::Portable;
}

const char* AlphaCount::Name(Path path) {
  switch (path) {
    case Path::Sse2:
      return "SSE2";
    case Path::Avx2:
      return "AVX2";
    case Path::Neon:
      return "NEON";
    case Path::Portable:
      break;
  }
  return "portable";
}

std::size_t AlphaCount::Count(std::span<const std::uint8_t> rgba) {
  return Count(rgba, Best());
}

std::size_t AlphaCount::Count(std::span<const std::uint8_t> rgba, Path path) {
  const std::uint8_t* data = rgba.data();
  const std::size_t texels = rgba.size() / 4;
  switch (path) {
#if TW_ALPHA_COUNT_X86
    case Path::Sse2:
      return CountSse2(data, texels);
    case Path::Avx2:
      return CountAvx2(data, texels);
#endif
#if defined(__ARM_NEON)
    case Path::Neon:
      return CountNeon(data, texels);
#endif
    default:
      return CountPortable(data, texels);
  }
}

}  // namespace platform::painting
