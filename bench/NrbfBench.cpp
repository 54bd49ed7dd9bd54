// Save-file codec: encode and decode in memory, no files.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "game/persistence/SerializationManager.h"

using game::SerializationManager;

// Heap accounting for the peak-memory case: off except while one decode is measured.
namespace {
// Set by PeakMemory around a single Deserialize call. The two counters below are zeroed just
// before it goes on, so they hold bytes relative to that moment, not the program's whole heap.
std::atomic<bool> gTrackHeap{false};
std::atomic<std::int64_t> gLiveHeap{0};
std::atomic<std::int64_t> gPeakHeap{0};

// Needs a live block, since malloc_usable_size reads the allocator's record of it: operator new
// calls this after malloc, operator delete before free. Only memory that passes through these
// operators is seen; a direct malloc is not counted.
void Note(void* p, bool allocated) {
  if (!p || !gTrackHeap.load(std::memory_order_relaxed)) return;
  auto size = static_cast<std::int64_t>(malloc_usable_size(p));
  // fetch_add returns the total from before the change, so the same delta is added again to get
  // this call's own new total. Reading gLiveHeap afresh could pick up another thread's change.
  std::int64_t live = gLiveHeap.fetch_add(allocated ? size : -size) + (allocated ? size : -size);
  std::int64_t peak = gPeakHeap.load();
  // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
  // has stored one at least as high.
  while (live > peak && !gPeakHeap.compare_exchange_weak(peak, live)) {
  }
}
}  // namespace

// The replacements pair malloc with free on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
  // malloc(0) may return null, which the next line would take for exhaustion, so a request for 0
  // bytes asks for 1.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  Note(p, true);
  return p;
}
// The array forms forward to the single-object forms, so each block passes through Note once.
void* operator new[](std::size_t n) {
  return operator new(n);
}
void operator delete(void* p) noexcept {
  Note(p, false);
  std::free(p);
}
void operator delete[](void* p) noexcept {
  operator delete(p);
}
// The size argument is ignored: Note measures the block itself, so the amount taken off on delete
// equals the amount added on new.
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace {

// Shaped like the game's part-progress record.
struct PartRecord {
  std::int32_t currentTaskIndex = 0;
  bool isRepaired = false;
  static constexpr std::string_view kStoredName = "Tankworks.SaveableTankProperties";
  // Pairs each name in the stream with the member that holds it. Renaming a member is harmless as
  // long as the string stays the same.
  static constexpr auto StoredFields() {
    return std::tuple{nrbf::Field{"currentTaskIndex", &PartRecord::currentTaskIndex},
                      nrbf::Field{"isRepaired", &PartRecord::isRepaired}};
  }
};
using PartList = std::vector<PartRecord>;

PartList Parts(std::size_t n) {
  PartList parts(n);
  for (std::size_t i = 0; i < n; ++i) {
    // For example, part 9 gets task index 3 (9 % 6) and is repaired (9 % 3 == 0). The values
    // depend on i alone, so a given n yields the same list each time.
    parts[i] = {static_cast<std::int32_t>(i % 6), i % 3 == 0};
  }
  return parts;
}

// A list stream of at least 1 MiB.
std::string MiBOfParts() {
  nrbf::BinaryFormatter f = SerializationManager::GetBinaryFormatter();
  // Starts at 65,536 parts and grows by an eighth until the stream reaches 1,048,576 bytes; the
  // first growth step gives 73,728.
  std::size_t n = 1 << 16;
  std::string bytes = *f.Serialize(Parts(n));
  while (bytes.size() < (1u << 20)) bytes = *f.Serialize(Parts(n += n / 8));
  return bytes;
}

void BM_NrbfEncodeDecode1000Parts(benchmark::State& state) {
  nrbf::BinaryFormatter f = SerializationManager::GetBinaryFormatter();
  PartList parts = Parts(1000);
  for (auto _ : state) {
    std::optional<std::string> bytes = f.Serialize(parts);
    std::optional<PartList> back = f.Deserialize<PartList>(std::move(*bytes));
    benchmark::DoNotOptimize(back);
    if (!back || back->size() != 1000) state.SkipWithError("round trip failed");
  }
}
BENCHMARK(BM_NrbfEncodeDecode1000Parts)->Unit(benchmark::kMicrosecond);

template <class T>
void DecodeRate(benchmark::State& state, const std::string& bytes) {
  nrbf::BinaryFormatter f = SerializationManager::GetBinaryFormatter();
  for (auto _ : state) {
    state.PauseTiming();
    // Deserialize is handed its input by move, so each pass needs a fresh copy, made while the
    // clock is stopped.
    std::string copy = bytes;
    state.ResumeTiming();
    std::optional<T> value = f.Deserialize<T>(std::move(copy));
    benchmark::DoNotOptimize(value);
    if (!value) state.SkipWithError("decode failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_NrbfDecode1MiBList(benchmark::State& state) {
  // Static because the library may call this function several times while it settles on an
  // iteration count; the stream is built on the first call only.
  static const std::string bytes = MiBOfParts();
  DecodeRate<PartList>(state, bytes);
}
BENCHMARK(BM_NrbfDecode1MiBList)->Unit(benchmark::kMillisecond);

void BM_NrbfDecode1MiBText(benchmark::State& state) {
  static const std::string bytes =
      *SerializationManager::GetBinaryFormatter().Serialize(std::string(1 << 20, 't'));
  DecodeRate<std::string>(state, bytes);
}
BENCHMARK(BM_NrbfDecode1MiBText)->Unit(benchmark::kMillisecond);

// Random bytes, and random bytes behind a valid header (so the reader gets past the first byte).
void BM_NrbfReject1MiBRandom(benchmark::State& state) {
  std::string bytes(1 << 20, '\0');
  // The fixed seed makes every run reject the same bytes.
  std::mt19937 random(7);
  for (char& c : bytes) c = static_cast<char>(random());
  if (state.range(0)) {
    // The length 17 must be given: the literal begins with a zero byte, so without it the string
    // would be empty. The header overwrites the first 17 bytes, leaving the size at 1 MiB.
    const std::string header("\0\1\0\0\0\xFF\xFF\xFF\xFF\1\0\0\0\0\0\0\0", 17);
    bytes.replace(0, header.size(), header);
  }
  nrbf::BinaryFormatter f = SerializationManager::GetBinaryFormatter();
  for (auto _ : state) {
    state.PauseTiming();
    std::string copy = bytes;
    state.ResumeTiming();
    std::optional<PartList> value = f.Deserialize<PartList>(std::move(copy));
    if (value) state.SkipWithError("random bytes were accepted");
  }
}
BENCHMARK(BM_NrbfReject1MiBRandom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Peak heap of one decode beyond the input itself, as a multiple of the input's size; the case
// fails above 4.
template <class T>
void PeakMemory(benchmark::State& state, const std::string& bytes) {
  nrbf::BinaryFormatter f = SerializationManager::GetBinaryFormatter();
  double ratio = 0;
  for (auto _ : state) {
    std::string copy = bytes;
    // The copy above is made before tracking starts, so the input is not counted. Both counters
    // must be zeroed before the flag goes on.
    gLiveHeap = 0;
    gPeakHeap = 0;
    gTrackHeap = true;
    std::optional<T> value = f.Deserialize<T>(std::move(copy));
    // Goes off before value is destroyed, so the frees of the result stay out of the count.
    gTrackHeap = false;
    benchmark::DoNotOptimize(value);
    // A peak of 3 MiB over a 1 MiB stream gives 3.0. Each pass overwrites the ratio, so the
    // counter and the limit below use the last one.
    ratio = static_cast<double>(gPeakHeap.load()) / static_cast<double>(bytes.size());
  }
  state.counters["peak_x_input"] = ratio;
  if (ratio > 4.0) state.SkipWithError("peak memory above 4 times the stream's size");
}

void BM_NrbfPeakMemory1MiBList(benchmark::State& state) {
  static const std::string bytes = MiBOfParts();
  PeakMemory<PartList>(state, bytes);
}
BENCHMARK(BM_NrbfPeakMemory1MiBList)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_NrbfPeakMemory1MiBText(benchmark::State& state) {
  static const std::string bytes =
      *SerializationManager::GetBinaryFormatter().Serialize(std::string(1 << 20, 't'));
  PeakMemory<std::string>(state, bytes);
}
BENCHMARK(BM_NrbfPeakMemory1MiBText)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
