// The comparison of two patches (pchdupes diff, the window's compare pane):
// a typical pair, and the worst pairs the limits of patch_diff.h allow. Each
// case reports its time and, as the counter peak_heap, the most heap memory
// the comparison held at once.
//
//   bench_diff --benchmark_min_time=0.1
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "compare/patch_diff.h"
#include "read/patch.h"
#include "read/section_set.h"

namespace {

std::atomic<std::size_t> heapNow{0};
std::atomic<std::size_t> heapPeak{0};

}  // namespace

// Every allocation of this program is counted, so the peak of one
// comparison can be read back. GCC takes the free() in the replaced delete
// for a mismatch, not seeing that new used malloc().
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t now = heapNow.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  std::size_t peak = heapPeak.load();
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
  return p;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  heapNow.fetch_sub(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using pchdupes::TPatch;

// The sixteen slotted sections, the first `slots` of them with the given
// body (lines ending in "\n").
std::string PatchWith(const std::string& body, int slots = 16) {
  static const char* const kNames[] = {"Header",       "CurrentNoteDump", "MorphMapDump", "KeyboardAssignment",
                                       "CtrlMapDump",  "Notes",           "ModuleDump",   "ModuleDump",
                                       "CableDump",    "CableDump",       "ParameterDump", "ParameterDump",
                                       "CustomDump",   "CustomDump",      "NameDump",     "NameDump"};
  std::string text;
  for (int slot = 0; slot < 16; ++slot) {
    const std::string name = kNames[slot];
    text += "[" + name + "]\n" + (slot == 0 ? "Version=3.0\n" : "") + (slot < slots ? body : "") + "[/" + name + "]\n";
  }
  return text;
}

std::string NumberedLines(int first, int count, int step = 1) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += std::to_string(first + i * step) + " 3 4 64 0 12 0 \n";
  return lines;
}

void Run(benchmark::State& state, const std::string& aText, const std::string& bText) {
  const auto a = TPatch::FromText("a.pch", aText);
  const auto b = TPatch::FromText("b.pch", bText);
  const pchdupes::TSectionSet all(0xFFFF);
  std::size_t peak = 0;
  for (auto _ : state) {
    const std::size_t before = heapNow.load();
    heapPeak = before;
    pchdupes::PatchComparison comparison = pchdupes::ComparePatches(*a, *b, all);
    benchmark::DoNotOptimize(comparison);
    peak = std::max(peak, heapPeak.load() - before);
  }
  state.counters["peak_heap"] = benchmark::Counter(static_cast<double>(peak), benchmark::Counter::kDefaults,
                                                   benchmark::Counter::kIs1024);
}

// A real-sized pair: 200 lines in every slot, three of them changed in one.
void BM_TypicalPair(benchmark::State& state) {
  std::string changed = NumberedLines(0, 200);
  for (const char* at : {"10 3 4", "100 3 4", "190 3 4"}) changed.replace(changed.find(at), 2, "99");
  std::string aText = PatchWith(NumberedLines(0, 200));
  std::string bText = aText;
  bText.replace(bText.find("[ParameterDump]\n") + 16, NumberedLines(0, 200).size(), changed);
  Run(state, aText, bText);
}
BENCHMARK(BM_TypicalPair)->Unit(benchmark::kMillisecond);

// The most changes still recorded, in every slot: 250 lines against 250
// others.
void BM_MostChangesRecorded(benchmark::State& state) {
  const int half = static_cast<int>(pchdupes::kMaxDiffChanges / 2);
  Run(state, PatchWith(NumberedLines(0, half)), PatchWith(NumberedLines(100000, half)));
}
BENCHMARK(BM_MostChangesRecorded)->Unit(benchmark::kMillisecond);

// The most lines, in every slot, in the order that makes counting the changes
// slowest (one side reversed): every slot is then too different to record.
void BM_MostLinesCounted(benchmark::State& state) {
  const int n = static_cast<int>(pchdupes::kMaxDiffLines);
  Run(state, PatchWith(NumberedLines(0, n)), PatchWith(NumberedLines(n - 1, n, -1)));
}
BENCHMARK(BM_MostLinesCounted)->Unit(benchmark::kMillisecond);

// A 64 MB file against a small one, and a 300,000-byte line against a short
// one: both past a limit, so only their sizes are told.
void BM_LargeFile(benchmark::State& state) {
  std::string big = NumberedLines(0, 2000000);
  big.resize(64 << 20, '1');
  big += "\n";
  Run(state, PatchWith(big, 1), PatchWith(NumberedLines(0, 10), 1));
}
BENCHMARK(BM_LargeFile)->Unit(benchmark::kMillisecond);

void BM_LongLine(benchmark::State& state) {
  Run(state, PatchWith(std::string(300000, 'x') + "\n", 1), PatchWith("x\n", 1));
}
BENCHMARK(BM_LongLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
