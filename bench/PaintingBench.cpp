#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/core/Log.h"
#include "platform/painting/CoverageCounter.h"
#include "platform/painting/Paintable.h"

namespace {

using platform::painting::Brush;
using platform::painting::CoverageCounter;
using platform::painting::Paintable;
using platform::painting::PaintableTexture;
using platform::painting::SurfaceProjection;
using platform::painting::SurfaceSample;

PaintableTexture::Settings MaskSettings() {
  PaintableTexture::Settings s;
  s.width = s.height = 256;
  s.rust.amount = 0.6f;
  return s;
}

// Reads the same bytes a word at a time and does the least possible with them.
std::uint64_t PlainPass(const std::uint8_t* data, std::size_t size) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, sizeof word);
    sum += word;
  }
  return sum;
}

// A full recount of one 256 x 256 mask, next to a plain pass summing the same bytes: the
// "plain_pass_us" counter is that pass's time and "recount_vs_plain" the ratio of the two.
void BM_RecountMask256(benchmark::State& state) {
  engine::Log log;
  log.SetEcho(nullptr);
  const SurfaceProjection box = SurfaceProjection::Box({1.0f, 0.6f, 0.8f});
  PaintableTexture texture(log, MaskSettings(), &box);
  for (auto _ : state) benchmark::DoNotOptimize(texture.RecountRemaining());

  const auto bytes = texture.rgba();
  const int reps = 2000;
  std::uint64_t sink = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) {
    sink += PlainPass(bytes.data(), bytes.size());
    benchmark::ClobberMemory();
  }
  double plainUs =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
      reps;
  benchmark::DoNotOptimize(sink);

  start = std::chrono::steady_clock::now();
  int counted = 0;
  for (int i = 0; i < reps; ++i) {
    counted += texture.RecountRemaining();
    benchmark::ClobberMemory();
  }
  double recountUs =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
      reps;
  benchmark::DoNotOptimize(counted);
  state.counters["plain_pass_us"] = plainUs;
  state.counters["recount_vs_plain"] = recountUs / plainUs;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_RecountMask256)->Unit(benchmark::kMicrosecond);

// Peers of the recount over the same mask bytes, written the way one would without knowing the
// mask: a 64-bit popcount of the alpha high bits (the processor's popcount instruction where it
// has one), and a vector compare of every byte against
// zero (signed, so alpha >= 128 is negative) whose mask is counted 32 bytes at a time.
#if defined(__x86_64__)
#define TW_POPCOUNT_TARGET __attribute__((target("popcnt")))
#else
#define TW_POPCOUNT_TARGET
#endif
TW_POPCOUNT_TARGET std::size_t PlainPopcount(const std::uint8_t* data, std::size_t size) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, sizeof word);
    count += static_cast<std::size_t>(std::popcount(word & 0x8000000080000000ULL));
  }
  return count;
}

#if defined(__x86_64__)
__attribute__((target("sse2"))) std::size_t Sse2ComparePopcount(const std::uint8_t* data,
                                                                std::size_t size) {
  const __m128i zero = _mm_setzero_si128();
  std::size_t count = 0;
  for (std::size_t i = 0; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(zero, v)));
    count += static_cast<std::size_t>(__builtin_popcount(mask & 0x8888u));
  }
  return count;
}

__attribute__((target("avx2,popcnt"))) std::size_t Avx2ComparePopcount(const std::uint8_t* data,
                                                                       std::size_t size) {
  const __m256i zero = _mm256_setzero_si256();
  std::size_t count = 0;
  for (std::size_t i = 0; i + 32 <= size; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(zero, v)));
    count += static_cast<std::size_t>(_mm_popcnt_u32(mask & 0x88888888u));
  }
  return count;
}
#endif

template <class Count>
void PeerCount(benchmark::State& state, Count count) {
  engine::Log log;
  log.SetEcho(nullptr);
  const SurfaceProjection box = SurfaceProjection::Box({1.0f, 0.6f, 0.8f});
  PaintableTexture texture(log, MaskSettings(), &box);
  const auto bytes = texture.rgba();
  if (count(bytes.data(), bytes.size()) != static_cast<std::size_t>(texture.CountOpaque()))
    state.SkipWithError("the peer counts differently");
  for (auto _ : state) benchmark::DoNotOptimize(count(bytes.data(), bytes.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
}

void BM_PeerPlainPopcountMask256(benchmark::State& state) {
#if defined(__x86_64__)
  if (!__builtin_cpu_supports("popcnt")) {
    state.SkipWithError("no popcount instruction");
    return;
  }
#endif
  PeerCount(state, PlainPopcount);
}
BENCHMARK(BM_PeerPlainPopcountMask256)->Unit(benchmark::kMicrosecond);

// AVX2 where the processor has it, SSE2 otherwise (the label says which).
void BM_PeerSimdPopcountMask256(benchmark::State& state) {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) {
    state.SetLabel("AVX2");
    PeerCount(state, Avx2ComparePopcount);
  } else {
    state.SetLabel("SSE2");
    PeerCount(state, Sse2ComparePopcount);
  }
#else
  state.SkipWithError("no x86 vector unit here");
#endif
}
BENCHMARK(BM_PeerSimdPopcountMask256)->Unit(benchmark::kMicrosecond);

// Working out a part's starting rust on a 256 x 256 mask: done once per part, the first time
// the part is sprayed or drawn, so a window's first frame pays it for every part in view.
void BM_BuildRustMask256(benchmark::State& state) {
  engine::Log log;
  log.SetEcho(nullptr);
  const SurfaceProjection box = SurfaceProjection::Box({2.6f, 0.9f, 4.4f});
  PaintableTexture texture(log, MaskSettings(), &box);
  for (auto _ : state) {
    texture.Reset();
    benchmark::DoNotOptimize(texture.rgba().data());
  }
}
BENCHMARK(BM_BuildRustMask256)->Unit(benchmark::kMicrosecond);

// What a watcher's poll costs: the counter publishes the running count, no rescan.
void BM_CounterUpdateAndRead(benchmark::State& state) {
  engine::Log log;
  log.SetEcho(nullptr);
  PaintableTexture texture(log, MaskSettings());
  CoverageCounter counter(log);
  counter.Link(&texture);
  for (auto _ : state) {
    counter.Update();
    benchmark::DoNotOptimize(counter.alphaCount());
    benchmark::DoNotOptimize(counter.total());
  }
}
BENCHMARK(BM_CounterUpdateAndRead);

// One frame in which 300 spray particles hit a part and each stamps its brush. The mask is
// re-armed now and then, outside the timing, so the stamps keep doing real work.
void SprayFrame(benchmark::State& state, const SurfaceProjection& surface, const Brush& brush) {
  engine::Log log;
  log.SetEcho(nullptr);
  PaintableTexture texture(log, MaskSettings(), &surface);
  Paintable paintable(log, surface);
  paintable.AddTexture(texture);
  // The mask is worked out here too, not lazily inside the timed stamps.
  auto rearm = [&] {
    texture.Reset();
    if (brush.kind == platform::painting::BrushKind::Paint) texture.AdvanceStage();
    benchmark::DoNotOptimize(texture.rgba().data());
  };
  rearm();

  constexpr int kHits = 300;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> uv(0.0f, 1.0f);
  std::vector<SurfaceSample> hits(kHits * 64);
  for (SurfaceSample& hit : hits) hit = surface.SurfaceAt({uv(rng), uv(rng)});

  std::size_t next = 0;
  int frames = 0;
  for (auto _ : state) {
    for (int i = 0; i < kHits; ++i) {
      const SurfaceSample& hit = hits[next];
      next = (next + 1) % hits.size();
      benchmark::DoNotOptimize(paintable.HandleHit(hit.point, hit.normal, brush));
    }
    if (++frames % 32 == 0) {
      state.PauseTiming();
      rearm();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kHits);
}

// The brush radius, in millimetres on a part about a metre across, is the argument: the work
// grows with the area each particle covers.
void BM_SandingFrame300Hits(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0)) / 1000.0f;
  SprayFrame(state, SurfaceProjection::Box({1.0f, 0.6f, 0.8f}), Brush::Sander(radius, 0.3f));
}
// 120 mm is the game's brush.
BENCHMARK(BM_SandingFrame300Hits)->Arg(30)->Arg(50)->Arg(120)->Unit(benchmark::kMicrosecond);

void BM_PaintingFrame300HitsOnCylinder(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0)) / 1000.0f;
  SprayFrame(state, SurfaceProjection::Cylinder(0.4f, 1.2f),
             Brush::Paint({74, 83, 44, 255}, radius, 0.3f));
}
BENCHMARK(BM_PaintingFrame300HitsOnCylinder)->Arg(30)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
