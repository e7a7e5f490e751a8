// pairwise: the baseline the grouped comparison is measured against. Reads
// ROOT with the core, as pchdupes does, then tests every ordered pair of
// patches with SameAs (the reference pass, normal mode) on the default
// sections.
//
//   pairwise [--max-seconds S] [--count N] [--out FILE] [--similar K] ROOT
//
// --count N    compare only the first N patches of the sorted list
// --max-seconds S
//              stop the pass after S seconds and extrapolate to all
//              n * (n - 1) pairs by the share of comparisons made
// --out FILE   write the pass's out.txt bytes to FILE, to set beside the
//              out.txt of pchdupes
// --similar K  instead, the baseline of the similarity stage: group the
//              duplicates, then measure every pair of classes (each once)
//              with the distance in lines, and count those within K
//
// Prints "key value" lines; times are in seconds.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "compare/line_distance.h"
#include "find/duplicates.h"
#include "search/search.h"
#include "pairwise_pass.h"
#include "read/section_words.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int Usage() {
  std::fputs("usage: pairwise [--max-seconds S] [--count N] [--out FILE] [--similar K] ROOT\n", stderr);
  return 2;
}

// The patches of a list up to `count`, moved into a list of their own.
pchdupes::TPatchList FirstPatches(const pchdupes::TPatchList& all, std::size_t count) {
  std::vector<pchdupes::TPatchEntry> entries;
  for (std::size_t i = 0; i < count && i < all.Count(); ++i) {
    // The list is read-only; its patches are read again from their files.
    entries.push_back(pchdupes::TPatchEntry{pchdupes::TPatch::Create(all[i].Path())});
    entries.back().Patch->Filter = all[i].Patch->Filter;
  }
  pchdupes::TPatchList list;
  const pchdupes::PathOrder order;
  list.AddAll(std::move(entries), order);
  return list;
}

// Every pair of classes (a duplicate group's first patch, or a patch without
// one), measured with the distance, until `stop`. Returns the pairs the
// search's rule keeps: within `limit` and the default share.
std::size_t SimilarPairs(const pchdupes::TPatchList& patches, std::size_t limit, const std::atomic<bool>& stop,
                         std::size_t& comparisons, std::size_t& classCount) {
  const pchdupes::DuplicateGroups groups = pchdupes::FindDuplicateGroups(patches, {});
  std::vector<const pchdupes::TPatch*> classes;
  for (std::size_t i = 0; i < patches.Count(); ++i) {
    const std::uint32_t g = groups.GroupOf(i);
    if (g == pchdupes::DuplicateGroups::kNoGroup || groups.Group(g).front() == i)
      classes.push_back(patches[i].Patch.get());
  }
  classCount = classes.size();
  const pchdupes::TSectionSet sections = pchdupes::DefaultSections();
  std::vector<std::size_t> lines;
  for (const pchdupes::TPatch* patch : classes) lines.push_back(pchdupes::ComparedLineCount(*patch, sections));
  const pchdupes::SimilarRule rule{limit};
  std::size_t within = 0;
  for (std::size_t a = 0; a < classes.size() && !stop; ++a)
    for (std::size_t b = a + 1; b < classes.size(); ++b) {
      ++comparisons;
      if (rule.Pairs(pchdupes::PatchDistance(*classes[a], *classes[b], sections, limit), std::min(lines[a], lines[b])))
        ++within;
    }
  return within;
}

}  // namespace

int main(int argc, char** argv) {
  double maxSeconds = 0;
  std::size_t limit = 0;
  std::string root;
  std::string outFile;
  std::size_t similar = 0;
  for (int a = 1; a < argc; ++a) {
    const std::string_view arg = argv[a];
    if (arg == "--max-seconds" && a + 1 < argc) {
      maxSeconds = std::atof(argv[++a]);
    } else if (arg == "--count" && a + 1 < argc) {
      limit = static_cast<std::size_t>(std::strtoull(argv[++a], nullptr, 10));
    } else if (arg == "--similar" && a + 1 < argc) {
      similar = static_cast<std::size_t>(std::strtoull(argv[++a], nullptr, 10));
    } else if (arg == "--out" && a + 1 < argc) {
      outFile = argv[++a];
    } else if (!arg.starts_with("-") && root.empty()) {
      root = arg;
    } else {
      return Usage();
    }
  }
  if (root.empty()) return Usage();

  const Clock::time_point start = Clock::now();
  pchdupes::TSearch search;
  search.SetFilter(pchdupes::DefaultSections());
  search.FindPatches(root, true);
  const double loadSeconds = Seconds(Clock::now() - start);

  pchdupes::TPatchList subset;
  const bool useSubset = limit > 0 && limit < search.PatchList().Count();
  if (useSubset) subset = FirstPatches(search.PatchList(), limit);
  const pchdupes::TPatchList& patches = useSubset ? subset : search.PatchList();
  const std::size_t n = patches.Count();

  // The stop flag is raised by a timer thread when the time is up.
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread timer;
  if (maxSeconds > 0)
    timer = std::thread([&] {
      std::unique_lock lock(mutex);
      if (!finished.wait_for(lock, std::chrono::duration<double>(maxSeconds), [&] { return done; })) stop = true;
    });

  std::size_t comparisons = 0;
  std::size_t classes = 0;
  std::size_t similarPairs = 0;
  const Clock::time_point compareStart = Clock::now();
  const std::string out = similar > 0 ? std::string()
                                      : pchdupes::reference::PairwiseOut(patches, false, &stop, &comparisons);
  if (similar > 0) similarPairs = SimilarPairs(patches, similar, stop, comparisons, classes);
  const double compareSeconds = Seconds(Clock::now() - compareStart);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_all();
  if (timer.joinable()) timer.join();

  if (!outFile.empty()) {
    std::FILE* file = std::fopen(outFile.c_str(), "wb");
    if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
      std::fprintf(stderr, "pairwise: cannot write %s\n", outFile.c_str());
      return 1;
    }
  }

  // The similarity pass measures each unordered pair of classes once.
  const double allPairs = similar > 0 ? static_cast<double>(classes) * static_cast<double>(classes > 0 ? classes - 1 : 0) / 2
                                      : static_cast<double>(n) * static_cast<double>(n > 0 ? n - 1 : 0);
  const bool partial = static_cast<double>(comparisons) < allPairs;
  const double fullCompare =
      comparisons == 0 ? 0 : compareSeconds * allPairs / static_cast<double>(comparisons);

  std::printf("patches %zu\n", n);
  std::printf("loaded %zu\n", search.PatchList().Count());
  std::printf("load_seconds %.3f\n", loadSeconds);
  std::printf("comparisons %zu\n", comparisons);
  std::printf("all_pairs %.0f\n", allPairs);
  std::printf("compare_seconds %.3f\n", compareSeconds);
  std::printf("out_bytes %zu\n", out.size());
  if (similar > 0) std::printf("classes %zu\nsimilar_pairs %zu\n", classes, similarPairs);
  if (partial)
    std::printf("note stopped after %.1f s; the full pass is extrapolated by the share of pairs compared\n",
                compareSeconds);
  std::printf("extrapolated %s\n", partial ? "yes" : "no");
  std::printf("full_compare_seconds %.3f\n", fullCompare);
  // The whole baseline run: reading plus the full pass, on all the patches.
  const auto total = static_cast<double>(search.PatchList().Count());
  const double scale = n > 1 ? (total * (total - 1)) / (static_cast<double>(n) * static_cast<double>(n - 1)) : 1;
  if (useSubset)
    std::printf("note compared %zu of %.0f patches; the pass over all is extrapolated by n squared\n", n, total);
  std::printf("total_seconds %.3f\n", loadSeconds + fullCompare * scale);
  return 0;
}
