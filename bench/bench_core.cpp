// Microbenchmarks of the core on generated patches held in memory: reading
// one patch, the grouped comparison, the pairwise pass it replaces, and the
// similarity stage for several limits.
// The grouped pass should grow as n log n and the pairwise one as n squared;
// the Complexity lines of the output show both.
//
//   bench_core --benchmark_min_time=0.05
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collection.h"
#include "compare/similar_patches.h"
#include "find/duplicates.h"
#include "base/errors.h"
#include "find/sorted_list.h"
#include "pairwise_pass.h"
#include "read/patch.h"
#include "read/section_words.h"

namespace {

using pchdupes::bench::Collection;

constexpr std::uint64_t kSeed = 1;

// A list of the first n patches of the collection, read from memory, built
// once per size.
const pchdupes::TPatchList& Patches(std::size_t n) {
  static std::map<std::size_t, std::unique_ptr<pchdupes::TPatchList>> cache;
  std::unique_ptr<pchdupes::TPatchList>& list = cache[n];
  if (!list) {
    const Collection collection(kSeed, n);
    std::vector<pchdupes::TPatchEntry> entries;
    entries.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      std::string path = "/collection/" + collection.RelativePath(i);
      std::unique_ptr<pchdupes::TPatch> patch;
      try {
        patch = pchdupes::TPatch::FromText(std::move(path), collection.Text(i));
      } catch (const pchdupes::EAbort&) {
        continue;  // a file the reader rejects, as in a real collection
      }
      patch->Filter = pchdupes::DefaultSections();
      entries.push_back(pchdupes::TPatchEntry{std::move(patch)});
    }
    list = std::make_unique<pchdupes::TPatchList>();
    const pchdupes::PathOrder order("");
    list->AddAll(std::move(entries), order);
  }
  return *list;
}

// Reading one patch from memory, over a rotation of 256 different files.
void BM_ReadPatch(benchmark::State& state) {
  const Collection collection(kSeed, 256);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < collection.Count(); ++i) {
    std::string text = collection.Text(i);
    if (text.find("Info=") == std::string::npos) texts.push_back(std::move(text));
  }
  std::size_t next = 0;
  std::int64_t bytes = 0;
  // As a thread that reads many files keeps one.
  pchdupes::TReadScratch scratch;
  for (auto _ : state) {
    const std::string& text = texts[next];
    next = (next + 1) % texts.size();
    auto patch = pchdupes::TPatch::FromText("a.pch", text, scratch);
    benchmark::DoNotOptimize(patch);
    bytes += static_cast<std::int64_t>(text.size());
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadPatch);

void BM_Grouping(benchmark::State& state) {
  const pchdupes::TPatchList& patches = Patches(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    pchdupes::DuplicateGroups groups = pchdupes::FindDuplicateGroups(patches, {});
    benchmark::DoNotOptimize(groups);
  }
  state.SetComplexityN(static_cast<std::int64_t>(patches.Count()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * patches.Count()));
}
BENCHMARK(BM_Grouping)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond)->Complexity(
    benchmark::oNLogN);

void BM_Pairwise(benchmark::State& state) {
  const pchdupes::TPatchList& patches = Patches(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string out = pchdupes::reference::PairwiseOut(patches, false);
    benchmark::DoNotOptimize(out);
  }
  state.SetComplexityN(static_cast<std::int64_t>(patches.Count()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * patches.Count()));
}
BENCHMARK(BM_Pairwise)->RangeMultiplier(2)->Range(1 << 8, 1 << 11)->Unit(benchmark::kMillisecond)->Complexity(
    benchmark::oNSquared);

// The grouped pass at the pairwise pass's sizes, for a side-by-side look.
BENCHMARK(BM_Grouping)
    ->Name("BM_Grouping_small")
    ->RangeMultiplier(2)
    ->Range(1 << 8, 1 << 11)
    ->Unit(benchmark::kMicrosecond);

// The similarity stage after the grouping: range(0) patches, range(1) the
// limit in lines.
void BM_FindSimilar(benchmark::State& state) {
  const pchdupes::TPatchList& patches = Patches(static_cast<std::size_t>(state.range(0)));
  const pchdupes::DuplicateGroups groups = pchdupes::FindDuplicateGroups(patches, {});
  std::size_t pairs = 0;
  for (auto _ : state) {
    pchdupes::SimilarPatches similar = pchdupes::FindSimilarPatches(
        patches, groups, pchdupes::DefaultSections(), static_cast<std::size_t>(state.range(1)), {});
    pairs = similar.pairs.size();
    benchmark::DoNotOptimize(similar);
  }
  state.counters["pairs"] = static_cast<double>(pairs);
  state.SetComplexityN(static_cast<std::int64_t>(patches.Count()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * patches.Count()));
}
BENCHMARK(BM_FindSimilar)
    ->ArgsProduct({benchmark::CreateRange(1 << 10, 1 << 16, 4), {2}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_FindSimilar)->Name("BM_FindSimilar_limits")->ArgsProduct({{1 << 14}, {1, 2, 3, 5, 10}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
